// The key an e-mail address is looked up and stored under, so that look-alike spellings of
// one address (composed or decomposed accents, full-width letters, the Kelvin sign, case)
// name one account.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltori::account {

// NFKC and full case folding of the whole address; the domain also goes through IDNA
// (UTS #46) so its Unicode and xn-- spellings agree. Provider-specific rules (dots, "+tag")
// are left alone, since providers disagree on them. None when the text is not valid UTF-8.
std::optional<std::string> emailKey(std::string_view email);

}  // namespace veltori::account

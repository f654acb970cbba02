/*
 * Derives one lookup key per e-mail address with ICU. The whole text is NFKC-normalised and
 * case-folded first. Then the part after the last '@' is turned into its ASCII IDNA form, and the
 * local part is kept as folded.
 */
#include "email.h"

#include <unicode/bytestream.h>
#include <unicode/idna.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <memory>

namespace veltori::account {
namespace {

std::optional<icu::UnicodeString> foldedNfkc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // fromUTF8 puts U+FFFD in place of ill-formed bytes, so finding one means the input was invalid;
  // a literal U+FFFD in the input is refused the same way.
  if (s.indexOf(static_cast<char16_t>(0xFFFD)) >= 0) return std::nullopt;  // the input was not valid UTF-8
  s = nfkc->normalize(s, status);
  s.foldCase();
  // Folding can undo normalisation (e.g. U+0345), so normalise once more.
  s = nfkc->normalize(s, status);
  if (U_FAILURE(status)) return std::nullopt;
  return s;
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string asciiDomain(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::IDNA> idna(icu::IDNA::createUTS46Instance(UIDNA_NONTRANSITIONAL_TO_ASCII, status));
  // When ICU cannot build the converter, the folded domain is used unchanged.
  if (U_FAILURE(status)) return domain;
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  icu::IDNAInfo info;
  idna->nameToASCII_UTF8(domain, sink, info, status);
  // A domain IDNA refuses still gets a stable key: its folded form.
  if (U_FAILURE(status) || info.hasErrors()) return domain;
  return out;
}

}  // namespace

std::optional<std::string> emailKey(std::string_view email) {
  const auto folded = foldedNfkc(email);
  if (!folded) return std::nullopt;
  const std::string text = utf8(*folded);
  // The last '@' splits the address, so any earlier '@' stays in the local part; with no '@' at
  // all, the folded text is the whole key.
  const auto at = text.rfind('@');
  if (at == std::string::npos) return text;
  return text.substr(0, at + 1) + asciiDomain(text.substr(at + 1));
}

}  // namespace veltori::account

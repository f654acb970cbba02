// Shared by the two stores: the limit rule itself, and their constructors.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "account_store.h"

namespace veltori::account {

struct SignInCounts {
  std::int64_t pair = 0, address = 0, account = 0;
  Millis accountLast = 0;
  bool knownAddress = false;
};

inline bool signInAllowed(const SignInCounts& c, Millis now, const SignInLimits& limits) {
  if (c.pair >= limits.maxPairFailures || c.address >= limits.maxAddressFailures) return false;
  if (c.knownAddress || c.account < limits.backoffAfter) return true;
  const auto doublings = std::min<std::int64_t>(c.account - limits.backoffAfter, 20);
  const Millis wait = std::min<Millis>(limits.backoffBase << doublings, limits.maxBackoff);
  return now - c.accountLast >= wait;
}

std::unique_ptr<AccountStore> openSqliteStore(const std::string& path);
std::unique_ptr<AccountStore> openPostgresStore(const std::string& url);

}  // namespace veltori::account

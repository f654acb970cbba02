#include <stdexcept>

#include "store_impl.h"

namespace veltori::account {

std::unique_ptr<AccountStore> openPostgresStore(const std::string&) {
  throw std::runtime_error("PostgreSQL support is not built in");
}

}  // namespace veltori::account

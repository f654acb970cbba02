#include "account_store.h"

#include "store_impl.h"

namespace veltori::account {

std::unique_ptr<AccountStore> openStore(const std::string& db) {
  if (db.starts_with("postgresql://") || db.starts_with("postgres://")) return openPostgresStore(db);
  return openSqliteStore(db);
}

}  // namespace veltori::account

#include <libpq-fe.h>

#include <stdexcept>

#include "test_service.h"

namespace veltori::account::testing {
namespace {

// VELTORI_TEST_PG names the server's maintenance database: postgresql:///postgres?host=DIR&port=N&user=U
std::string serverUrl() {
  const char* url = std::getenv("VELTORI_TEST_PG");
  if (!url || !*url) throw std::runtime_error("VELTORI_TEST_PG is not set: the test run starts PostgreSQL and sets it");
  return url;
}

std::string withDatabase(const std::string& url, const std::string& name) {
  const auto at = url.find("/postgres?");
  if (at == std::string::npos) throw std::runtime_error("VELTORI_TEST_PG must name the database postgres");
  return url.substr(0, at) + "/" + name + url.substr(at + 9);
}

void runOnServer(const std::string& sql) {
  PGconn* conn = PQconnectdb(serverUrl().c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string message = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error("cannot reach the test PostgreSQL server: " + message);
  }
  PGresult* result = PQexec(conn, sql.c_str());
  const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  const std::string message = PQerrorMessage(conn);
  PQclear(result);
  PQfinish(conn);
  if (!ok) throw std::runtime_error(sql + ": " + message);
}

}  // namespace

std::string freshDatabase(const std::string& kind, const std::filesystem::path& dir, const std::string& name) {
  if (kind == "sqlite") return (dir / "accounts.db").string();
  runOnServer("DROP DATABASE IF EXISTS " + name);
  runOnServer("CREATE DATABASE " + name);
  return withDatabase(serverUrl(), name);
}

void dropDatabase(const std::string& kind, const std::string& name) {
  if (kind == "sqlite") return;
  try {
    runOnServer("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
  } catch (...) {
  }
}

}  // namespace veltori::account::testing

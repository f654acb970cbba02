/*
 * Provides databases for tests that run against either SQLite or a PostgreSQL server. The server's
 * connection URL comes from the environment, either directly or from a file, and must name the
 * maintenance database postgres so it can be rewritten to name another database. Each statement is
 * run through libpq on a new connection that is closed straight away. freshDatabase drops and
 * recreates a named database and returns its URL; dropDatabase and closeConnectionsTo clean up
 * after a test.
 */
#include <libpq-fe.h>

#include <fstream>
#include <stdexcept>

#include "test_service.h"

namespace veltori::account::testing {
namespace {

// VELTORI_TEST_PG names the server's maintenance database: postgresql:///postgres?host=DIR&port=N&user=U
// or VELTORI_TEST_PG_FILE a file holding that URL (written by tests/pg-cluster at the start of the run).
std::string serverUrl() {
  // VELTORI_TEST_PG wins when set and non-empty; otherwise the first line of the file named by
  // VELTORI_TEST_PG_FILE is used; if neither yields a URL, this throws.
  if (const char* url = std::getenv("VELTORI_TEST_PG"); url && *url) return url;
  if (const char* file = std::getenv("VELTORI_TEST_PG_FILE"); file && *file) {
    std::ifstream in(file);
    std::string url;
    if (std::getline(in, url) && !url.empty()) return url;
  }
  throw std::runtime_error("no test PostgreSQL server: run through ctest, which starts one, or set VELTORI_TEST_PG");
}

std::string withDatabase(const std::string& url, const std::string& name) {
  const auto at = url.find("/postgres?");
  if (at == std::string::npos) throw std::runtime_error("VELTORI_TEST_PG must name the database postgres");
  return url.substr(0, at) + "/" + name + url.substr(at + 9);
}

// The error text is copied before PQclear and PQfinish free the connection; both command and
// row-returning results count as success.
void runOnServer(const std::string& sql) {
  PGconn* conn = PQconnectdb(serverUrl().c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    const std::string message = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error("cannot reach the test PostgreSQL server: " + message);
  }
  PGresult* result = PQexec(conn, sql.c_str());
  const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
  const std::string message = PQerrorMessage(conn);
  PQclear(result);
  PQfinish(conn);
  if (!ok) throw std::runtime_error(sql + ": " + message);
}

}  // namespace

void closeConnectionsTo(const std::string& name) {
  // pg_terminate_backend's second argument makes each call wait up to 5000 ms for the backend to
  // exit.
  runOnServer("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = '" + name + "'");
}

std::string freshDatabase(const std::string& kind, const std::filesystem::path& dir, const std::string& name) {
  // For SQLite the name is unused and the file sits in the test's directory; any other kind is
  // treated as PostgreSQL.
  if (kind == "sqlite") return (dir / "accounts.db").string();
  runOnServer("DROP DATABASE IF EXISTS " + name);
  runOnServer("CREATE DATABASE " + name);
  return withDatabase(serverUrl(), name);
}

void dropDatabase(const std::string& kind, const std::string& name) {
  if (kind == "sqlite") return;
  try {
    // WITH (FORCE) drops even with sessions still open; any failure is swallowed so cleanup never
    // fails a test.
    runOnServer("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
  } catch (...) {
  }
}

}  // namespace veltori::account::testing

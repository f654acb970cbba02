/*
 * Prepares and watches the folder that holds the web view's storage. prepareStorageFolder creates
 * it, narrows the modes of the folders and files beneath it, and moves aside each database file
 * that SQLite reports as damaged, together with its journal files. It finishes with a write probe.
 * The result is kept in one file-level report that setStorageReport replaces, recheckStorage
 * refreshes by probing again, and storageStatusJson turns into JSON.
 */
#include "storage_folder.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace fs = std::filesystem;

namespace veltori::host {
namespace {

bool isDatabaseName(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".sqlite3" || ext == ".sqlite" || ext == ".db" || ext == ".localstorage";
}

// Damaged means SQLite says so: the file is not a database, or is corrupt, or
// its own check fails. A file that is merely busy or unreadable is left alone.
bool isDamaged(const fs::path& path) {
  sqlite3* db = nullptr;
  // Read-only: nothing here may change or remove a file, not even a journal beside it.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const auto damagedCode = [](int code) {
    // Keeps the low byte, the primary result code, so an extended code counts as its primary one.
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
  };
  if (rc != SQLITE_OK) {
    // Close is still called here, because open can return a handle even when it fails.
    sqlite3_close(db);
    return damagedCode(rc);
  }
  bool damaged = false;
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    damaged = damagedCode(rc);
  } else {
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      // quick_check returns one row reading "ok" when the file is sound; any other first row, or
      // null text, counts as damage.
      damaged = !text || std::strcmp(reinterpret_cast<const char*>(text), "ok") != 0;
    } else {
      damaged = damagedCode(rc);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return damaged;
}

std::string stamp(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  char buffer[32];
  // YYYYMMDD-HHMMSS is 15 characters plus NUL, well inside the 32-byte buffer.
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
  return buffer;
}

// Writes and removes a small file: a read-only folder or a full disk shows here.
std::string probeWrite(const fs::path& folder) {
  const fs::path probe = folder / ".write-probe";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::strerror(errno);
  char block[4096] = {};
  std::string problem;
  // If errno is still 0 after a short write, the problem is reported as ENOSPC.
  if (::write(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block) || ::fsync(fd) != 0)
    problem = std::strerror(errno ? errno : ENOSPC);
  ::close(fd);
  ::unlink(probe.c_str());
  return problem;
}

// The one report shared by setStorageReport, storageReport and recheckStorage; its folder stays
// empty until a report is set.
StorageReport current;

}  // namespace

StorageReport prepareStorageFolder(const std::string& folder, std::time_t now) {
  StorageReport report;
  report.folder = folder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    report.writable = false;
    report.problem = folder + ": " + (ec ? ec.message() : "not a folder");
    return report;
  }
  ::chmod(folder.c_str(), 0700);
  std::vector<fs::path> damaged;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    // Symbolic links are skipped, so no mode is changed through a link that points outside the
    // folder.
    if (it->is_symlink(ec)) continue;
    if (it->is_directory(ec)) {
      ::chmod(path.c_str(), 0700);
    } else if (it->is_regular_file(ec)) {
      ::chmod(path.c_str(), 0600);
      // Empty files are never opened. Renaming waits until the walk ends, so entries are not moved
      // while the iterator is reading the folder.
      if (isDatabaseName(path) && it->file_size(ec) > 0 && isDamaged(path)) damaged.push_back(path);
    }
  }
  for (const fs::path& path : damaged) {
    const fs::path aside = path.string() + ".corrupt-" + stamp(now);
    std::error_code renameError;
    fs::rename(path, aside, renameError);
    // A file that cannot be renamed stays in place and is not listed in setAside.
    if (renameError) continue;
    report.setAside.push_back(aside.string());
    // Its journal belongs to the damaged file, not to the fresh one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      const fs::path side = path.string() + suffix;
      if (fs::exists(side, renameError)) fs::rename(side, aside.string() + suffix, renameError);
    }
  }
  // A failed probe marks the report unwritable even when the folder itself was created.
  if (std::string problem = probeWrite(folder); !problem.empty()) {
    report.writable = false;
    report.problem = folder + ": " + problem;
  }
  return report;
}

void setStorageReport(StorageReport report) { current = std::move(report); }
const StorageReport& storageReport() { return current; }

const StorageReport& recheckStorage() {
  if (current.folder.empty()) return current;
  std::error_code ec;
  if (!fs::is_directory(current.folder, ec)) {
    current.writable = false;
    current.problem = current.folder + ": not a folder";
  } else if (std::string problem = probeWrite(current.folder); !problem.empty()) {
    current.writable = false;
    current.problem = current.folder + ": " + problem;
  } else {
    current.writable = true;
    current.problem.clear();
  }
  return current;
}

std::string storageStatusJson(const StorageReport& report) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("writable");
  w.Bool(report.writable);
  w.Key("problem");
  w.String(report.problem.c_str(), static_cast<rapidjson::SizeType>(report.problem.size()));
  w.Key("setAside");
  w.StartArray();
  for (const auto& path : report.setAside) w.String(path.c_str(), static_cast<rapidjson::SizeType>(path.size()));
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace veltori::host

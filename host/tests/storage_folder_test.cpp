// The web storage folder: private modes, damaged databases set aside, and a
// folder that cannot be written reported.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "storage_folder.h"

namespace fs = std::filesystem;

namespace veltori::host {
namespace {

// Tests prepareStorageFolder, recheckStorage and storageStatusJson against a fresh temporary root,
// made for each test and removed afterwards. The cases cover permissions tightened to owner-only,
// a missing folder created, and a database SQLite cannot read set aside while sound ones stay,
// including one in WAL mode. They also cover a folder that vanishes and returns, and a path that
// cannot be created. mode reads only the permission bits. makeDatabase writes a one-row table so
// the file is a real database.
class StorageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veltori-storage-XXXXXX";
    root = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root); }
  static unsigned mode(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
  }
  static void makeDatabase(const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(k TEXT, v TEXT); INSERT INTO t VALUES('a','b');", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  fs::path root;
};

// A fixed time passed to prepareStorageFolder, so the date part of set-aside names is the same on
// every run.
constexpr std::time_t kNoon = 1765886400;  // 2025-12-16 12:00 UTC

TEST_F(StorageFolder, FolderAndFilesArePrivate) {
  const fs::path folder = root / "data" / "app";
  fs::create_directories(folder / "localstorage");
  std::ofstream(folder / "localstorage" / "x.txt") << "x";
  fs::permissions(folder, fs::perms(0755));
  fs::permissions(folder / "localstorage" / "x.txt", fs::perms(0644));
  StorageReport report = prepareStorageFolder(folder.string(), kNoon);
  EXPECT_TRUE(report.writable) << report.problem;
  EXPECT_EQ(mode(folder), 0700u);
  EXPECT_EQ(mode(folder / "localstorage"), 0700u);
  EXPECT_EQ(mode(folder / "localstorage" / "x.txt"), 0600u);
  // Preparing must not leave its write probe behind.
  EXPECT_FALSE(fs::exists(folder / ".write-probe"));
}

TEST_F(StorageFolder, AMissingFolderIsCreatedPrivate) {
  StorageReport report = prepareStorageFolder((root / "new").string(), kNoon);
  EXPECT_TRUE(report.writable);
  EXPECT_EQ(mode(root / "new"), 0700u);
}

TEST_F(StorageFolder, ADamagedDatabaseIsSetAsideWithItsDateAndAHealthyOneKept) {
  fs::create_directories(root / "ls");
  makeDatabase(root / "ls" / "good.sqlite3");
  // A database in WAL mode with its journal beside it, as the web view leaves it.
  makeDatabase(root / "ls" / "wal.sqlite3");
  {
    sqlite3* db = nullptr;
    sqlite3_open((root / "ls" / "wal.sqlite3").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; INSERT INTO t VALUES('c','d');", nullptr, nullptr, nullptr);
    // The WAL file is copied while the connection is still open, because closing the last
    // connection checkpoints and deletes it. Restoring the copy afterwards leaves a journal beside
    // the database.
    fs::copy_file(root / "ls" / "wal.sqlite3-wal", root / "wal-copy");
    sqlite3_close(db);
    fs::copy_file(root / "wal-copy", root / "ls" / "wal.sqlite3-wal");
    fs::remove(root / "wal-copy");
  }
  std::ofstream(root / "ls" / "bad.sqlite3") << "this is not a database, just text long enough to be read";
  // The journal of the unreadable database must move with it and keep the -wal suffix on its new
  // name.
  std::ofstream(root / "ls" / "bad.sqlite3-wal") << "journal";
  StorageReport report = prepareStorageFolder(root.string(), kNoon);
  EXPECT_TRUE(fs::exists(root / "ls" / "good.sqlite3"));
  EXPECT_TRUE(fs::exists(root / "ls" / "wal.sqlite3"));
  EXPECT_FALSE(fs::exists(root / "ls" / "bad.sqlite3"));
  ASSERT_EQ(report.setAside.size(), 1u);
  // The name after ".corrupt-" carries the date from kNoon; the part after its last dash is not
  // checked.
  EXPECT_NE(report.setAside[0].find("bad.sqlite3.corrupt-20251216-"), std::string::npos) << report.setAside[0];
  EXPECT_TRUE(fs::exists(report.setAside[0]));
  EXPECT_TRUE(fs::exists(report.setAside[0] + "-wal"));
  // The old bytes are kept as they were.
  std::ifstream in(report.setAside[0]);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.rfind("this is not a database", 0), 0u);
}

TEST_F(StorageFolder, ARecheckNoticesTheFolderGoneAndBack) {
  // setStorageReport stores the report that recheckStorage re-examines.
  setStorageReport(prepareStorageFolder((root / "app").string(), kNoon));
  EXPECT_TRUE(recheckStorage().writable);
  fs::remove_all(root / "app");
  // A plain file where the folder was counts as not writable.
  std::ofstream(root / "app") << "a file where the folder was";
  EXPECT_FALSE(recheckStorage().writable);
  fs::remove(root / "app");
  fs::create_directories(root / "app");
  EXPECT_TRUE(recheckStorage().writable);
  // Resets the stored report to empty so later tests start without this one.
  setStorageReport({});
}

TEST_F(StorageFolder, AFolderThatCannotBeMadeIsReported) {
  std::ofstream(root / "file") << "x";
  StorageReport report = prepareStorageFolder((root / "file" / "app").string(), kNoon);
  EXPECT_FALSE(report.writable);
  // The problem text must name the path that could not be made.
  EXPECT_NE(report.problem.find("file/app"), std::string::npos) << report.problem;
  EXPECT_NE(storageStatusJson(report).find("\"writable\":false"), std::string::npos);
}

}  // namespace
}  // namespace veltori::host

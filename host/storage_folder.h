#pragma once
// The folder where the web view keeps the page's storage: private to the
// user, checked at start-up so a failure to save is told, not hidden.

#include <ctime>
#include <string>
#include <vector>

namespace veltori::host {

struct StorageReport {
  std::string folder;
  bool writable = true;
  std::string problem;                // why nothing can be saved; empty when fine
  std::vector<std::string> setAside;  // damaged database files, renamed
};

// Creates `folder` (0700) when missing, makes it and its sub-folders 0700 and
// its files 0600, probes that a file can be written there, and renames every
// damaged SQLite database inside (web storage) to NAME.corrupt-YYYYMMDD-HHMMSS
// so the web view starts a fresh one while the old file is kept.
StorageReport prepareStorageFolder(const std::string& folder, std::time_t now);

// The report of this run's start-up, for the page.
void setStorageReport(StorageReport report);
const StorageReport& storageReport();
// Probes the folder again (a disk that filled up since start), updating the report.
const StorageReport& recheckStorage();
std::string storageStatusJson(const StorageReport& report);

}  // namespace veltori::host

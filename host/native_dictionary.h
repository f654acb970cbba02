#pragma once
// The dictionary engine running natively in the host. Both data files are
// loaded from the embedded archive on a worker thread as the process starts;
// the page then asks for searches and records through the bridge.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands.h"

namespace veltori {
struct LoadedDictionary;
}

namespace veltori::host {

class AssetArchive;

class NativeDictionary {
 public:
  NativeDictionary() = default;
  ~NativeDictionary();
  NativeDictionary(const NativeDictionary&) = delete;
  NativeDictionary& operator=(const NativeDictionary&) = delete;

  // Starts loading both files of `archive` on a worker thread.
  void start(const AssetArchive& archive);
  // Loads from the two files' bytes on the calling thread (tests).
  void loadNow(std::string wordBytes, std::string kanjiBytes);

  // True once the load has ended, in success or failure.
  bool finished() const;
  // When it ended, in seconds of CLOCK_BOOTTIME (0 while it runs): for start-up figures.
  double endedAt() const;
  // Runs `done` once the load has ended: at once when it already has, else on
  // the worker thread as it ends.
  void whenFinished(std::function<void()> done);

  // The dictionary commands ("dict_…"); none for any other name. Before the
  // load has ended they answer an error: callers wait for whenFinished.
  std::optional<CommandReply> handle(std::string_view name, std::string_view argsJson) const;

 private:
  void finish(std::shared_ptr<const LoadedDictionary> loaded, std::string error);

  mutable std::mutex mutex_;
  bool finished_ = false;
  double endedAt_ = 0;
  std::shared_ptr<const LoadedDictionary> loaded_;
  std::string error_;
  std::vector<std::function<void()>> waiting_;
  std::thread worker_;
};

// Names of the dictionary commands, for the permission check and the tests.
bool isDictionaryCommand(std::string_view name);

}  // namespace veltori::host

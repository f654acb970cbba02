#pragma once
// The asset archive: files compressed one brotli stream each, embedded at
// build time, looked up by key ("/index.html", "/data/jmdict-lite.json").

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltori::host {

struct AssetEntry {
  std::string_view key;                  // leading "/", compared exactly
  std::span<const std::uint8_t> stored;  // one brotli stream
  std::size_t servedSize = 0;            // decompressed length, known at build time
};

class AssetArchive {
 public:
  AssetArchive() = default;
  // `entries` must be sorted by key and outlive the archive.
  explicit AssetArchive(std::span<const AssetEntry> entries) : entries_(entries) {}

  const AssetEntry* find(std::string_view key) const;
  // The decompressed bytes, or none when the key is absent or its stream
  // does not decompress to exactly its served size.
  std::optional<std::string> lookup(std::string_view key) const;
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

// The archive compiled into this executable.
const AssetArchive& embeddedArchive();
// The window icon, PNG bytes of the 32 x 32 image.
std::span<const std::uint8_t> embeddedWindowIcon();

// Decompresses the whole stream; none when it is not one valid brotli stream.
std::optional<std::string> decompressAll(std::span<const std::uint8_t> stored);

// Incremental decompression of one entry, for serving the body in chunks.
class AssetReader {
 public:
  explicit AssetReader(const AssetEntry& entry);
  ~AssetReader();
  AssetReader(const AssetReader&) = delete;
  AssetReader& operator=(const AssetReader&) = delete;

  // Fills up to `capacity` bytes; 0 at the end. Throws std::runtime_error on a
  // corrupt stream or when the output would not match the served size.
  std::size_t read(std::uint8_t* out, std::size_t capacity);
  std::size_t produced() const { return produced_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  const AssetEntry* entry_;
  std::size_t produced_ = 0;
  bool done_ = false;
};

// An archive that owns its bytes; the build tool and the tests make these.
class OwnedArchive {
 public:
  void add(std::string key, std::vector<std::uint8_t> stored, std::size_t servedSize);
  // Compresses `body` and adds it.
  void addFile(std::string key, std::string_view body, int quality = 5);
  AssetArchive view();

 private:
  struct Item {
    std::string key;
    std::vector<std::uint8_t> stored;
    std::size_t servedSize;
  };
  std::vector<std::unique_ptr<Item>> items_;
  std::vector<AssetEntry> entries_;
};

// One brotli stream of `body`; a large window for the big dictionary files.
std::vector<std::uint8_t> compressAsset(std::string_view body, int quality);

}  // namespace veltori::host

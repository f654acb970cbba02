/*
 * Serves brotli-compressed assets three ways: lookup inflates one entry whole into a buffer of its
 * served size, decompressAll inflates a stream of unknown length, and AssetReader hands an entry
 * out in chunks. AssetArchive only views a span of AssetEntry records sorted by key. OwnedArchive
 * holds the keys and bytes itself and rebuilds that span on each view call, so an archive it
 * returned stays usable only until the next view call or the OwnedArchive's end.
 */
#include "asset_archive.h"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

namespace veltori::host {

const AssetEntry* AssetArchive::find(std::string_view key) const {
  // Binary search needs entries_ sorted by key; with keys "/a" and "/c", a search for "/b" lands
  // on "/c", and the exact check below turns that into null.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries_.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::string> AssetArchive::lookup(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (!entry) return std::nullopt;
  // One pass into a buffer of the known size: the word file is 10 MB, and
  // growing a string chunk by chunk copies it several times over.
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string body(entry->servedSize, '\0');
  std::size_t availIn = entry->stored.size(), availOut = body.size();
  const std::uint8_t* nextIn = entry->stored.data();
  auto* nextOut = reinterpret_cast<std::uint8_t*>(body.data());
  // One call is enough: all input is handed over, and the output has room for the whole served
  // size.
  const auto result = BrotliDecoderDecompressStream(state, &availIn, &nextIn, &availOut, &nextOut, nullptr);
  BrotliDecoderDestroyInstance(state);
  // Short, long or trailing bytes: all corrupt.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || availIn != 0 || availOut != 0) return std::nullopt;
  return body;
}

std::optional<std::string> decompressAll(std::span<const std::uint8_t> stored) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  std::size_t availIn = stored.size();
  const std::uint8_t* nextIn = stored.data();
  BrotliDecoderResult result;
  do {
    // With no output buffer, the decoder keeps its output inside; each pass drains it with
    // TakeOutput and loops while more is pending.
    std::size_t availOut = 0;
    result = BrotliDecoderDecompressStream(state, &availIn, &nextIn, &availOut, nullptr, nullptr);
    std::size_t size = 0;
    const std::uint8_t* chunk = BrotliDecoderTakeOutput(state, &size);
    out.append(reinterpret_cast<const char*>(chunk), size);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  // Trailing bytes after the stream make it invalid as well.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || availIn != 0) return std::nullopt;
  return out;
}

// Keeps the brotli types out of the header; the input cursor advances across read calls.
struct AssetReader::State {
  BrotliDecoderState* decoder = nullptr;
  const std::uint8_t* nextIn = nullptr;
  std::size_t availIn = 0;
};

// The entry is held by pointer, so it and its bytes must outlive the reader.
AssetReader::AssetReader(const AssetEntry& entry) : state_(std::make_unique<State>()), entry_(&entry) {
  state_->decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state_->decoder) throw std::bad_alloc();
  state_->nextIn = entry.stored.data();
  state_->availIn = entry.stored.size();
}

AssetReader::~AssetReader() { BrotliDecoderDestroyInstance(state_->decoder); }

std::size_t AssetReader::read(std::uint8_t* out, std::size_t capacity) {
  if (done_ || capacity == 0) return 0;
  std::size_t availOut = capacity;
  std::uint8_t* nextOut = out;
  BrotliDecoderResult result =
      BrotliDecoderDecompressStream(state_->decoder, &state_->availIn, &state_->nextIn, &availOut, &nextOut, nullptr);
  std::size_t n = capacity - availOut;
  produced_ += n;
  // All input is given at construction, so needing more input means a cut-off stream; the size
  // check fails as soon as output passes servedSize. Example: servedSize 100 with capacity 64
  // yields 64, then 36 with success, then 0.
  if (result == BROTLI_DECODER_RESULT_ERROR || (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) ||
      (result == BROTLI_DECODER_RESULT_SUCCESS && state_->availIn != 0) || produced_ > entry_->servedSize)
    throw std::runtime_error("corrupt asset stream: " + std::string(entry_->key));
  if (result == BROTLI_DECODER_RESULT_SUCCESS) {
    if (produced_ != entry_->servedSize)
      throw std::runtime_error("asset stream has the wrong length: " + std::string(entry_->key));
    done_ = true;
  }
  return n;
}

void OwnedArchive::add(std::string key, std::vector<std::uint8_t> stored, std::size_t servedSize) {
  // Each Item sits behind its own pointer, so growing items_ never moves the key and bytes that
  // view's entries point into.
  items_.push_back(std::make_unique<Item>(Item{std::move(key), std::move(stored), servedSize}));
}

AssetArchive OwnedArchive::view() {
  entries_.clear();
  for (const auto& item : items_) entries_.push_back(AssetEntry{item->key, item->stored, item->servedSize});
  std::sort(entries_.begin(), entries_.end(), [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; });
  return AssetArchive(entries_);
}

}  // namespace veltori::host

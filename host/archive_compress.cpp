// Compression side of the archive: only the build tool and the tests link it.
#include <brotli/encode.h>

#include <stdexcept>

#include "asset_archive.h"

namespace veltori::host {

std::vector<std::uint8_t> compressAsset(std::string_view body, int quality) {
  BrotliEncoderState* state = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) throw std::bad_alloc();
  // A window as large as the file (up to 16 MiB) lets the dictionary's
  // repetitive records refer far back.
  int lgwin = BROTLI_MIN_WINDOW_BITS;
  while (lgwin < BROTLI_MAX_WINDOW_BITS && (std::size_t{1} << lgwin) - 16 < body.size()) ++lgwin;
  BrotliEncoderSetParameter(state, BROTLI_PARAM_QUALITY, static_cast<std::uint32_t>(quality));
  BrotliEncoderSetParameter(state, BROTLI_PARAM_LGWIN, static_cast<std::uint32_t>(lgwin));
  BrotliEncoderSetParameter(state, BROTLI_PARAM_SIZE_HINT, static_cast<std::uint32_t>(body.size()));
  std::vector<std::uint8_t> out;
  std::size_t availIn = body.size();
  const auto* nextIn = reinterpret_cast<const std::uint8_t*>(body.data());
  bool ok = true;
  while (true) {
    std::size_t availOut = 0;
    if (!BrotliEncoderCompressStream(state, BROTLI_OPERATION_FINISH, &availIn, &nextIn, &availOut, nullptr, nullptr)) {
      ok = false;
      break;
    }
    std::size_t size = 0;
    const std::uint8_t* chunk = BrotliEncoderTakeOutput(state, &size);
    out.insert(out.end(), chunk, chunk + size);
    if (BrotliEncoderIsFinished(state)) break;
  }
  BrotliEncoderDestroyInstance(state);
  if (!ok) throw std::runtime_error("brotli compression failed");
  return out;
}

void OwnedArchive::addFile(std::string key, std::string_view body, int quality) {
  add(std::move(key), compressAsset(body, quality), body.size());
}

}  // namespace veltori::host

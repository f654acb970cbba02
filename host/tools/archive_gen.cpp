// Build-time generator of the asset archive: compresses every file of the
// given folders as one brotli stream each, checks that each stream gives the
// file back, and writes the blob plus a C++ source that embeds it.
//
//   veltori-archive-gen OUT_DIR QUALITY ICON_PNG [--dir FOLDER KEY_PREFIX | --file KEY PATH]...
//
// The first source that yields a key wins; later ones with the same key are
// skipped (the UI build's entry page beats the placeholder).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../asset_archive.h"

namespace fs = std::filesystem;
using veltori::host::compressAsset;
using veltori::host::decompressAll;

namespace {

// Collects keys and paths from the arguments into a sorted map, where the first source for a key
// wins. It compresses each file on up to four threads, largest first, and checks that each result
// decompresses back to the original bytes. The streams are concatenated into archive.bin in key
// order. A generated C++ file embeds that blob and the icon with .incbin and lists each key with
// its offset, stored length and served size. Both outputs are written only when their content
// changes, and any error ends with status 1.
struct Source {
  std::string key;
  fs::path path;
};

// One compressed file: stored holds its compressed bytes, and served holds the original length
// that the archive reports.
struct Packed {
  std::string key;
  std::vector<std::uint8_t> stored;
  std::size_t served = 0;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A path is hidden when any component starts with a dot, so files inside a dot-folder are skipped
// along with dot-files.
bool hidden(const fs::path& relative) {
  for (const auto& part : relative)
    if (!part.empty() && part.string().front() == '.') return true;
  return false;
}

// Every byte outside printable ASCII, plus quote, backslash and question mark, becomes a
// three-digit octal escape. The fixed width stops a following digit from joining the escape, and
// escaping ? rules out trigraphs. For example, UTF-8 é becomes \303\251.
std::string cppLiteral(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    }
  }
  return out + "\"";
}

// An absolute path, with quotes and backslashes escaped for the assembler string, so .incbin does
// not depend on the compiler's working directory.
std::string asmPath(const fs::path& path) {
  std::string out;
  for (char c : fs::absolute(path).string()) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Hashes one byte at a time; the seed lets one hash continue from another, as the header chains
// the icon's hash into the blob's.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 1469598103934665603ull) {
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// An unchanged file is left untouched, keeping its timestamp, so timestamp-based builds do not
// recompile the embedded source.
void writeIfChanged(const fs::path& path, const std::string& content) {
  if (fs::exists(path) && readFile(path) == content) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s OUT_DIR QUALITY ICON_PNG [--dir FOLDER PREFIX | --file KEY PATH]...\n", argv[0]);
    return 2;
  }
  const fs::path outDir = argv[1];
  // stoi throws on text that is not a number, and the outer handler reports it.
  const int quality = std::stoi(argv[2]);
  const fs::path icon = argv[3];

  std::map<std::string, fs::path> chosen;
  for (int i = 4; i < argc; ++i) {
    std::string flag = argv[i];
    // Each option takes exactly two values, so a flag needs two arguments after it.
    if (i + 2 >= argc) throw std::runtime_error("missing arguments after " + flag);
    if (flag == "--dir") {
      fs::path folder = argv[++i];
      std::string prefix = argv[++i];
      // A prefix of "/" becomes empty, so a.js maps to key /a.js; a prefix of /ui gives /ui/a.js.
      if (prefix.ends_with('/')) prefix.pop_back();  // "/" is the root
      // A folder that does not exist is skipped without error.
      if (!fs::is_directory(folder)) continue;
      for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file()) continue;
        fs::path relative = fs::relative(item.path(), folder);
        if (hidden(relative)) continue;
        // try_emplace leaves an existing key alone, which keeps the first source for that key.
        chosen.try_emplace(prefix + "/" + relative.generic_string(), item.path());
      }
    } else if (flag == "--file") {
      std::string key = argv[++i];
      fs::path path = argv[++i];
      chosen.try_emplace(key, path);
    } else {
      throw std::runtime_error("unknown option " + flag);
    }
  }

  std::vector<Source> sources;
  // The map yields keys in sorted order. Each result is stored at its source's index, so the
  // output order does not depend on which thread finishes first.
  for (auto& [key, path] : chosen) sources.push_back({key, path});
  std::vector<Packed> packed(sources.size());

  // Big files first, spread over the cores.
  std::vector<std::size_t> order(sources.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // file_size throws for a path that does not exist, and that throw reaches the outer handler.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return fs::file_size(sources[a].path) > fs::file_size(sources[b].path);
  });
  std::size_t next = 0;
  std::mutex lock;
  std::string failure;
  auto worker = [&] {
    while (true) {
      std::size_t index;
      {
        std::lock_guard guard(lock);
        // Once any failure is recorded, no worker takes new work, and the rest of the queue is
        // abandoned.
        if (next >= order.size() || !failure.empty()) return;
        index = order[next++];
      }
      try {
        std::string body = readFile(sources[index].path);
        Packed result{sources[index].key, compressAsset(body, quality), body.size()};
        auto back = decompressAll(result.stored);
        // Each stream is accepted only if it decompresses to exactly the bytes that were read.
        if (!back || *back != body) throw std::runtime_error("round trip failed for " + sources[index].key);
        packed[index] = std::move(result);
      } catch (const std::exception& e) {
        std::lock_guard guard(lock);
        // If several files fail, the last message recorded is the one reported.
        failure = e.what();
      }
    }
  };
  // hardware_concurrency may return 0, so the count is held between 1 and 4.
  unsigned workers = std::max(1u, std::min(std::thread::hardware_concurrency(), 4u));
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  if (!failure.empty()) throw std::runtime_error(failure);

  fs::create_directories(outDir);
  std::string blob;
  std::ostringstream table;
  std::size_t served = 0;
  for (const Packed& p : packed) {
    // Each offset is the blob size before that stream is appended, so it points at the stream's
    // start. For example, streams of 10 and 7 bytes get offsets 0 and 10.
    table << "    {" << cppLiteral(p.key) << "sv, {veltori_archive_blob + " << blob.size() << ", " << p.stored.size()
          << "}, " << p.served << "},\n";
    blob.append(reinterpret_cast<const char*>(p.stored.data()), p.stored.size());
    served += p.served;
  }
  const fs::path blobPath = outDir / "archive.bin";
  writeIfChanged(blobPath, blob);
  const std::string iconBytes = readFile(icon);

  std::ostringstream cpp;
  // The hash covers both blob and icon. A change to either alters the generated text, so
  // writeIfChanged rewrites it even though the included bytes are not in the source.
  cpp << "// Generated by veltori-archive-gen. Content hash " << std::hex << fnv1a(blob, fnv1a(iconBytes)) << std::dec
      << ".\n"
      << "#include \"asset_archive.h\"\n\n"
      << "using namespace std::string_view_literals;\n\n"
      << "__asm__(\".section .rodata.veltori_assets,\\\"a\\\",@progbits\\n\"\n"
      << "        \".balign 16\\n.globl veltori_archive_blob\\n.hidden veltori_archive_blob\\n\"\n"
      << "        \"veltori_archive_blob:\\n.incbin \\\"" << asmPath(blobPath) << "\\\"\\n\"\n"
      << "        \".byte 0\\n.balign 16\\n.globl veltori_window_icon\\n.hidden veltori_window_icon\\n\"\n"
      << "        \"veltori_window_icon:\\n.incbin \\\"" << asmPath(icon) << "\\\"\\n\"\n"
      << "        \".globl veltori_window_icon_end\\n.hidden veltori_window_icon_end\\nveltori_window_icon_end:\\n\"\n"
      << "        \".previous\\n\");\n\n"
      << "extern \"C\" const unsigned char veltori_archive_blob[];\n"
      << "extern \"C\" const unsigned char veltori_window_icon[];\n"
      << "extern \"C\" const unsigned char veltori_window_icon_end[];\n\n"
      << "namespace veltori::host {\n"
      << "namespace {\n";
  // An empty array is not valid C++, so with no files an empty span is declared under the same
  // name.
  if (packed.empty()) {
    cpp << "const std::span<const AssetEntry> kEntries;\n";
  } else {
    cpp << "const AssetEntry kEntries[] = {\n" << table.str() << "};\n";
  }
  cpp << "}  // namespace\n\n"
      << "const AssetArchive& embeddedArchive() {\n"
      << "  static const AssetArchive archive{std::span<const AssetEntry>(kEntries)};\n"
      << "  return archive;\n"
      << "}\n\n"
      << "std::span<const std::uint8_t> embeddedWindowIcon() {\n"
      << "  return {veltori_window_icon, static_cast<std::size_t>(veltori_window_icon_end - veltori_window_icon)};\n"
      << "}\n\n"
      << "}  // namespace veltori::host\n";
  writeIfChanged(outDir / "embedded_archive.cpp", cpp.str());

  // The ratio of stored to served bytes as a percentage, with 0.0 printed when nothing was served
  // to avoid dividing by zero.
  std::printf("asset archive: %zu files, %zu bytes served, %zu bytes stored (%.1f%%)\n", packed.size(), served,
              blob.size(), served ? 100.0 * static_cast<double>(blob.size()) / static_cast<double>(served) : 0.0);
  for (const Packed& p : packed) std::printf("  %-40s %10zu -> %9zu\n", p.key.c_str(), p.served, p.stored.size());
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "veltori-archive-gen: %s\n", e.what());
  return 1;
}

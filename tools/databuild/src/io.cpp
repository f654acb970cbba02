/*
 * Low-level input and output for the build: whole-file reads through zlib's gz functions,
 * whole-file writes, line and field splitting, and EUC-JP conversion through iconv. splitLines and
 * split return views into the caller's text, so that text must outlive them.
 */
#include "io.h"

#include <iconv.h>
#include <zlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace databuild {

std::string readFile(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");  // reads plain files unchanged
  if (!f) throw std::runtime_error("cannot open " + path);
  // zlib gets a 1 MiB internal buffer; data is copied out in 64 KiB chunks.
  gzbuffer(f, 1 << 20);
  std::string out;
  char buf[1 << 16];
  for (;;) {
    int n = gzread(f, buf, sizeof buf);
    // gzread returns -1 on failure; the file is closed before throwing, since nothing else closes
    // it.
    if (n < 0) {
      gzclose(f);
      throw std::runtime_error("cannot read " + path);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  gzclose(f);
  return out;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked again after writing, because the stream state also records a failed write.
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Stepping past the last newline ends the loop, so "a\n" gives one line, "" gives none, and
    // "a\n\nb" keeps the empty middle line.
    pos = end + 1;
  }
  return lines;
}

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  for (;;) {
    // There is always at least one part: "" gives {""} and "a\t" gives {"a", ""}, so a trailing
    // tab counts as a column.
    std::size_t at = text.find(sep, pos);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, at - pos));
    pos = at + 1;
  }
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string eucJpToUtf8(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "EUC-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv EUC-JP unavailable");
  // A first guess at the size. On E2BIG the buffer doubles and conversion resumes at the byte
  // offset already written, which is recomputed because resizing may move the data.
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* o = out.data();
  std::size_t oLeft = out.size();
  while (inLeft > 0) {
    std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) {
        std::size_t used = out.size() - oLeft;
        out.resize(out.size() * 2);
        o = out.data() + used;
        oLeft = out.size() - used;
        continue;
      }
      // Any other error, an invalid or incomplete sequence, closes the descriptor and throws.
      iconv_close(cd);
      throw std::runtime_error("invalid EUC-JP input");
    }
  }
  iconv_close(cd);
  out.resize(out.size() - oLeft);
  return out;
}

}  // namespace databuild

/*
 * Turns a request URL on the application origin into an archive entry and a content type.
 * requestPath strips the query, fragment, origin and trailing slash, percent-decodes, and falls
 * back to the entry page. candidateKeys gives the keys to try in order. contentTypeFor sniffs the
 * body's first bytes and otherwise uses the extension. resolveAsset returns the whole body;
 * openAsset sniffs only a head and hands back a reader, so the body decompresses while it streams.
 */
#include "resolve_asset.h"

#include <array>
#include <cstdint>
#include <optional>

#include "veltori/utf8.h"

namespace veltori::host {
namespace {

// Returns -1 for any character that is not a hex digit, which callers use to reject the escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only A–Z are changed, so UTF-8 bytes and other characters compare unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (asciiLower(text[i]) != asciiLower(prefix[i])) return false;
  return true;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// HTML is recognised the way browsers sniff it: optional leading white space,
// then one of these openings (any letter case) ended by a space or ">".
constexpr std::array kHtmlOpenings{std::string_view{"<!doctype html"},
                                   std::string_view{"<html"},
                                   std::string_view{"<head"},
                                   std::string_view{"<script"},
                                   std::string_view{"<iframe"},
                                   std::string_view{"<h1"},
                                   std::string_view{"<div"},
                                   std::string_view{"<font"},
                                   std::string_view{"<table"},
                                   std::string_view{"<a"},
                                   std::string_view{"<style"},
                                   std::string_view{"<title"},
                                   std::string_view{"<b"},
                                   std::string_view{"<body"},
                                   std::string_view{"<br"},
                                   std::string_view{"<p"},
                                   std::string_view{"<!--"}};

// "  <HTML>" skips the spaces, matches "<html" and sees ">", so it is HTML. "<bold" matches "<b"
// but is followed by "o", so it is not. A body that ends right after an opening is not HTML
// either.
bool looksLikeHtml(std::string_view body) {
  std::size_t i = 0;
  while (i < body.size() &&
         (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r' || body[i] == '\f'))
    ++i;
  std::string_view rest = body.substr(i);
  for (std::string_view opening : kHtmlOpenings) {
    if (!startsWithNoCase(rest, opening)) continue;
    if (rest.size() > opening.size() && (rest[opening.size()] == ' ' || rest[opening.size()] == '>')) return true;
  }
  return false;
}

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view type;
};

using namespace std::string_view_literals;
// Rows are tried in order and the first match wins; each names a byte sequence at an offset and
// the type it gives.
constexpr std::array kSignatures{
    Signature{0, "\0asm"sv, "application/wasm"},
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{8, "WEBP"sv, "image/webp"},  // after "RIFF" and the length
    Signature{0, "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    Signature{4, "ftypavif"sv, "image/avif"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "%PDF-"sv, "application/pdf"},
};

// HTML is checked before the table. The offset-8 row also needs "RIFF" at the start of the body.
std::optional<std::string_view> typeFromSignature(std::string_view body) {
  if (looksLikeHtml(body)) return "text/html";
  for (const Signature& sig : kSignatures) {
    // A body too short for a row skips that row rather than reading past its end.
    if (body.size() < sig.offset + sig.bytes.size()) continue;
    if (body.substr(sig.offset, sig.bytes.size()) != sig.bytes) continue;
    if (sig.offset == 8 && body.substr(0, 4) != "RIFF") continue;
    return sig.type;
  }
  return std::nullopt;
}

struct Extension {
  std::string_view ext;
  std::string_view type;
};
constexpr std::array kExtensions{
    Extension{"js", "text/javascript"},
    Extension{"mjs", "text/javascript"},
    Extension{"css", "text/css"},
    Extension{"less", "text/css"},
    Extension{"sass", "text/css"},
    Extension{"styl", "text/css"},
    Extension{"json", "application/json"},
    Extension{"jsonld", "application/ld+json"},
    Extension{"html", "text/html"},
    Extension{"csv", "text/csv"},
    Extension{"txt", "text/plain"},
    Extension{"svg", "image/svg+xml"},
    Extension{"ico", "image/vnd.microsoft.icon"},
    Extension{"mp4", "video/mp4"},
    Extension{"rtf", "application/rtf"},
    Extension{"bin", "application/octet-stream"},
};

// The keys tried for `path`, in order; the entry page answers any path the
// archive lacks.
std::array<std::string, 4> candidateKeys(const std::string& path) {
  // For "about" the keys are "/about", "/about.html", "/about/index.html", then "/index.html". The
  // type is still derived from the requested path, not from the key that matched.
  return {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
}

// How much of a body the signature table looks at.
constexpr std::size_t kSniffBytes = 512;

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "%41" becomes "A", while "%zz" and a lone "%" stay as written. The decoded bytes are then
    // made valid UTF-8.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return sanitizeUtf8(bytes, /*dropBom=*/false);
}

std::string requestPath(std::string_view url) {
  if (auto cut = url.find_first_of("?#"); cut != std::string_view::npos) url = url.substr(0, cut);
  std::string_view path = url.starts_with(kAppOrigin) ? url.substr(kAppOrigin.size()) : std::string_view{};
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percentDecode(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

std::string contentTypeFor(std::string_view body, std::string_view path) {
  // SVG is not sniffed: an SVG that opens with a comment would match the HTML openings.
  if (!endsWith(path, ".svg")) {
    if (auto type = typeFromSignature(body); type && *type != "text/plain") return std::string(*type);
  }
  auto dot = path.rfind('.');
  // rfind may find a dot in a folder name: "v1.2/readme" gives the extension "2/readme" and so
  // text/html. Matching is case-sensitive, and a path with no match is served as text/html.
  std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const Extension& e : kExtensions)
    if (e.ext == ext) return std::string(e.type);
  return "text/html";
}

std::variant<Asset, AssetFailure> resolveAsset(const AssetArchive& archive, std::string_view requestUrl) {
  std::string path = requestPath(requestUrl);
  // The first key found wins. Because the last key is the entry page, this fails only when the
  // archive lacks that page too.
  for (const std::string& key : candidateKeys(path)) {
    auto body = archive.lookup(key);
    if (!body) continue;
    std::string type = contentTypeFor(*body, path);
    return Asset{std::move(*body), std::move(type)};
  }
  return AssetFailure{"asset not found: " + path};
}

std::variant<AssetStream, AssetFailure> openAsset(const AssetArchive& archive, std::string_view requestUrl) {
  std::string path = requestPath(requestUrl);
  const AssetEntry* entry = nullptr;
  // find locates the entry without decompressing it; bytes are read only below.
  for (const std::string& key : candidateKeys(path))
    if ((entry = archive.find(key))) break;
  if (!entry) return AssetFailure{"asset not found: " + path};
  try {
    // The signature table needs only the first bytes; the rest streams.
    std::string head(std::min(kSniffBytes, entry->servedSize), '\0');
    AssetReader sniffer(*entry);
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so it loops until the head is full or read returns
    // 0 at the end.
    while (got < head.size()) {
      std::size_t n = sniffer.read(reinterpret_cast<std::uint8_t*>(head.data()) + got, head.size() - got);
      if (n == 0) break;
      got += n;
    }
    head.resize(got);
    AssetStream stream;
    stream.contentType = contentTypeFor(head, path);
    stream.length = entry->servedSize;
    // A fresh reader starts again at the first byte, since the sniffer has already consumed the
    // head. length is the full served size.
    stream.reader = std::make_unique<AssetReader>(*entry);
    return stream;
  } catch (const std::exception& e) {
    return AssetFailure{e.what()};
  }
}

}  // namespace veltori::host

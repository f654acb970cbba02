/*
 * Checks how a request URL becomes an archive asset. requestPath reduces a URL to a decoded key.
 * resolveAsset returns the whole body and its content type, or a failure with a message. openAsset
 * must give the same answer as a stream read through AssetReader. Cases run against the fixture
 * archive with and without its entry page, against archives built by hand with corrupt compressed
 * entries, and against the embedded archive of the build. contentTypeFor is checked on its own,
 * with body signatures and path extensions.
 */
#include "resolve_asset.h"

#include <gtest/gtest.h>

#include "fixture_archive.h"

namespace veltori::host {
namespace {

using testing::kEntryPage;
using testing::kWordFile;

// Takes the expected body from the fixture table, not from the archive under test. An unknown key
// returns a marker that no served body equals, so a wrong servedKey fails the comparison.
std::string bodyOf(std::string_view key) {
  for (const auto& file : testing::kFixtureFiles)
    if (file.key == key) return std::string(file.body);
  return "<no such fixture>";
}

struct ResolveCase {
  const char* name;
  std::string url;
  std::string servedKey;
  std::string contentType;
};

// Names a failing case by its URL in gtest output.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.url; }

class ResolveAssetTest : public ::testing::TestWithParam<ResolveCase> {
 protected:
  // One archive for the whole suite, built before the first case and freed after the last. Each
  // case takes a fresh view of it.
  static void SetUpTestSuite() { owned_ = new OwnedArchive(testing::makeFixtureArchive()); }
  static void TearDownTestSuite() { delete owned_; }
  static AssetArchive archive() { return owned_->view(); }
  static OwnedArchive* owned_;
};
// Stays null until SetUpTestSuite runs, so archive() may only be called from inside a case.
OwnedArchive* ResolveAssetTest::owned_ = nullptr;

// Each URL must resolve, its body must equal the fixture stored under servedKey, and the type must
// be the expected one. Then the streamed form of the same request is checked against it.
TEST_P(ResolveAssetTest, ServesTheExpectedFile) {
  const ResolveCase& c = GetParam();
  AssetArchive a = archive();
  auto result = resolveAsset(a, c.url);
  ASSERT_TRUE(std::holds_alternative<Asset>(result)) << std::get<AssetFailure>(result).message;
  const Asset& asset = std::get<Asset>(result);
  EXPECT_EQ(asset.body, bodyOf(c.servedKey));
  EXPECT_EQ(asset.contentType, c.contentType);

  // The streamed answer the shell serves agrees byte for byte.
  auto streamed = openAsset(a, c.url);
  ASSERT_TRUE(std::holds_alternative<AssetStream>(streamed));
  AssetStream& stream = std::get<AssetStream>(streamed);
  EXPECT_EQ(stream.contentType, c.contentType);
  EXPECT_EQ(stream.length, asset.body.size());
  std::string body;
  // A seven-byte buffer makes the stream come back in many short, uneven reads, so chunk
  // boundaries inside the reader get exercised.
  std::uint8_t chunk[7];
  while (std::size_t n = stream.reader->read(chunk, sizeof chunk)) body.append(reinterpret_cast<char*>(chunk), n);
  EXPECT_EQ(body, asset.body);
}

// The origin the resolver serves. URLs with any other origin or scheme fall back to the entry
// page.
const std::string O = "veltori://localhost";
// The resolver ignores the query and fragment, drops a trailing slash and decodes percent escapes,
// leaving a bad escape as literal text. When a key is missing it tries the path plus .html and
// then path/index.html. Failing those, it serves /index.html as text/html, whatever the extension.
// For example, /about has no key, so /about.html is tried and served.
INSTANTIATE_TEST_SUITE_P(
    Urls, ResolveAssetTest,
    ::testing::Values(
        ResolveCase{"BareOrigin", O, "/index.html", "text/html"},
        ResolveCase{"Root", O + "/", "/index.html", "text/html"},
        ResolveCase{"EntryPage", O + "/index.html", "/index.html", "text/html"},
        ResolveCase{"EntryPageWithoutExtension", O + "/index", "/index.html", "text/html"},
        ResolveCase{"DoubleSlash", O + "//", "/index.html", "text/html"},
        ResolveCase{"QueryAndFragment", O + "/data/jmdict-lite.json?v=2#top", "/data/jmdict-lite.json",
                    "application/json"},
        ResolveCase{"FragmentBeforeQuestionMark", O + "/data/jmdict-lite.json#a?b", "/data/jmdict-lite.json",
                    "application/json"},
        ResolveCase{"QueryOnlyOnRoot", O + "/?x=1", "/index.html", "text/html"},
        ResolveCase{"FolderWithTrailingSlash", O + "/assets/", "/index.html", "text/html"},
        ResolveCase{"FileWithTrailingSlash", O + "/data/kanjidic2-lite.json/", "/data/kanjidic2-lite.json",
                    "application/json"},
        ResolveCase{"EscapedHyphen", O + "/data/jmdict%2Dlite.json", "/data/jmdict-lite.json", "application/json"},
        ResolveCase{"EscapedLowerHex", O + "/data/jmdict%2dlite.json", "/data/jmdict-lite.json", "application/json"},
        ResolveCase{"EscapedUtf8Name", O + "/%E6%97%A5%E6%9C%AC.json", "/\xE6\x97\xA5\xE6\x9C\xAC.json",
                    "application/json"},
        ResolveCase{"EscapedSpace", O + "/a%20b.txt", "/a b.txt", "text/plain"},
        ResolveCase{"TruncatedUtf8Escape", O + "/%E6%97.json", "/index.html", "text/html"},
        ResolveCase{"BadEscapeKeptLiterally", O + "/data/jmdict%zzlite.json", "/index.html", "text/html"},
        ResolveCase{"AbsentJsonGetsEntryPageAsHtml", O + "/data/missing.json", "/index.html", "text/html"},
        ResolveCase{"KeysAreCaseSensitive", O + "/DATA/jmdict-lite.json", "/index.html", "text/html"},
        ResolveCase{"HtmlSuffixTried", O + "/about", "/about.html", "text/html"},
        ResolveCase{"FolderIndexTried", O + "/docs", "/docs/index.html", "text/html"},
        ResolveCase{"FolderIndexWithSlash", O + "/docs/", "/docs/index.html", "text/html"},
        ResolveCase{"JavaScript", O + "/assets/index-_xmoIg1z.js", "/assets/index-_xmoIg1z.js", "text/javascript"},
        ResolveCase{"StyleSheet", O + "/assets/index-uKaxXaPk.css", "/assets/index-uKaxXaPk.css", "text/css"},
        ResolveCase{"CallModule", O + "/assets/core-DhEqZVGG.js", "/assets/core-DhEqZVGG.js", "text/javascript"},
        ResolveCase{"WasmBySignature", O + "/engine.wasm", "/engine.wasm", "application/wasm"},
        ResolveCase{"SvgSkipsSignatures", O + "/logo.svg", "/logo.svg", "image/svg+xml"},
        ResolveCase{"OtherOriginGivesEntryPage", "https://example.com/data/jmdict-lite.json", "/index.html",
                    "text/html"},
        ResolveCase{"EmptyUrl", "", "/index.html", "text/html"}),
    [](const auto& param) { return std::string(param.param.name); });

// With no /index.html to fall back on, a missing path fails. resolveAsset and openAsset both
// report the decoded path without its leading slash. %FF shows up in the message as the same three
// bytes that requestPath produces for it.
TEST(ResolveAssetFailure, WithoutEntryPageAMissingPathFailsWithItsPath) {
  OwnedArchive owned = testing::makeFixtureArchive(false);
  AssetArchive archive = owned.view();
  struct {
    std::string url, message;
  } cases[] = {
      {"veltori://localhost/", "asset not found: index.html"},
      {"veltori://localhost/data/missing.json?x", "asset not found: data/missing.json"},
      {"veltori://localhost/%FF", "asset not found: \xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    auto result = resolveAsset(archive, c.url);
    ASSERT_TRUE(std::holds_alternative<AssetFailure>(result)) << c.url;
    EXPECT_EQ(std::get<AssetFailure>(result).message, c.message);
    auto streamed = openAsset(archive, c.url);
    ASSERT_TRUE(std::holds_alternative<AssetFailure>(streamed)) << c.url;
    EXPECT_EQ(std::get<AssetFailure>(streamed).message, c.message);
  }
  // Files that are there are still served.
  EXPECT_TRUE(std::holds_alternative<Asset>(resolveAsset(archive, "veltori://localhost/about")));
}

// An entry whose stored bytes do not decompress to exactly its declared size is treated as absent.
// The cases are bytes that are not a valid stream, a size one more or one less than the real body,
// and valid data followed by an extra byte. Each URL falls back to the entry page. lookup on the
// key itself, which is the URL minus its 19-character origin, gives nullopt.
TEST(ResolveAssetFailure, AStreamThatDoesNotDecompressIsNotAHit) {
  OwnedArchive owned;
  owned.addFile("/index.html", kEntryPage);
  owned.add("/broken.json", {0x1b, 0x00, 0x00, 0xff}, 10);
  auto compressed = compressAsset(kWordFile, 5);
  owned.add("/wrong-length.json", compressed, kWordFile.size() + 1);
  owned.add("/short-length.json", compressed, kWordFile.size() - 1);
  auto trailing = compressed;
  trailing.push_back(0);
  owned.add("/trailing.json", trailing, kWordFile.size());
  AssetArchive archive = owned.view();
  for (const char* url : {"veltori://localhost/broken.json", "veltori://localhost/wrong-length.json",
                          "veltori://localhost/short-length.json", "veltori://localhost/trailing.json"}) {
    auto result = resolveAsset(archive, url);
    ASSERT_TRUE(std::holds_alternative<Asset>(result));
    EXPECT_EQ(std::get<Asset>(result).body, kEntryPage) << url;
    EXPECT_EQ(archive.lookup(std::string(url).substr(19)), std::nullopt);
  }
}

// Each entry adds 26 bytes, so the body is about 520000 bytes. Read 8192 bytes at a time, that
// takes at least 64 reads, well over the 10 the test requires. The declared length is checked
// before reading, and the joined chunks must equal the source.
TEST(AssetReader, LargeFileArrivesInManyChunks) {
  std::string big = "{\"entries\":[";
  // Ids step by 7 from 1000000, so no two entries are the same.
  for (int i = 0; i < 20000; ++i) big += "{\"i\":" + std::to_string(1000000 + i * 7) + ",\"k\":[\"語\"]},";
  // Turns the final comma into the array's closing bracket.
  big.back() = ']';
  big += "}";
  OwnedArchive owned;
  owned.addFile("/index.html", kEntryPage);
  owned.addFile("/data/jmdict-lite.json", big);
  AssetArchive archive = owned.view();
  auto streamed = openAsset(archive, "veltori://localhost/data/jmdict-lite.json");
  AssetStream& stream = std::get<AssetStream>(streamed);
  EXPECT_EQ(stream.length, big.size());
  std::string body;
  int chunks = 0;
  std::uint8_t buffer[8192];
  while (std::size_t n = stream.reader->read(buffer, sizeof buffer)) {
    body.append(reinterpret_cast<char*>(buffer), n);
    ++chunks;
  }
  EXPECT_EQ(body, big);
  EXPECT_GT(chunks, 10);
}

// Keeps only the first half of the compressed stream. At some read, the reader must throw
// std::runtime_error rather than return 0 as if the body had ended, so a cut-off body is never
// passed off as complete.
TEST(AssetReader, TruncatedStreamThrowsInsteadOfEndingEarly) {
  auto stored = compressAsset(std::string(100000, 'x') + "end", 5);
  stored.resize(stored.size() / 2);
  // 100003 is the full size: 100000 'x' bytes plus "end".
  AssetEntry entry{"/x", stored, 100003};
  AssetReader reader(entry);
  std::uint8_t buffer[4096];
  EXPECT_THROW(
      {
        while (reader.read(buffer, sizeof buffer)) {
        }
      },
      std::runtime_error);
}

struct PathCase {
  std::string url;
  std::string path;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.url; }

class RequestPathTest : public ::testing::TestWithParam<PathCase> {};

// Each URL must reduce to exactly the given key, with no leading slash.
TEST_P(RequestPathTest, ReducesTheUrl) { EXPECT_EQ(requestPath(GetParam().url), GetParam().path); }

// What requestPath puts in place of invalid UTF-8. It gives one R per bad byte in most cases, but
// only one for a sequence cut short after a valid start, as %E6%97 shows.
const std::string R = "\xEF\xBF\xBD";
// The origin, query and fragment are dropped, along with one leading slash and one trailing slash,
// so /a// keeps a slash. An empty path becomes index.html. Escapes are decoded even when they
// yield a slash or a NUL. A lone or incomplete % stays literal, so %%41 gives %A.
INSTANTIATE_TEST_SUITE_P(
    Paths, RequestPathTest,
    ::testing::Values(PathCase{O, "index.html"}, PathCase{O + "/", "index.html"}, PathCase{O + "?x", "index.html"},
                      PathCase{O + "#/search", "index.html"}, PathCase{O + "/a/b/", "a/b"}, PathCase{O + "/a//", "a/"},
                      PathCase{O + "/%41%62", "Ab"}, PathCase{O + "/%4", "%4"}, PathCase{O + "/%", "%"},
                      PathCase{O + "/%%41", "%A"}, PathCase{O + "/a%2Fb", "a/b"},
                      PathCase{O + "/%2F", "/"},  // only one leading "/" is removed
                      PathCase{O + "/%FF", R}, PathCase{O + "/%C0%AF", R + R}, PathCase{O + "/%E6%97", R},
                      PathCase{O + "/%E6%97x", R + "x"}, PathCase{O + "/%ED%A0%80", R + R + R},
                      PathCase{O + "/%F4%90%80%80", R + R + R + R}, PathCase{O + "/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
                      PathCase{O + "/%00", std::string(1, '\0')}, PathCase{"veltori://other/x", "index.html"},
                      PathCase{"file:///index.html", "index.html"}));

struct TypeCase {
  std::string body;
  std::string path;
  std::string type;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.path << " -> " << c.type; }

class ContentTypeForTest : public ::testing::TestWithParam<TypeCase> {};

// On failure, prints the path and the first 20 bytes of the body.
TEST_P(ContentTypeForTest, PicksTheType) {
  EXPECT_EQ(contentTypeFor(GetParam().body, GetParam().path), GetParam().type)
      << "path " << GetParam().path << " body " << GetParam().body.substr(0, 20);
}

// The opening bytes of a PNG file followed by its header chunk name, for the signature check.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
// Signatures in the body win over the path, except that a .svg path beats an HTML doctype. A
// doctype or html opening counts even after leading whitespace, in any case, but only when a space
// or > follows. A RIFF body is WebP only when WEBP comes after the size field, so the WAVE one
// falls through to the .bin row. Extensions match case-sensitively, and anything not in the table
// gives text/html, including .wasm, .JS, a trailing dot and v2/app after the last dot.
INSTANTIATE_TEST_SUITE_P(
    Types, ContentTypeForTest,
    ::testing::Values(
        // Signatures come first, HTML by its doctype in any letter case.
        TypeCase{"<!DOCTYPE html><html>", "index.html", "text/html"},
        TypeCase{"<!doctype html>\n", "data/missing.json", "text/html"},
        TypeCase{"<!DoCtYpE HtMl>", "x.js", "text/html"}, TypeCase{" \n\t<!DOCTYPE html>", "x.css", "text/html"},
        TypeCase{"<html lang=\"zh\">", "x.json", "text/html"}, TypeCase{"<!DOCTYPE html>", "logo.svg", "image/svg+xml"},
        TypeCase{std::string("\0asm\1\0\0\0", 8), "engine.bin", "application/wasm"},
        TypeCase{std::string("\0asm\1\0\0\0", 8), "engine.wasm", "application/wasm"},
        TypeCase{kPng, "icon", "image/png"}, TypeCase{"\xFF\xD8\xFF\xE0", "photo.bin", "image/jpeg"},
        TypeCase{"GIF89a....", "a.txt", "image/gif"},
        TypeCase{std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "a", "image/webp"},
        TypeCase{std::string("RIFF\x10\0\0\0WAVEfmt ", 16), "a.bin", "application/octet-stream"},
        TypeCase{std::string("\0\0\1\0\1\0", 6), "favicon.ico", "image/vnd.microsoft.icon"},
        TypeCase{std::string("wOF2\0\1", 6), "font.woff2", "font/woff2"},
        // Not a signature: the openings need a space or ">" after them.
        TypeCase{"<!doctypehtml>", "x.json", "application/json"}, TypeCase{"<htmlish", "x.js", "text/javascript"},
        TypeCase{"<!DOCTYPE html", "x.css", "text/css"}, TypeCase{"", "x.json", "application/json"},
        // Then the extension table.
        TypeCase{"x", "a.js", "text/javascript"}, TypeCase{"x", "a.mjs", "text/javascript"},
        TypeCase{"x", "a.css", "text/css"}, TypeCase{"x", "a.less", "text/css"}, TypeCase{"x", "a.sass", "text/css"},
        TypeCase{"x", "a.styl", "text/css"}, TypeCase{"{}", "data/jmdict-lite.json", "application/json"},
        TypeCase{"{}", "a.jsonld", "application/ld+json"}, TypeCase{"x", "a.html", "text/html"},
        TypeCase{"a,b", "a.csv", "text/csv"}, TypeCase{"x", "a.txt", "text/plain"},
        TypeCase{"<svg/>", "a.svg", "image/svg+xml"}, TypeCase{"x", "a.ico", "image/vnd.microsoft.icon"},
        TypeCase{"x", "a.mp4", "video/mp4"}, TypeCase{"x", "a.rtf", "application/rtf"},
        TypeCase{"x", "a.bin", "application/octet-stream"}, TypeCase{"x", "a.wasm", "text/html"},
        TypeCase{"x", "a.JS", "text/html"}, TypeCase{"x", "README", "text/html"},
        TypeCase{"x", "js", "text/javascript"},  // no "." : the whole path is the extension
        TypeCase{"x", "assets.v2/app", "text/html"}, TypeCase{"x", "archive.tar.json", "application/json"},
        TypeCase{"x", "a.", "text/html"}));

// Runs every key of the build's embedded archive through both resolveAsset and openAsset. Each
// must be served at its servedSize, with the same type both ways.
TEST(EmbeddedArchive, EveryKeyIsServedWithItsFullLength) {
  const AssetArchive& archive = embeddedArchive();
  ASSERT_NE(archive.find("/index.html"), nullptr);
  for (const AssetEntry& entry : archive.entries()) {
    const std::string url = std::string(kAppOrigin) + std::string(entry.key);
    auto result = resolveAsset(archive, url);
    ASSERT_TRUE(std::holds_alternative<Asset>(result)) << entry.key;
    EXPECT_EQ(std::get<Asset>(result).body.size(), entry.servedSize) << entry.key;
    auto streamed = openAsset(archive, url);
    ASSERT_TRUE(std::holds_alternative<AssetStream>(streamed)) << entry.key;
    EXPECT_EQ(std::get<AssetStream>(streamed).length, entry.servedSize) << entry.key;
    EXPECT_EQ(std::get<AssetStream>(streamed).contentType, std::get<Asset>(result).contentType) << entry.key;
  }
  // The bare origin, with no path at all, must still give the entry page as HTML.
  auto entry = resolveAsset(archive, std::string(kAppOrigin));
  EXPECT_EQ(std::get<Asset>(entry).contentType, "text/html");
}

}  // namespace
}  // namespace veltori::host

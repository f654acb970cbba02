#pragma once
// Answers the web view's requests to the application origin from the archive.

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "asset_archive.h"

namespace veltori::host {

// Scheme and host of every page and asset URL.
inline constexpr std::string_view kAppScheme = "veltori";
inline constexpr std::string_view kAppOrigin = "veltori://localhost";

struct Asset {
  std::string body;
  std::string contentType;
};

struct AssetFailure {
  std::string message;
};

// Steps 1-5 of the lookup: the request URL reduced to the archive path
// ("index.html" for the bare origin, no leading "/").
std::string requestPath(std::string_view requestUrl);

// Percent-decodes; malformed escapes stay as they are, byte sequences that
// are not UTF-8 become U+FFFD.
std::string percentDecode(std::string_view text);

std::string contentTypeFor(std::string_view body, std::string_view path);

std::variant<Asset, AssetFailure> resolveAsset(const AssetArchive& archive, std::string_view requestUrl);

// The same answer as resolveAsset, but the body is decompressed while it is
// read, so large files reach the page in chunks with their full length known.
struct AssetStream {
  std::string contentType;
  std::size_t length = 0;
  std::unique_ptr<AssetReader> reader;
};
std::variant<AssetStream, AssetFailure> openAsset(const AssetArchive& archive, std::string_view requestUrl);

}  // namespace veltori::host

// The page's two ways in, fed arbitrary bytes. Bridge messages: never a
// crash, never an answer without the key. Request URLs: no crash, an answer for every request (the entry page is
// there), a path that is valid UTF-8, and the streamed answer agreeing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "fixture_archive.h"
#include "resolve_asset.h"
#include "veltori/utf8.h"

using namespace veltori::host;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static OwnedArchive owned = testing::makeFixtureArchive();
  static AssetArchive archive = owned.view();
  std::string input(reinterpret_cast<const char*>(data), size);

  std::string path = requestPath(input);
  if (!veltori::isValidUtf8(path)) std::abort();
  auto result = resolveAsset(archive, input);
  if (!std::holds_alternative<Asset>(result)) std::abort();
  const Asset& asset = std::get<Asset>(result);
  auto streamed = openAsset(archive, input);
  if (!std::holds_alternative<AssetStream>(streamed)) std::abort();
  AssetStream& stream = std::get<AssetStream>(streamed);
  if (stream.length != asset.body.size() || stream.contentType != asset.contentType) std::abort();
  // The bytes also go through the type table as a body.
  contentTypeFor(input, path);

  struct NoShell final : ShellQueries {
    std::optional<CommandReply> query(std::string_view, std::string_view, std::string_view) const override {
      return CommandReply::value("null");
    }
  };
  static const HostConfig config = buildHostConfig(archive);
  constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
  CommandReply reply = dispatchBridgeMessage(input, kKey, handleCommand, config, NoShell{});
  if (reply.ok && input.find(kKey) == std::string::npos) std::abort();
  return 0;
}

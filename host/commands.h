#pragma once
// What the page may ask the host through the bridge: the application command
// app_meta, and read-only queries of the shell's own command groups.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host_config.h"

namespace veltori::host {

// The answer to one call: a JSON value to resolve with, or an error text.
struct CommandReply {
  bool ok = false;
  std::string body;  // JSON when ok, else the error message

  static CommandReply value(std::string json) { return {true, std::move(json)}; }
  static CommandReply error(std::string message) { return {false, std::move(message)}; }
};

// Application commands. None: declined (not an application command).
std::optional<CommandReply> handleCommand(std::string_view name, std::string_view argsJson);
using CommandHandler = std::function<std::optional<CommandReply>(std::string_view name, std::string_view argsJson)>;

std::string appMetaJson();

// The application commands the page may call; any other name is refused
// before a handler sees it.
bool isApplicationCommand(std::string_view name);

// Shell command groups: "plugin:GROUP|OPERATION". Deny by default.
bool isPermitted(std::string_view group, std::string_view operation);

// Read-only queries the shell answers from its live window. None when the
// shell cannot answer that operation.
class ShellQueries {
 public:
  virtual ~ShellQueries() = default;
  virtual std::optional<CommandReply> query(std::string_view group, std::string_view operation,
                                            std::string_view argsJson) const = 0;
};

// Texts of the refusals, shared with the tests.
inline constexpr std::string_view kCommandNotFound = "command not found";
inline constexpr std::string_view kRefusedKey = "bridge message refused: missing or wrong key";
inline constexpr std::string_view kMalformed = "bridge message refused: malformed";

// One bridge message, as the injected script sends it:
// {"key": "...", "command": "...", "args": {...}, "options": ...}.
// Checks the key first: nothing else is read from a message without it.
CommandReply dispatchBridgeMessage(std::string_view message, std::string_view runKey, const CommandHandler& handler,
                                   const HostConfig& config, const ShellQueries& shell);

// The reply envelope handed back to the injected script.
std::string replyEnvelope(const CommandReply& reply);

}  // namespace veltori::host

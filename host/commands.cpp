/*
 * Decides what a page's bridge message may do. dispatchBridgeMessage parses the message and checks
 * its key against the run key. It then sends plain names on the fixed application list to the
 * caller's handler, and "plugin:" names through the grant table to config values or the shell's
 * queries. handleCommand answers the two application commands this host owns itself, and
 * replyEnvelope wraps any reply as the JSON the page receives.
 */
#include "commands.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>

#include "bridge_key.h"
#include "storage_folder.h"

namespace veltori::host {
namespace {

// Both views point at string literals in kGrants, so they never dangle.
struct Grant {
  std::string_view group;
  std::string_view operation;
};

// What the main window's page may ask of the shell: read-only queries only.
// Anything absent is refused, among it every operation that changes a window,
// a menu or anything outside the page.
constexpr Grant kGrants[] = {
    // application
    {"app", "name"},
    {"app", "version"},
    {"app", "identifier"},
    {"app", "shell_version"},
    {"app", "bundle_type"},
    {"app", "supports_multiple_windows"},
    // windows: read-only queries
    {"window", "title"},
    {"window", "theme"},
    {"window", "inner_size"},
    {"window", "outer_size"},
    {"window", "inner_position"},
    {"window", "outer_position"},
    {"window", "scale_factor"},
    {"window", "current_monitor"},
    {"window", "primary_monitor"},
    {"window", "available_monitors"},
    {"window", "monitor_from_point"},
    {"window", "cursor_position"},
    {"window", "get_all_windows"},
    {"window", "is_fullscreen"},
    {"window", "is_maximized"},
    {"window", "is_minimized"},
    {"window", "is_focused"},
    {"window", "is_decorated"},
    {"window", "is_resizable"},
    {"window", "is_maximizable"},
    {"window", "is_minimizable"},
    {"window", "is_closable"},
    {"window", "is_visible"},
    {"window", "is_enabled"},
    {"window", "is_always_on_top"},
    // the light or dark look of the menu bar and dialogs, after the page's choice
    {"window", "set_theme"},
    // dialogs: a file the page hands over, saved where the user picks
    {"dialog", "save_text"},
    // web views: read-only queries
    {"webview", "get_all_webviews"},
    {"webview", "webview_position"},
    {"webview", "webview_size"},
};

// Writes text as a quoted, escaped JSON string, so it can stand as a reply value.
std::string jsonString(std::string_view text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Turns the parsed args back into compact JSON text for the handler.
std::string serialize(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

// An object with os, arch and version taken from the build constants.
std::string appMetaJson() {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("os");
  writer.String(kBuildOs);
  writer.Key("arch");
  writer.String(kBuildArch);
  writer.Key("version");
  writer.String(kVersion);
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<CommandReply> handleCommand(std::string_view name, std::string_view argsJson) {
  if (name == "storage_status") {
    rapidjson::Document args;
    args.Parse(argsJson.data(), argsJson.size());
    // Only an args object whose probe member is literally true selects recheckStorage; bad JSON, a
    // missing member or any other value falls back to storageReport.
    const bool probe = !args.HasParseError() && args.IsObject() && args.HasMember("probe") && args["probe"].IsTrue();
    return CommandReply::value(storageStatusJson(probe ? recheckStorage() : storageReport()));
  }
  // Any other name gets none, leaving the reply to the caller.
  if (name != "app_meta") return std::nullopt;
  return CommandReply::value(appMetaJson());
}

bool isApplicationCommand(std::string_view name) {
  // Only these names ever reach a handler; a new application command must be listed here too.
  static constexpr std::string_view kNames[] = {
      "app_meta",        "dict_info",      "dict_search",          "dict_entries",
      "dict_kanji",      "dict_index_of",  "dict_word_of_the_day", "dict_conjugate",
      "dict_card_faces", "dict_anki_csv",  "dict_headword",        "dict_segment",
      "speak",           "storage_status",
  };
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// A linear scan of kGrants; group and operation must both match exactly.
bool isPermitted(std::string_view group, std::string_view operation) {
  return std::any_of(std::begin(kGrants), std::end(kGrants),
                     [&](const Grant& g) { return g.group == group && g.operation == operation; });
}

CommandReply dispatchBridgeMessage(std::string_view message, std::string_view runKey, const CommandHandler& handler,
                                   const HostConfig& config, const ShellQueries& shell) {
  rapidjson::Document doc;
  doc.Parse(message.data(), message.size());
  if (doc.HasParseError() || !doc.IsObject()) return CommandReply::error(std::string(kRefusedKey));
  // The key is checked before the command is read, so a message without the right key is refused
  // the same way whatever it asks for.
  const rapidjson::Value* key = doc.HasMember("key") ? &doc["key"] : nullptr;
  if (!key || !key->IsString() || !keysEqual({key->GetString(), key->GetStringLength()}, runKey))
    return CommandReply::error(std::string(kRefusedKey));

  const rapidjson::Value* command = doc.HasMember("command") ? &doc["command"] : nullptr;
  if (!command || !command->IsString()) return CommandReply::error(std::string(kMalformed));
  std::string_view name(command->GetString(), command->GetStringLength());
  // A missing or null args member becomes an empty object, so a handler always receives JSON text.
  std::string args = doc.HasMember("args") && !doc["args"].IsNull() ? serialize(doc["args"]) : "{}";

  constexpr std::string_view kPlugin = "plugin:";
  if (!name.starts_with(kPlugin)) {
    // Application commands pass only by name: a handler never sees another.
    if (!isApplicationCommand(name)) return CommandReply::error(std::string(kCommandNotFound));
    if (handler)
      if (auto reply = handler(name, args)) return *reply;
    return CommandReply::error(std::string(kCommandNotFound));
  }

  std::string_view qualified = name.substr(kPlugin.size());
  auto bar = qualified.find('|');
  // "plugin:window|title" gives group "window" and operation "title"; without a bar the operation
  // is empty, which no grant holds, so the message is refused.
  std::string_view group = bar == std::string_view::npos ? qualified : qualified.substr(0, bar);
  std::string_view operation = bar == std::string_view::npos ? std::string_view{} : qualified.substr(bar + 1);
  if (!isPermitted(group, operation))
    return CommandReply::error(std::string(name) + " not allowed: the window's permission set does not grant it");

  // These three app values come from the host config; the other granted app operations fall
  // through to the shell.
  if (group == "app") {
    if (operation == "name") return CommandReply::value(jsonString(config.productName));
    if (operation == "version") return CommandReply::value(jsonString(config.version));
    if (operation == "identifier") return CommandReply::value(jsonString(config.identifier));
  }
  if (auto reply = shell.query(group, operation, args)) return *reply;
  return CommandReply::error(std::string(name) + " is not supported by this shell");
}

std::string replyEnvelope(const CommandReply& reply) {
  // The value is already JSON; it is spliced in as it is.
  if (reply.ok) return R"({"ok":true,"value":)" + reply.body + "}";
  // The error text is quoted and escaped, unlike a value.
  return R"({"ok":false,"error":)" + jsonString(reply.body) + "}";
}

}  // namespace veltori::host

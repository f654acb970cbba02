/*
 * Tests the command layer with GoogleTest: handleCommand's answer to app_meta and the names it
 * declines, the permission table behind isPermitted, dispatchBridgeMessage from key check to
 * reply, the JSON reply envelope, the bridge key's form and comparison, and the fixed host
 * configuration. Most cases are parameterised tables, so adding a case means adding one row. The
 * dispatch cases also count how often the command handler is reached.
 */
#include "commands.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "bridge_key.h"

namespace veltori::host {
namespace {

// The exact body app_meta must return, compared byte for byte, so key order and spacing matter.
constexpr std::string_view kMeta = R"({"os":"linux","arch":"x86_64","version":"1.0.2"})";

class AppMetaArgs : public ::testing::TestWithParam<std::string> {};

TEST_P(AppMetaArgs, SameAnswerWhateverTheArguments) {
  auto reply = handleCommand("app_meta", GetParam());
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->body, kMeta);
}
// Arguments of any shape, even text that is not JSON, leave the answer unchanged.
INSTANTIATE_TEST_SUITE_P(Args, AppMetaArgs,
                         ::testing::Values("{}", R"({"os":"macos","version":"9"})", "[]", "null", "not json"));

class DeclinedNames : public ::testing::TestWithParam<std::string> {};

TEST_P(DeclinedNames, AreNotHandled) { EXPECT_FALSE(handleCommand(GetParam(), "{}").has_value()); }
// Matching is exact: a change of case, surrounding spaces, a hyphen, an empty name, a trailing NUL
// (the nine-byte string) and a plugin-style name all get no reply at all.
INSTANTIATE_TEST_SUITE_P(Names, DeclinedNames,
                         ::testing::Values("APP_META", "App_Meta", "app_meta ", " app_meta", "app-meta", "appmeta", "",
                                           std::string("app_meta\0", 9), "plugin:app|version"));

struct PermissionCase {
  std::string group, operation;
  bool granted;
};
// Lets GoogleTest name a failing case as group|operation.
void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.group << "|" << c.operation; }

class PermissionTable : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionTable, GrantsOnlyTheDefaults) {
  EXPECT_EQ(isPermitted(GetParam().group, GetParam().operation), GetParam().granted)
      << GetParam().group << "|" << GetParam().operation;
}
// Granted pairs are read-only app, window and webview queries plus dialog save_text and window
// set_theme. Case matters, and an empty group or operation is refused.
INSTANTIATE_TEST_SUITE_P(
    Grants, PermissionTable,
    ::testing::Values(PermissionCase{"app", "name", true}, PermissionCase{"app", "version", true},
                      PermissionCase{"app", "identifier", true}, PermissionCase{"app", "shell_version", true},
                      PermissionCase{"app", "bundle_type", true}, PermissionCase{"window", "title", true},
                      PermissionCase{"window", "inner_size", true}, PermissionCase{"window", "scale_factor", true},
                      PermissionCase{"window", "is_always_on_top", true},
                      PermissionCase{"webview", "webview_size", true},
                      // Nothing that changes a window, a menu, the tray or the system, and
                      // nothing the page does not use.
                      PermissionCase{"window", "internal_toggle_maximize", false},
                      PermissionCase{"webview", "internal_toggle_devtools", false},
                      PermissionCase{"event", "emit_to", false}, PermissionCase{"app", "register_listener", false},
                      PermissionCase{"path", "join", false}, PermissionCase{"image", "from_bytes", false},
                      PermissionCase{"resources", "close", false}, PermissionCase{"menu", "popup", false},
                      PermissionCase{"menu", "set_as_app_menu", false}, PermissionCase{"tray", "set_tooltip", false},
                      // The two commands that act for the page: the save dialog and the theme.
                      PermissionCase{"dialog", "save_text", true}, PermissionCase{"window", "set_theme", true},
                      PermissionCase{"dialog", "open", false}, PermissionCase{"dialog", "save", false},
                      PermissionCase{"window", "set_title", false}, PermissionCase{"window", "set_size", false},
                      PermissionCase{"window", "close", false}, PermissionCase{"window", "destroy", false},
                      PermissionCase{"window", "maximize", false}, PermissionCase{"window", "set_fullscreen", false},
                      PermissionCase{"window", "create", false}, PermissionCase{"webview", "set_webview_size", false},
                      PermissionCase{"webview", "create_webview_window", false},
                      PermissionCase{"app", "app_hide", false}, PermissionCase{"app", "exit", false},
                      PermissionCase{"app", "set_app_theme", false}, PermissionCase{"fs", "read_file", false},
                      PermissionCase{"shell", "execute", false}, PermissionCase{"WINDOW", "title", false},
                      PermissionCase{"window", "Title", false}, PermissionCase{"window", "", false},
                      PermissionCase{"", "title", false}));

// A shell that answers one query and counts what reaches the handler.
class FakeShell final : public ShellQueries {
 public:
  // Answers only window|title and returns no reply for every other query, which separates shell
  // answers from configuration answers and unsupported ones.
  std::optional<CommandReply> query(std::string_view group, std::string_view op, std::string_view) const override {
    if (group == "window" && op == "title") return CommandReply::value(R"("Veltori")");
    return std::nullopt;
  }
};

struct DispatchCase {
  const char* name;
  std::string message;
  bool ok;
  std::string body;
  // How many times the command handler must be reached; zero shows the message was stopped before
  // it.
  int handlerCalls;
};

// The key the dispatcher is given; a message must carry it in full, in the same case.
constexpr std::string_view kKey = "00112233445566778899aabbccddeeff";

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class BridgeDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(BridgeDispatch, AnswersOrRefuses) {
  const DispatchCase& c = GetParam();
  int calls = 0;
  // Counts calls and forwards to handleCommand, so a refusal made inside the dispatcher shows as
  // zero calls.
  CommandHandler handler = [&](std::string_view name, std::string_view args) {
    ++calls;
    return handleCommand(name, args);
  };
  // An empty archive still yields the fixed identifier and settings, as the HostConfig test below
  // checks.
  HostConfig config = buildHostConfig(AssetArchive{});
  CommandReply reply = dispatchBridgeMessage(c.message, kKey, handler, config, FakeShell{});
  EXPECT_EQ(reply.ok, c.ok);
  EXPECT_EQ(reply.body, c.body);
  EXPECT_EQ(calls, c.handlerCalls);
}

// Builds a message with the valid key and the given command. `extra` is spliced in raw before the
// closing brace, so it must begin with a comma; msg("app_meta") gives
// {"key":"…","command":"app_meta"}.
std::string msg(std::string_view command, std::string_view extra = "") {
  return R"({"key":")" + std::string(kKey) + R"(","command":")" + std::string(command) + "\"" + std::string(extra) +
         "}";
}

// kRefusedKey's text as a std::string, for the rows whose key is missing, wrong or unreadable.
const std::string kRefused(kRefusedKey);
// The rows show the order of checks. A bad key or a message that is not a JSON object is refused
// before anything else, and a missing command is malformed. plugin:group|op names go to the
// permission table and then to the shell or the configuration without reaching the handler.
// dict_info passes the command list, reaches the handler once, and is declined there.
INSTANTIATE_TEST_SUITE_P(
    Messages, BridgeDispatch,
    ::testing::Values(
        DispatchCase{"AppMeta", msg("app_meta", R"(,"args":{})"), true, std::string(kMeta), 1},
        DispatchCase{"AppMetaWithoutArgs", msg("app_meta"), true, std::string(kMeta), 1},
        DispatchCase{"AppMetaWithOptions", msg("app_meta", R"(,"args":{"a":[1]},"options":{"headers":{}})"), true,
                     std::string(kMeta), 1},
        DispatchCase{"UnknownCommand", msg("app_metadata"), false, "command not found", 0},
        DispatchCase{"CaseDiffers", msg("App_meta"), false, "command not found", 0},
        DispatchCase{"ListedButDeclined", msg("dict_info"), false, "command not found", 1},
        DispatchCase{"NoKey", R"({"command":"app_meta","args":{}})", false, kRefused, 0},
        DispatchCase{"WrongKey", R"({"key":"00112233445566778899aabbccddeefe","command":"app_meta"})", false, kRefused,
                     0},
        DispatchCase{"KeyInOtherCase", R"({"key":"00112233445566778899AABBCCDDEEFF","command":"app_meta"})", false,
                     kRefused, 0},
        DispatchCase{"KeyPrefix", R"({"key":"0011223344556677","command":"app_meta"})", false, kRefused, 0},
        DispatchCase{"EmptyKey", R"({"key":"","command":"app_meta"})", false, kRefused, 0},
        DispatchCase{"KeyNotAString", R"({"key":1,"command":"app_meta"})", false, kRefused, 0},
        DispatchCase{"NotJson", "app_meta", false, kRefused, 0}, DispatchCase{"EmptyMessage", "", false, kRefused, 0},
        DispatchCase{"JsonArray", R"(["app_meta"])", false, kRefused, 0},
        DispatchCase{"CommandMissing", R"({"key":"00112233445566778899aabbccddeeff"})", false, std::string(kMalformed),
                     0},
        DispatchCase{"ShellQuery", msg("plugin:window|title"), true, R"("Veltori")", 0},
        DispatchCase{"AppQueryFromConfig", msg("plugin:app|identifier"), true, R"("com.kelvani.tavro")", 0},
        DispatchCase{"GrantedButUnsupported", msg("plugin:app|bundle_type"), false,
                     "plugin:app|bundle_type is not supported by this shell", 0},
        DispatchCase{"NotGranted", msg("plugin:window|set_title", R"(,"args":{"value":"x"})"), false,
                     "plugin:window|set_title not allowed: the window's permission set does not grant it", 0},
        DispatchCase{"UnknownGroup", msg("plugin:fs|read_file"), false,
                     "plugin:fs|read_file not allowed: the window's permission set does not grant it", 0},
        DispatchCase{"BarePluginPrefix", msg("plugin:"), false,
                     "plugin: not allowed: the window's permission set does not grant it", 0},
        DispatchCase{"PluginNeedsKeyToo", R"({"command":"plugin:window|title"})", false, kRefused, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// The error text holds a quote, a backslash, a newline and non-ASCII characters, all of which must
// be escaped or kept so the envelope still parses and reads back unchanged.
TEST(ReplyEnvelope, IsJsonTheScriptCanParse) {
  const CommandReply replies[] = {CommandReply::value(std::string(kMeta)),
                                  CommandReply::error("quote \" backslash \\ newline \n 中文")};
  for (const CommandReply& reply : replies) {
    rapidjson::Document doc;
    std::string text = replyEnvelope(reply);
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError()) << text;
    EXPECT_EQ(doc["ok"].GetBool(), reply.ok);
    // A success carries the parsed value under "value", so its fields can be read; a failure
    // carries the text under "error".
    if (reply.ok)
      EXPECT_EQ(std::string(doc["value"]["version"].GetString()), "1.0.2");
    else
      EXPECT_EQ(std::string(doc["error"].GetString()), reply.body);
  }
}

// Sixteen bytes as lowercase hex make 32 characters; two calls giving different keys shows the key
// is not a constant.
TEST(BridgeKey, SixteenRandomBytesAsHex) {
  std::string a = makeBridgeKey(), b = makeBridgeKey();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

// Two empty keys compare unequal, so an empty key never matches; a prefix, a case difference or an
// embedded NUL also fails.
TEST(BridgeKey, EqualityNeedsTheWholeKey) {
  struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {{"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false},
               {"", "", false},      {"abc", "ABC", false}, {std::string_view("a\0c", 3), "abc", false}};
  for (const auto& c : cases) EXPECT_EQ(keysEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(HostConfig, OneMainWindowWithTheFixedSettings) {
  HostConfig config = buildHostConfig(AssetArchive{});
  EXPECT_EQ(config.identifier, "com.kelvani.tavro");
  EXPECT_EQ(config.productName, "Veltori");
  EXPECT_EQ(config.version, "1.0.2");
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowSettings& w = config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Veltori");
  EXPECT_EQ(w.url, "index.html");
  // Width and height are compared as pairs, so a failure shows both numbers at once.
  EXPECT_EQ(std::pair(w.width, w.height), std::pair(980, 720));
  EXPECT_EQ(std::pair(w.minWidth, w.minHeight), std::pair(360, 520));
  EXPECT_TRUE(w.center);
  EXPECT_TRUE(w.resizable);
}

}  // namespace
}  // namespace veltori::host

// The real host with an observer: once the entry page has loaded it checks,
// from inside the page, the bridge, the asset scheme and page storage, prints
// what it measured, and closes the window. Exit status 0 only if all passed.

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "asset_archive.h"
#include "commands.h"
#include "resolve_asset.h"
#include "start_host.h"

namespace {

using namespace veltori::host;

// Runs the real host with test hooks and, once the page has loaded, drives a chain of asynchronous
// stages: start-up time and memory, timing marks, the page checks, raw bridge messages, and last
// the Edit menu steps, whose end closes the window. Each stage starts inside the callback of the
// one before, because every evaluation answers only through its callback. Each check prints an ok
// or FAIL line and adds to the shared failures counter. main reads that counter after
// startHostWithHooks returns and turns it into the exit status.
int failures = 0;

// A detail, when given, follows after a double dash, so a passing check with no detail prints just
// "ok: what".
void check(bool ok, const std::string& what, const std::string& detail = "") {
  std::printf("%s: %s%s%s\n", ok ? "ok" : "FAIL", what.c_str(), detail.empty() ? "" : " -- ", detail.c_str());
  if (!ok) ++failures;
}

// Seconds since boot at which this process started.
double processStartSeconds() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command name in parentheses may itself hold spaces or parentheses, so parsing starts two
  // characters past the last closing parenthesis, at the state field, which is field 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  // Each read overwrites the last, so after reading fields 3 through 22 the variable holds field
  // 22.
  for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: start time in clock ticks
  // Clock ticks divided by ticks per second give seconds since boot, the same clock as
  // nowSinceBoot. For example, 123450 ticks at 100 per second is 1234.5 s.
  return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CLOCK_BOOTTIME shares its zero with the start time read from /proc, so the two can be subtracted
// directly.
double nowSinceBoot() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Wall-clock milliseconds since the Unix epoch, the scale of the page's performance.timeOrigin, so
// page times can be lined up with the process start.
double epochMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) * 1000 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Resident set size in kilobytes from the VmRSS line, or 0 when the file cannot be read or has no
// such line.
long rssKb(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  // stol skips the spaces after the tag and stops at the "kB" unit.
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// This process plus its WebKit helper processes (web, network).
std::pair<long, int> familyRssKb() {
  const std::string self = std::to_string(getpid());
  long total = rssKb(self);
  int processes = 1;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      std::string pid = entry->d_name;
      // Skips entries of /proc that are not process ids, such as self.
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat("/proc/" + pid + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), {});
      auto close = text.rfind(')');
      // A process that exits between readdir and the read leaves empty text with no parenthesis,
      // and is skipped.
      if (close == std::string::npos) continue;
      std::istringstream fields(text.substr(close + 2));
      std::string state, ppid;
      fields >> state >> ppid;
      // Only direct children are counted: field 4 of stat is the parent pid, compared as text with
      // this pid.
      if (ppid == self) {
        total += rssKb(pid);
        ++processes;
      }
    }
    closedir(proc);
  }
  return {total, processes};
}

// JSON array of [key, servedSize] pairs from the embedded archive, injected into the page as the
// assets constant. The page fetches each key and reports the size it was told, for comparison with
// what arrived.
std::string assetList() {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartArray();
  for (const AssetEntry& entry : embeddedArchive().entries()) {
    writer.StartArray();
    writer.String(entry.key.data(), static_cast<rapidjson::SizeType>(entry.key.size()));
    writer.Uint64(entry.servedSize);
    writer.EndArray();
  }
  writer.EndArray();
  return buffer.GetString();
}

// Eight random bytes as sixteen lowercase hex digits, written to page storage. The value the page
// reads before writing therefore shows what an earlier run left. If getrandom returns fewer bytes,
// the fixed text "token" is used.
std::string randomToken() {
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != sizeof bytes) return "token";
  char text[17];
  // Each snprintf writes two digits and a terminator. The next pair overwrites that terminator,
  // and the last one ends the string at text[16].
  for (int i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

// Runs with assets and token declared ahead of it. It uses await and return at its top level, so
// evaluate runs it as an async function body. All results go into one object, which the host then
// checks field by field.
const char* kPageChecks = R"JS(
const out = {};
// Two downloads of the same name, as the flashcard export makes them.
for (let i = 0; i < 2; i++) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob(["front,back\n"], { type: "text/csv" }));
  link.download = "morvena-anki.csv";
  document.body.appendChild(link);
  link.click();
  link.remove();
  await new Promise((r) => setTimeout(r, 300));
}
out.title = document.title;
out.readyState = document.readyState;
const bridge = window.__VELTORI__;
out.hasBridge = !!bridge && typeof bridge.invoke === "function";
// Serialised here: member order does not survive the trip out of the page.
out.meta = JSON.stringify(await bridge.invoke("app_meta"));
out.metaWithArgs = JSON.stringify(await bridge.invoke("app_meta", { os: "other", n: [1, 2] }));
try { await bridge.invoke("App_Meta"); out.declined = "resolved"; } catch (e) { out.declined = String(e.message); }
// The message handler lives in the bridge's own script world only.
out.handlerInPage = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.veltori);
out.windowTitle = await bridge.invoke("plugin:window|title");
out.innerSize = await bridge.invoke("plugin:window|inner_size");
out.resizable = await bridge.invoke("plugin:window|is_resizable");
try { await bridge.invoke("plugin:window|set_title", { value: "x" }); out.setTitle = "resolved"; }
catch (e) { out.setTitle = String(e.message); }
out.assets = [];
for (const [key, size] of assets) {
  const response = await fetch("." + key);
  const body = await response.arrayBuffer();
  out.assets.push({ key, size, status: response.status, length: response.headers.get("content-length"),
                    type: response.headers.get("content-type"), got: body.byteLength,
                    origin: response.headers.get("access-control-allow-origin") });
}
// The biggest asset read as a stream: it should arrive in several chunks.
const [bigKey, bigSize] = assets.reduce((a, b) => (b[1] > a[1] ? b : a));
const streamStart = performance.now();
const reader = (await fetch("." + bigKey)).body.getReader();
out.stream = { key: bigKey, size: bigSize, chunks: 0, bytes: 0 };
for (;;) {
  const { done, value } = await reader.read();
  if (done) break;
  out.stream.chunks++;
  out.stream.bytes += value.length;
}
out.stream.ms = Math.round(performance.now() - streamStart);
const missing = await fetch("./data/not-there.json");
out.missing = `${missing.status} ${missing.headers.get("content-type")}`;
out.storedBefore = localStorage.getItem("veltori.smoke");
localStorage.setItem("veltori.smoke", token);
return out;
)JS";

// Run in the bridge's script world: the host still checks every message.
const char* kRawMessages = R"JS(
const raw = window.webkit.messageHandlers.veltori;
return { withoutKey: await raw.postMessage(JSON.stringify({ command: "app_meta", args: {} })),
         notAString: await raw.postMessage({ command: "app_meta" }) };
)JS";

// The Edit menu's items act on the page: each step is a menu action or a
// script, and scripts returning text are compared with what they should see.
struct EditStep {
  const char* action;  // or nullptr for a script
  // Script body run through evaluate; its return value comes back JSON-encoded.
  const char* script;
  // Text the script must return; it is nullptr only on action steps, where it is never read.
  const char* expect;
};

// Every menu action is followed, directly or after other actions, by a script that reads the
// textarea, so each action is judged by the next script. The first step builds the paragraph and
// textarea, selects the paragraph, and must see its text as the selection.
const EditStep kEditSteps[] = {
    {nullptr,
     "document.body.insertAdjacentHTML('beforeend', '<p id=\"src\">栞 bookmark</p><textarea id=\"edit\"></textarea>');"
     "const range = document.createRange(); range.selectNodeContents(document.getElementById('src'));"
     "getSelection().removeAllRanges(); getSelection().addRange(range); return getSelection().toString();",
     "栞 bookmark"},
    {"copy", nullptr, nullptr},
    {nullptr, "document.getElementById('edit').focus(); return '';", ""},
    {"paste", nullptr, nullptr},
    {nullptr, "await new Promise((r) => setTimeout(r, 300)); return document.getElementById('edit').value;",
     "栞 bookmark"},
    {"undo", nullptr, nullptr},
    {nullptr, "await new Promise((r) => setTimeout(r, 100)); return document.getElementById('edit').value;", ""},
    {"redo", nullptr, nullptr},
    {nullptr, "await new Promise((r) => setTimeout(r, 100)); return document.getElementById('edit').value;",
     "栞 bookmark"},
    {"select-all", nullptr, nullptr},
    {"cut", nullptr, nullptr},
    {nullptr, "await new Promise((r) => setTimeout(r, 100)); return document.getElementById('edit').value;", ""},
    {"paste", nullptr, nullptr},
    {nullptr, "await new Promise((r) => setTimeout(r, 300)); return document.getElementById('edit').value;",
     "栞 bookmark"},
};

// Walks kEditSteps from index and calls done after the last step. An action step is activated and
// recursion moves on at once, so consecutive actions such as select-all and cut fire with no wait.
// A script step continues only from its callback, and the scripts' timeouts give the page time to
// react to the actions before it.
void runEditStep(std::size_t index, shell::TestHooks::Evaluate evaluate, shell::TestHooks::Activate activate,
                 std::function<void()> done) {
  constexpr std::size_t count = sizeof kEditSteps / sizeof kEditSteps[0];
  // Past the last step done runs; in this program that is the window-closing hook.
  if (index == count) return done();
  const EditStep& step = kEditSteps[index];
  if (step.action) {
    activate(step.action);
    return runEditStep(index + 1, evaluate, activate, done);
  }
  evaluate(step.script, [=](bool ok, std::string result) {
    rapidjson::Document doc;
    // A string result arrives quoted as JSON. When it parses as a string, the plain value is
    // compared; otherwise the raw result is compared and shown.
    doc.Parse(result.c_str());
    std::string text = ok && doc.IsString() ? doc.GetString() : result;
    // The check is named after the action just before it, or "setup" when the previous step is a
    // script or there is none. For example, index 4 reports "after paste" and index 0 reports
    // "after setup".
    std::string previous = index > 0 && kEditSteps[index - 1].action ? kEditSteps[index - 1].action : "setup";
    check(ok && text == step.expect, "edit menu: after " + previous, text);
    runEditStep(index + 1, evaluate, activate, done);
  });
}

// Starts at the first step; done runs once after the last.
void checkEditMenu(shell::TestHooks::Evaluate evaluate, shell::TestHooks::Activate activate,
                   std::function<void()> done) {
  runEditStep(0, evaluate, activate, done);
}

}  // namespace

int main() {
  // Read first so that every later time is measured from the kernel's record of process start, not
  // from when main ran.
  const double started = processStartSeconds();
  const std::string token = randomToken();
  shell::TestHooks hooks;
  // The four callbacks evaluate script in the page's world, evaluate script in the bridge's world,
  // activate a menu action, and close the window.
  hooks.onPageLoaded = [&](shell::TestHooks::Evaluate evaluate, shell::TestHooks::Evaluate evaluateInBridge,
                           shell::TestHooks::Activate activate, std::function<void()> closeWindow) {
    const double ready = nowSinceBoot();
    // Memory of this process and its direct children at the moment the page reports loaded.
    auto [rss, processes] = familyRssKb();
    std::printf("page loaded %.0f ms after process start; %d processes, %.1f MB RSS together\n",
                (ready - started) * 1000, processes, static_cast<double>(rss) / 1024);
    // Prepends the asset list and token as constants under the names the page script uses.
    std::string body = "const assets = " + assetList() + ";\nconst token = \"" + token + "\";\n" + kPageChecks;
    // With the real UI, the page marks its first frame with the dictionary
    // loaded; its marks are reported as milliseconds since process start.
    const char* waitForSearchReady =
        "if (!document.querySelector('script[type=module]')) return null;"
        "for (let i = 0; i < 1500 && !performance.getEntriesByName('veltori:frame').length; i++)"
        "  await new Promise((r) => setTimeout(r, 10));"
        "const marks = performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]);"
        "return { origin: performance.timeOrigin, marks };";
    // Converts the boot-clock start into wall-clock milliseconds: now minus the time elapsed since
    // start. For example, now at 1,000,500 ms with 0.5 s elapsed gives 1,000,000.
    const double startedEpochMs = epochMs() - (nowSinceBoot() - started) * 1000;
    // Without a module script the wait returns null, which is not an object, so the timing report
    // is skipped. Otherwise it polls every 10 ms, up to 1500 times, for the frame mark.
    evaluate(waitForSearchReady, [=](bool loaded, std::string marks) {
      rapidjson::Document timing;
      if (loaded) timing.Parse(marks.c_str());
      if (loaded && !timing.HasParseError() && timing.IsObject()) {
        auto [searchRss, searchProcesses] = familyRssKb();
        const double origin = timing["origin"].GetDouble();
        // timeOrigin is wall-clock milliseconds, so subtracting the wall-clock start gives an
        // offset from process start. Each mark's startTime is relative to timeOrigin, so it is
        // added to timeOrigin first.
        std::printf("navigation %.0f ms after process start", origin - startedEpochMs);
        for (auto& mark : timing["marks"].GetArray())
          std::printf(", %s %.0f", mark[0].GetString(), origin + mark[1].GetDouble() - startedEpochMs);
        // nativeLoadEndedAt is subtracted from started the same way ready is, then scaled to
        // milliseconds.
        std::printf(", native load ended %.0f", (nativeLoadEndedAt() - started) * 1000);
        std::printf("\nsearch ready: %d processes, %.1f MB RSS together\n", searchProcesses,
                    static_cast<double>(searchRss) / 1024);
      }
      // The page checks run after the timing wait answers, whatever it returned. The later
      // callbacks take their hooks and the token by value.
      evaluate(body, [evaluate, evaluateInBridge, activate, closeWindow, token](bool ok, std::string result) {
        check(ok, "page checks ran", ok ? "" : result);
        rapidjson::Document doc;
        if (ok) doc.Parse(result.c_str());
        if (ok && !doc.HasParseError() && doc.IsObject()) {
          // An absent or non-string field yields "<missing>", so the check prints that instead of
          // failing on a type assertion.
          auto str = [&](const char* key) {
            return doc.HasMember(key) && doc[key].IsString() ? std::string(doc[key].GetString()) : "<missing>";
          };
          // Writes any member back as compact JSON text, so objects and booleans can be compared
          // as strings. For example, a size with width 980 contains "width":980.
          auto json = [&](const char* key) {
            if (!doc.HasMember(key)) return std::string("<missing>");
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            doc[key].Accept(writer);
            return std::string(buffer.GetString());
          };
          check(str("title") == "Veltori", "entry page title", str("title"));
          check(str("readyState") == "complete", "entry page loaded", str("readyState"));
          check(doc["hasBridge"].IsTrue(), "bridge global injected");
          // The page serialises the reply itself, so its text must equal appMetaJson byte for
          // byte, member order included.
          check(str("meta") == appMetaJson(), "app_meta through the bridge", str("meta"));
          check(str("metaWithArgs") == appMetaJson(), "app_meta ignores its arguments", str("metaWithArgs"));
          // A command name in different case must be rejected with exactly this message.
          check(str("declined") == "command not found", "other command rejected", str("declined"));
          check(str("handlerInPage") == "undefined", "no message handler in the page's world", str("handlerInPage"));
          check(str("windowTitle") == "Veltori", "window title query", str("windowTitle"));
          check(json("innerSize").find("\"width\":980") != std::string::npos, "inner size query", json("innerSize"));
          check(json("resizable") == "true", "resizable query", json("resizable"));
          // A window-changing command must be refused with a message containing "not allowed".
          check(str("setTitle").find("not allowed") != std::string::npos, "window change refused", str("setTitle"));
          const auto& assets = doc["assets"];
          for (const auto& a : assets.GetArray()) {
            std::string key = a["key"].GetString();
            // An asset passes only with all of these: status 200, a Content-Length equal to the
            // archive's served size, a body of that many bytes, the app origin in
            // Access-Control-Allow-Origin, and some Content-Type.
            bool good = a["status"].GetInt() == 200 && a["length"].IsString() &&
                        std::stoull(a["length"].GetString()) == a["size"].GetUint64() &&
                        a["got"].GetUint64() == a["size"].GetUint64() && a["origin"].IsString() &&
                        std::string(a["origin"].GetString()) == kAppOrigin && a["type"].IsString();
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            a.Accept(writer);
            check(good, "asset " + key + " served whole with its headers", buffer.GetString());
          }
          const auto& stream = doc["stream"];
          const std::uint64_t size = stream["size"].GetUint64();
          // Assets under 1,000,000 bytes may arrive in a single chunk; larger ones must arrive in
          // more than one, and every asset must total its full size.
          check(stream["bytes"].GetUint64() == size && (size < 1000000 || stream["chunks"].GetInt() > 1),
                std::string("largest asset streamed in chunks: ") + stream["key"].GetString(), json("stream"));
          // An unknown data path is answered with status 200 and text/html, the entry page, rather
          // than an error status.
          check(str("missing") == "200 text/html", "absent data file gives the entry page", str("missing"));
          // Printed, not checked, because what was stored before depends on earlier runs.
          std::printf("storage: before=%s wrote=%s\n", str("storedBefore").c_str(), token.c_str());
        } else if (ok) {
          check(false, "page checks answered an object", result);
        }
        // Runs in the bridge's world, where the raw handler exists. Both messages skip the bridge
        // wrapper and must each be answered with the refusal envelope. This stage runs even when
        // the page checks failed.
        evaluateInBridge(kRawMessages, [evaluate, activate, closeWindow](bool rawOk, std::string rawResult) {
          rapidjson::Document raw;
          if (rawOk) raw.Parse(rawResult.c_str());
          // Unlike the page lambda, a missing field here falls back to the whole raw result, so a
          // failure shows what came back.
          auto str = [&](const char* key) {
            return rawOk && raw.IsObject() && raw.HasMember(key) && raw[key].IsString()
                       ? std::string(raw[key].GetString())
                       : rawResult;
          };
          // Built with the host's own reply functions, so the comparison is exact text.
          const std::string refused = replyEnvelope(CommandReply::error(std::string(kRefusedKey)));
          check(str("withoutKey") == refused, "message without the key refused", str("withoutKey"));
          check(str("notAString") == refused, "non-text message refused", str("notAString"));
          // The edit steps come last, and their done callback closes the window, which ends the
          // host's run.
          checkEditMenu(evaluate, activate, closeWindow);
        });
      });
    });
  };
  // Returns once the window has closed; the chain above closes it only after its final stage.
  startHostWithHooks(std::move(hooks));
  std::printf("smoke: %d failed\n", failures);
  return failures == 0 ? 0 : 1;
}

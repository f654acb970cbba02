#pragma once
// The window shell: application, window, web view, asset scheme and bridge.
// This header is free of GTK and WebKit types; only shell/*.cpp include them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "../commands.h"
#include "../host_config.h"

namespace veltori::host::shell {

// Observers for tests built from the same shell; the shipped program sets none.
struct TestHooks {
  // Runs `body` as an async JavaScript function in the page and hands back
  // its JSON-serialised result, or the error text.
  using Evaluate = std::function<void(std::string body, std::function<void(bool ok, std::string result)>)>;
  // Activates a window action of the menu ("copy", "paste", ...).
  using Activate = std::function<void(const std::string& action)>;
  // Called on the main thread once the entry page has finished loading;
  // `evaluateInBridge` runs in the bridge's own script world.
  std::function<void(Evaluate evaluate, Evaluate evaluateInBridge, Activate activate,
                     std::function<void()> closeWindow)>
      onPageLoaded;
};

class ShellBuilder {
 public:
  // Defaults, among them the per-run bridge key.
  ShellBuilder();
  ~ShellBuilder();
  ShellBuilder(ShellBuilder&&) noexcept;

  ShellBuilder& commandHandler(CommandHandler handler);
  ShellBuilder& testHooks(TestHooks hooks);
  // Bridge messages wait while `isOpen` says no; `whenOpen` runs its callback
  // (on any thread) once they may pass.
  ShellBuilder& commandGate(std::function<bool()> isOpen, std::function<void(std::function<void()>)> whenOpen);
  const std::string& bridgeKey() const;

  // Builds the application and its windows from `config`. On failure, the
  // shell's error text.
  std::optional<std::string> build(HostConfig config);
  // Runs the event loop until the last window closes. On failure, the error.
  std::optional<std::string> run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The bridge's two scripts: the page's half defines `window.__VELTORI__`
// (all the page sees); the keyed half runs in the script world kBridgeWorld,
// holds the key and the message handler, and answers the page's half over
// DOM events named after `channel`, a per-run secret.
std::string bridgeScript(std::string_view channel);
std::string bridgeWorldScript(std::string_view key, std::string_view channel);
inline constexpr const char* kBridgeGlobal = "__VELTORI__";
inline constexpr const char* kMessageHandlerName = "veltori";
inline constexpr const char* kBridgeWorld = "veltori-bridge";

}  // namespace veltori::host::shell

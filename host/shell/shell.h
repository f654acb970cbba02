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
  // Called on the main thread once the entry page has finished loading.
  std::function<void(Evaluate evaluate, Activate activate, std::function<void()> closeWindow)> onPageLoaded;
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

// The bridge global's source with the key baked in; the page sees only
// `window.__VELTORI__.invoke`.
std::string bridgeScript(std::string_view key);
inline constexpr const char* kBridgeGlobal = "__VELTORI__";
inline constexpr const char* kMessageHandlerName = "veltori";

}  // namespace veltori::host::shell

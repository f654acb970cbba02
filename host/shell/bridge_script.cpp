#include "shell.h"

namespace veltori::host::shell {

std::string bridgeScript(std::string_view key) {
  // Runs before any page script: it captures postMessage and JSON so that
  // later page code cannot intercept or forge what the bridge sends, and
  // keeps the key in a closure the page cannot read.
  std::string source = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[")JS";
  source += kMessageHandlerName;
  source += R"JS("];
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify, parse = JSON.parse;
  const key = ")JS";
  source += key;
  source += R"JS(";
  function invoke(command, args = {}, options) {
    let message;
    try {
      message = stringify({ key, command: String(command), args: args === undefined ? {} : args,
                            options: options === undefined ? null : options });
    } catch (e) {
      return Promise.reject(e instanceof Error ? e : new Error(String(e)));
    }
    return post(message).then((text) => {
      const reply = parse(text);
      if (reply.ok) return reply.value;
      throw new Error(reply.error);
    });
  }
  Object.defineProperty(window, ")JS";
  source += kBridgeGlobal;
  source += R"JS(", {
    value: Object.freeze({ invoke }), writable: false, enumerable: false, configurable: false });
})();
)JS";
  return source;
}

}  // namespace veltori::host::shell

#include "shell.h"

namespace veltori::host::shell {

std::string bridgeScript(std::string_view key) {
  // Runs before any page script and takes everything it uses then, calling
  // it directly afterwards, so later page code can neither forge nor read
  // what the bridge sends and receives:
  // - the key is spliced into the message as text and never passes through
  //   JSON.stringify (a page-defined Object.prototype.toJSON would see it);
  // - replies are taken with the original Promise.prototype.then, and the
  //   posted promise gets an own `constructor` of undefined so `then` builds
  //   its result with the built-in Promise, never a page-replaced species;
  // - the reply envelope is parsed here; the page only gets the value.
  std::string source = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[")JS";
  source += kMessageHandlerName;
  source += R"JS("];
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify, parse = JSON.parse;
  const apply = Reflect.apply, then = Promise.prototype.then, define = Object.defineProperty;
  const reject = Promise.reject.bind(Promise), freeze = Object.freeze;
  const Err = Error, Str = String;
  const key = ")JS";
  source += key;
  source += R"JS(";
  function json(value, fallback) {
    const text = stringify(value);
    return text === undefined ? fallback : text;
  }
  function invoke(command, args = {}, options) {
    let message;
    try {
      message = '{"key":"' + key + '","command":' + json(Str(command), '""') +
                ',"args":' + json(args === undefined ? {} : args, '{}') +
                ',"options":' + json(options === undefined ? null : options, 'null') + '}';
    } catch (e) {
      return reject(e instanceof Err ? e : new Err(Str(e)));
    }
    const sent = post(message);
    define(sent, 'constructor', { value: undefined });
    return apply(then, sent, [(text) => {
      const reply = parse(text);
      if (reply.ok) return reply.value;
      throw new Err(reply.error);
    }]);
  }
  define(window, ")JS";
  source += kBridgeGlobal;
  source += R"JS(", {
    value: freeze({ invoke, dictionary: true }), writable: false, enumerable: false, configurable: false });
})();
)JS";
  return source;
}

}  // namespace veltori::host::shell

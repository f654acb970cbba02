#include "shell.h"

namespace veltori::host::shell {

// The bridge is two scripts. The keyed half runs in its own script world:
// the key, the message handler and the raw replies live there, where page
// code can reach none of them (its prototypes are not the page's). The page
// half defines `window.__VELTORI__` and talks to the keyed half with DOM
// events whose names are a per-run secret; the events carry text only.

std::string bridgeWorldScript(std::string_view key, std::string_view channel) {
  std::string source = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[")JS";
  source += kMessageHandlerName;
  source += R"JS("];
  if (!handler) return;
  const key = ")JS";
  source += key;
  source += R"JS(", channel = ")JS";
  source += channel;
  source += R"JS(";
  const answer = (id, envelope) =>
    window.dispatchEvent(new CustomEvent(channel + ":reply", { detail: "[" + id + "," + envelope + "]" }));
  window.addEventListener(channel + ":call", (event) => {
    if (typeof event.detail !== "string") return;
    let id, message;
    try {
      const [n, command, args, options] = JSON.parse(event.detail);
      if (!Number.isSafeInteger(n)) return;
      id = n;
      message = JSON.stringify({ key, command, args, options });
    } catch {
      return;
    }
    handler.postMessage(message).then((reply) => answer(id, reply),
      (e) => answer(id, JSON.stringify({ ok: false, error: String(e && e.message || e) })));
  });
})();
)JS";
  return source;
}

std::string bridgeScript(std::string_view channel) {
  // Runs before any page script and takes everything it uses then, calling
  // it directly afterwards: later page code that replaces a prototype sees
  // neither the channel's name nor a reply envelope; it sees only what it
  // sends and the value it gets back.
  std::string source = R"JS((() => {
  const stringify = JSON.stringify, parse = JSON.parse, apply = Reflect.apply;
  const P = Promise, reject = Promise.reject.bind(Promise), freeze = Object.freeze, define = Object.defineProperty;
  const Err = Error, Str = String, Custom = CustomEvent, create = Object.create;
  const dispatch = EventTarget.prototype.dispatchEvent, listen = EventTarget.prototype.addEventListener;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, "detail").get;
  const channel = ")JS";
  source += channel;
  source += R"JS(";
  const pending = create(null);
  let last = 0;
  apply(listen, window, [channel + ":reply", (event) => {
    const text = apply(detailOf, event, []);
    if (typeof text !== "string") return;
    const answer = parse(text), id = answer[0], reply = answer[1];
    const waiting = pending[id];
    if (!waiting) return;
    delete pending[id];
    if (reply.ok) waiting[0](reply.value);
    else waiting[1](new Err(reply.error));
  }]);
  function invoke(command, args = {}, options) {
    const id = ++last;
    let request;
    try {
      request = stringify([id, Str(command), args === undefined ? {} : args, options === undefined ? null : options]);
    } catch (e) {
      return reject(e instanceof Err ? e : new Err(Str(e)));
    }
    return new P((resolve, fail) => {
      pending[id] = [resolve, fail];
      const init = create(null);
      init.detail = request;
      apply(dispatch, window, [new Custom(channel + ":call", init)]);
    });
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

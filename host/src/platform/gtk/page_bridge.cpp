/*
 * Holds both ends of the page bridge. One end is a script, installed as window.__QUENVAR_BRIDGE__,
 * that posts {cmd, args} messages and gets promises back. The other end is host code that turns
 * those messages into a PageCall and answers them. Byte arguments travel as Base64 under kBytesKey
 * and are decoded here into JSON binary values; all other values go through JSON text. The host
 * pushes events and focus changes to the page by evaluating the small scripts built at the end,
 * which call deliver and focus only when the bridge exists.
 */
#include "platform/gtk/page_bridge.h"

#include <cstring>
#include <memory>

#include "base/glib_ptr.h"

namespace quenvar::platform::gtk {

namespace {

// A second injection leaves the first bridge in place. invoke rejects arguments that postMessage
// cannot carry, and only top-level argument values are byte-encoded. unsendable's path holds just
// the current chain, so an object reached twice without a cycle is accepted. listen registers with
// the host once per event and unregisters when its last callback leaves, unless a newer set has
// replaced it. deliver and focus iterate over copies, so a callback may unlisten safely.
constexpr const char* kBridgeScript = R"JS((() => {
  if (window.__QUENVAR_BRIDGE__) return;
  const handler = window.webkit.messageHandlers.quenvar;
  const listeners = new Map();
  const focusListeners = new Set();
  // Script messages carry no typed arrays, and a JSON array of numbers would
  // make a 20 MB upload an 80 MB text: bytes travel as Base64 instead.
  const BYTES = '__quenvar_bytes__';
  const toBase64 = (bytes) => {
    if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  };
  const encodeArgs = (args) => {
    if (!args || typeof args !== 'object' || Array.isArray(args)) return args ?? {};
    const encoded = {};
    for (const [key, value] of Object.entries(args)) {
      if (value instanceof ArrayBuffer) encoded[key] = { [BYTES]: toBase64(new Uint8Array(value)) };
      else if (ArrayBuffer.isView(value))
        encoded[key] = {
          [BYTES]: toBase64(new Uint8Array(value.buffer, value.byteOffset, value.byteLength)),
        };
      else encoded[key] = value;
    }
    return encoded;
  };
  const reason = (error) => (error instanceof Error ? error.message : String(error));
  // What JSON has no form for. postMessage throws on some of it and silently
  // drops the message on the rest (a symbol), which would leave the call
  // without an answer forever: such calls are refused here, before posting.
  const MAX_DEPTH = 512;
  const unsendable = (value, path, depth) => {
    const type = typeof value;
    if (type === 'function' || type === 'symbol' || type === 'bigint') return `a ${type}`;
    if (value === null || type !== 'object') return null;
    if (value instanceof ArrayBuffer || ArrayBuffer.isView(value)) return null;
    if (depth >= MAX_DEPTH) return `more than ${MAX_DEPTH} levels of nesting`;
    if (path.has(value)) return 'a cycle';
    path.add(value);
    for (const item of Object.values(value)) {
      const why = unsendable(item, path, depth + 1);
      if (why) return why;
    }
    path.delete(value);
    return null;
  };
  const invoke = (cmd, args) => {
    let sent;
    try {
      const why = unsendable(args, new Set(), 0);
      if (why) throw new Error(`they hold ${why}`);
      sent = handler.postMessage({ cmd, args: encodeArgs(args) });
    } catch (error) {
      return Promise.reject(`Arguments of ${String(cmd)} cannot be sent: ${reason(error)}`);
    }
    return sent.catch((error) => {
      throw reason(error);
    });
  };
  const safely = (callback, value) => {
    try {
      callback(value);
    } catch (error) {
      console.error(error);
    }
  };
  const bridge = {
    invoke,
    async listen(event, callback) {
      let callbacks = listeners.get(event);
      if (!callbacks) {
        callbacks = new Set();
        listeners.set(event, callbacks);
        try {
          await invoke('event.listen', { event });
        } catch (error) {
          listeners.delete(event);
          throw error;
        }
      }
      callbacks.add(callback);
      return async () => {
        callbacks.delete(callback);
        if (callbacks.size === 0 && listeners.get(event) === callbacks) {
          listeners.delete(event);
          await invoke('event.unlisten', { event });
        }
      };
    },
    emit: (event, payload) => invoke('event.emit', { event, payload }),
    emitTo: (target, event, payload) => invoke('event.emit_to', { target, event, payload }),
    onFocusChanged(callback) {
      focusListeners.add(callback);
      return () => focusListeners.delete(callback);
    },
    deliver(event, payload) {
      for (const callback of [...(listeners.get(event) ?? [])]) safely(callback, { event, payload });
    },
    focus(focused) {
      for (const callback of [...focusListeners]) safely(callback, focused);
    },
  };
  Object.defineProperty(window, '__QUENVAR_BRIDGE__', { value: Object.freeze(bridge) });
})();)JS";

// The key under which the page script sends bytes as Base64.
constexpr const char* kBytesKey = "__quenvar_bytes__";

// undefined becomes JSON null. An object carrying kBytesKey becomes binary, and its other
// properties are ignored. Every other value is stringified by JavaScriptCore and parsed with
// exceptions off, so a parse failure also yields a discarded value.
Json to_json(JSCValue* value) {
  if (jsc_value_is_undefined(value) != 0) return Json();
  if (jsc_value_is_object(value) != 0 && jsc_value_object_has_property(value, kBytesKey) != 0) {
    GObjectPtr<JSCValue> encoded(jsc_value_object_get_property(value, kBytesKey));
    GCharPtr text(jsc_value_to_string(encoded.get()));
    gsize size = 0;
    std::unique_ptr<guchar, GFree> bytes(g_base64_decode(text.get(), &size));
    return Json::binary(std::vector<std::uint8_t>(bytes.get(), bytes.get() + size));
  }
  GCharPtr text(jsc_value_to_json(value, 0));
  if (!text) {
    // Too deep, or a value JSON has no form for: refused, not read as null.
    jsc_context_clear_exception(jsc_value_get_context(value));
    return Json(Json::value_t::discarded);
  }
  return Json::parse(text.get(), nullptr, false);
}

// Arguments that are not a plain object, such as a number, an array or missing args, are converted
// whole; missing args end up as null. A plain object is converted key by key, so each byte-encoded
// value becomes binary: args {name: 'a', data: {__quenvar_bytes__: ...}} gives a string name and a
// binary data.
Result<PageCall> read_call(JSCValue* message) {
  if (jsc_value_is_object(message) == 0) return fail("invalid bridge message");
  GObjectPtr<JSCValue> command(jsc_value_object_get_property(message, "cmd"));
  if (!command || jsc_value_is_string(command.get()) == 0) return fail("invalid bridge message");
  GCharPtr name(jsc_value_to_string(command.get()));
  PageCall call{name.get(), Json::object()};

  GObjectPtr<JSCValue> args(jsc_value_object_get_property(message, "args"));
  if (!args || jsc_value_is_object(args.get()) == 0 || jsc_value_is_array(args.get()) != 0) {
    call.args = args ? to_json(args.get()) : Json();
    if (call.args.is_discarded()) return fail("invalid arguments for command " + call.command);
    return call;
  }
  // Argument by argument, so that encoded bytes become binary values.
  std::unique_ptr<gchar*, decltype(&g_strfreev)> keys(
      jsc_value_object_enumerate_properties(args.get()), &g_strfreev);
  // The null check on key covers an enumeration that returns no list at all.
  for (gchar** key = keys.get(); key != nullptr && *key != nullptr; ++key) {
    GObjectPtr<JSCValue> value(jsc_value_object_get_property(args.get(), *key));
    Json converted = to_json(value.get());
    if (converted.is_discarded()) return fail(std::string("invalid value for key ") + *key);
    call.args[*key] = std::move(converted);
  }
  return call;
}

}  // namespace

const char* bridge_script() { return kBridgeScript; }

// Any std::exception thrown during conversion becomes an error result instead of leaving this
// function.
Result<PageCall> read_page_call(JSCValue* message) {
  try {
    return read_call(message);
  } catch (const std::exception& error) {
    return fail(std::string("invalid bridge message: ") + error.what());
  }
}

// error_handler_t::replace swaps invalid UTF-8 for a replacement character instead of throwing.
// This function consumes the reference taken in handle_message, so it must run exactly once per
// reply.
void answer_page_call(WebKitScriptMessageReply* reply, JSCContext* context,
                      const Result<Json>& result) {
  if (result) {
    std::string text = result->dump(-1, ' ', false, Json::error_handler_t::replace);
    GObjectPtr<JSCValue> value(jsc_value_new_from_json(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  } else {
    webkit_script_message_reply_return_error_message(reply, result.error().c_str());
  }
  webkit_script_message_reply_unref(reply);
}

// The event name and payload are both serialized as JSON, so quotes or script text in them remain
// data. The && makes the call a no-op on a page without the bridge.
std::string event_delivery_script(std::string_view event, const Json& payload) {
  auto dump = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  return "window.__QUENVAR_BRIDGE__ && window.__QUENVAR_BRIDGE__.deliver(" +
         dump(Json(std::string(event))) + ", " + dump(payload) + ");";
}

std::string focus_script(bool focused) {
  return std::string("window.__QUENVAR_BRIDGE__ && window.__QUENVAR_BRIDGE__.focus(") +
         (focused ? "true" : "false") + ");";
}

}  // namespace quenvar::platform::gtk

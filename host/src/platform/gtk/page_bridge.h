// The page side of the IPC bridge: the script injected into every page, and
// the conversion of messages and replies between JavaScriptCore and JSON.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace quenvar::platform::gtk {

// Name of the script message handler the bridge posts to.
inline constexpr const char* kBridgeHandler = "quenvar";

// Runs at document start in every top frame: defines
// window.__QUENVAR_BRIDGE__ with invoke, listen, emit, emitTo and
// onFocusChanged.
const char* bridge_script();

// A page call: {"cmd": text, "args": object}. An argument the page script
// sent as {"__quenvar_bytes__": Base64} (a typed array or ArrayBuffer) becomes
// a JSON binary value, so that file bytes do not travel as text.
struct PageCall {
  std::string command;
  Json args;
};
Result<PageCall> read_page_call(JSCValue* message);

// Answers a page call once: resolves its promise with the value or rejects it
// with an Error whose message is the error text. Takes the reply's reference.
void answer_page_call(WebKitScriptMessageReply* reply, JSCContext* context,
                      const Result<Json>& result);

// The script that hands an app-wide event to the page's listeners.
std::string event_delivery_script(std::string_view event, const Json& payload);
// The script that tells the page its window gained or lost the focus.
std::string focus_script(bool focused);

}  // namespace quenvar::platform::gtk

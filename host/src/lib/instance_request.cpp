/*
 * Encodes and decodes the one-line requests that a later start sends to the running instance.
 * Activate and toggle travel as bare words, and ask travels as "ask " followed by the question as
 * a JSON string. Decoding matches the words exactly and refuses every other line.
 */
#include "lib/instance_request.h"

#include "base/json.h"

namespace quenvar {

namespace {

constexpr std::string_view kActivateWord = "activate";
constexpr std::string_view kToggleWord = "toggle";
constexpr std::string_view kAskPrefix = "ask ";

}  // namespace

std::string encode_request(const InstanceRequest& request) {
  switch (request.kind) {
    case InstanceRequest::Kind::kToggle:
      return std::string(kToggleWord) + "\n";
    case InstanceRequest::Kind::kAsk:
      // A JSON string keeps the line one line whatever the text holds.
      return std::string(kAskPrefix) +
             Json(request.text).dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    case InstanceRequest::Kind::kActivate:
      break;
  }
  // kActivate breaks out of the switch to reach this line, so this return also covers any value
  // outside the enum.
  return std::string(kActivateWord) + "\n";
}

std::optional<InstanceRequest> decode_request(std::string_view line) {
  if (line == kActivateWord) return InstanceRequest{};
  if (line == kToggleWord) return InstanceRequest{.kind = InstanceRequest::Kind::kToggle};
  if (!line.starts_with(kAskPrefix)) return std::nullopt;
  // Parsing without exceptions yields a discarded value on bad JSON, which the string check below
  // refuses.
  Json text = Json::parse(line.substr(kAskPrefix.size()), nullptr, false);
  if (!text.is_string()) return std::nullopt;
  auto value = text.get<std::string>();
  // An empty question, or one longer than kMaxAskedTextBytes, is refused even when it is well
  // formed.
  if (value.empty() || value.size() > kMaxAskedTextBytes) return std::nullopt;
  return InstanceRequest{.kind = InstanceRequest::Kind::kAsk, .text = std::move(value)};
}

}  // namespace quenvar

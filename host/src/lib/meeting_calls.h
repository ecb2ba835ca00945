// Telling from the sound server's streams that a call is on: an application
// that records an input and plays to an output at the same time, for long
// enough that it is not a notification sound or a voice message. Nothing here
// records anything; the page only suggests listening.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quenvar {

// Whether the process with this id is this app or one of its children (the
// webview's processes record the meeting and the microphone).
using IsOwnProcess = std::function<bool(int pid)>;
bool is_own_process(int pid);

// The applications, by name, that have both a running (uncorked) stream in
// `source_outputs` and one in `sink_inputs`, the JSON of `pactl -f json list
// source-outputs` and `... sink-inputs`; sorted, each once. The sound
// server's own streams (a module's, as the remapped monitor's) and this
// app's are left out. Fails on a listing that is not such JSON.
Result<std::vector<std::string>> calling_applications(std::string_view source_outputs,
                                                      std::string_view sink_inputs,
                                                      const IsOwnProcess& own);

// A call counts from this long after its application began both recording
// and playing.
inline constexpr std::chrono::seconds kCallMinimum{10};

// When each application was first seen calling, while it goes on calling.
class CallClock {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  // The applications calling now; any other one's call has ended.
  void seen(const std::vector<std::string>& calling, Instant now);
  // Those calling for at least kCallMinimum at `now`, sorted.
  std::vector<std::string> calls(Instant now) const;

 private:
  std::map<std::string, Instant> since_;
};

}  // namespace quenvar

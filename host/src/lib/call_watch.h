// Follows the sound server for calls (meeting_calls.h) once the overlay asks,
// and answers the page's `list_meeting_calls`: the applications in a call for
// at least kCallMinimum. The page polls it; the watch lists the streams only
// when `pactl subscribe` reports that one started, stopped or changed.
//
// Thread-safety: every method may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "lib/meeting_calls.h"
#include "lib/sound_server_watch.h"
#include "registry/registry.h"

namespace quenvar {

// The applications calling now, from the running sound server (two pactl calls).
Result<std::vector<std::string>> list_calling_applications();

class CallWatch {
 public:
  static constexpr std::chrono::seconds kRetry{10};

  using ListCalling = std::function<Result<std::vector<std::string>>()>;
  using Clock = std::function<CallClock::Instant()>;

  explicit CallWatch(ListCalling list = list_calling_applications,
                     WatchSoundServer watch = watch_stream_changes,
                     Clock now = std::chrono::steady_clock::now);
  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;
  ~CallWatch();

  // Starts following the sound server at the first call (again kRetry after
  // it stopped answering); answers the applications in a call for at least
  // kCallMinimum, sorted.
  std::vector<std::string> calls();

  // Lists the streams again. Called by the watch.
  void refresh();

  // The real watch over the events of streams.
  static std::unique_ptr<SoundServerWatch> watch_stream_changes(std::function<void()> changed);

 private:
  ListCalling list_;
  WatchSoundServer watch_sound_server_;
  Clock now_;
  std::mutex mutex_;
  CallClock clock_;
  bool failing_ = false;
  // When the sound server was last asked by calls(): one that did not
  // answer is asked again after kRetry.
  bool tried_ = false;
  CallClock::Instant tried_at_{};
  // Destroyed with mutex_ released: its thread calls back into this object.
  std::unique_ptr<SoundServerWatch> watch_;
};

// list_meeting_calls: {calls: [{application}]}; granted to the overlay only,
// since it tells which other applications use the sound server.
std::vector<Command> meeting_call_commands(
    const std::shared_ptr<CallWatch>& watch = std::make_shared<CallWatch>());

}  // namespace quenvar

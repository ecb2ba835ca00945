#include "lib/call_watch.h"

#include <utility>

#include "base/json.h"
#include "base/log.h"
#include "lib/meeting_sources.h"

namespace quenvar {

Result<std::vector<std::string>> list_calling_applications() {
  auto recording = run_pactl({"-f", "json", "list", "source-outputs"});
  if (!recording) return fail(recording.error());
  auto playing = run_pactl({"-f", "json", "list", "sink-inputs"});
  if (!playing) return fail(playing.error());
  return calling_applications(*recording, *playing, is_own_process);
}

CallWatch::CallWatch(ListCalling list, WatchSoundServer watch, Clock now)
    : list_(std::move(list)), watch_sound_server_(std::move(watch)), now_(std::move(now)) {}

CallWatch::~CallWatch() {
  std::unique_ptr<SoundServerWatch> watch;
  {
    std::scoped_lock lock(mutex_);
    watch = std::move(watch_);
  }
}

std::unique_ptr<SoundServerWatch> CallWatch::watch_stream_changes(std::function<void()> changed) {
  return watch_sound_server_lines(changes_streams, std::move(changed));
}

void CallWatch::refresh() {
  // Listed without the lock: pactl may take a moment, and calls() must not wait for it.
  auto calling = list_();
  std::scoped_lock lock(mutex_);
  if (!calling) {
    // Logged once per failure streak, so a missing pactl does not fill the log.
    if (!failing_) log_error("[meeting] Cannot tell whether a call is on: " + calling.error());
    failing_ = true;
    clock_.seen({}, now_());
    return;
  }
  failing_ = false;
  clock_.seen(*calling, now_());
}

std::vector<std::string> CallWatch::calls() {
  std::unique_ptr<SoundServerWatch> stale;
  bool start = false;
  {
    std::scoped_lock lock(mutex_);
    // Without a sound server to ask, the subscription would be started again
    // every second (and say so in the log): it waits for the next try instead.
    if (failing_ && watch_) stale = std::move(watch_);
    const CallClock::Instant now = now_();
    start = !watch_ && watch_sound_server_ && (!tried_ || now - tried_at_ >= kRetry);
    if (start) {
      tried_ = true;
      tried_at_ = now;
    }
  }
  // Outside the lock: its thread may be waiting for it in refresh().
  stale.reset();
  if (start) {
    refresh();
    bool answered = false;
    {
      std::scoped_lock lock(mutex_);
      answered = !failing_;
    }
    if (answered) {
      auto watch = watch_sound_server_([this] { refresh(); });
      std::scoped_lock lock(mutex_);
      if (!watch_) watch_ = std::move(watch);
    }
  }
  std::scoped_lock lock(mutex_);
  return clock_.calls(now_());
}

std::vector<Command> meeting_call_commands(const std::shared_ptr<CallWatch>& watch) {
  return {
      {.name = "list_meeting_calls",
       .mode = RunMode::kTask,
       .body = [watch](const Args&, CommandContext&) -> Result<Json> {
         Json calls = Json::array();
         for (const std::string& name : watch->calls()) calls.push_back({{"application", name}});
         return Json{{"calls", calls}};
       },
       .needs_grant = true},
  };
}

}  // namespace quenvar

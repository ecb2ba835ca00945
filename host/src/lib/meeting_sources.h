// The sources this process adds to the sound server for the meeting
// transcript: a remapped monitor of the default output, under a label the
// page finds it by. While one is open it follows the default output: when the
// user switches outputs, or unplugs the one in use, the source is made again
// over the new default and the page is told to record from it; when there is
// no output left to record, the page is told why.
//
// Every exit path of the app closes the sources (the overlay's close, the
// signals that end it, the end of the event loop); a source left by a process
// that died anyway is removed at the next open.
//
// Thread-safety: every method may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "lib/sound_server_watch.h"

namespace quenvar {

// The label the page finds the source by: it reads as a monitor.
inline constexpr std::string_view kMeetingSourceLabel = "Monitor of the sound output (Quenvar)";

// The `pactl load-module` arguments that remap `sink`'s monitor into a source
// named `source_name`; nullopt for a sink name that could break out of the
// module's argument syntax (PulseAudio's own names never do).
std::optional<std::vector<std::string>> remap_source_command(std::string_view sink,
                                                             std::string_view source_name);

// The ids of the modules in `pactl list short modules` output that added a
// meeting source for a process other than `own_pid` (one that quit while
// listening leaves its source behind), with that process's id.
std::vector<std::pair<std::string, int>> leftover_meeting_modules(std::string_view listing,
                                                                  int own_pid);

// Whether that listing holds the module with this id.
bool lists_module(std::string_view listing, std::string_view module_id);

// Runs pactl with these arguments and answers its trimmed output.
using Pactl = std::function<Result<std::string>(std::vector<std::string> args)>;
Result<std::string> run_pactl(std::vector<std::string> args);

struct MeetingSourceListener {
  // The source now records another output; the page records from `label`.
  std::function<void(const std::string& label)> moved;
  // The source is gone and could not be made again.
  std::function<void(const std::string& why)> lost;
};

class MeetingSources {
 public:
  explicit MeetingSources(Pactl pactl = run_pactl, WatchSoundServer watch = watch_sound_server);
  MeetingSources(const MeetingSources&) = delete;
  MeetingSources& operator=(const MeetingSources&) = delete;
  // Closes what is still open; a failure is logged.
  ~MeetingSources();

  // Adds the source over the default output, unless one is open, and answers
  // its label. The listener replaces any earlier one.
  Result<std::string> open(MeetingSourceListener listener);
  // Removes the source this process added, and only that; the error says
  // what could not be removed.
  Result<> close();

  // The sound server changed: makes the source again when the default output
  // moved or the source went away. Called by the watch.
  void follow_default_output();

 private:
  struct Loaded {
    std::string module_id;
    std::string sink;
  };

  // With mutex_ held.
  Result<Loaded> load_for_default_output();
  bool module_present(const std::string& module_id);

  Pactl pactl_;
  WatchSoundServer watch_sound_server_;
  std::mutex mutex_;
  std::optional<Loaded> loaded_;
  MeetingSourceListener listener_;
  // Destroyed with mutex_ released: its thread calls back into this object.
  std::unique_ptr<SoundServerWatch> watch_;
};

}  // namespace quenvar

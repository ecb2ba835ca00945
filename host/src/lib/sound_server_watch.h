// Watching the sound server for the changes that move the meeting's source:
// the default output switching (a server change) and outputs or modules going
// away (a device unplugged). `pactl subscribe` reports them as lines; the
// watch runs it on its own thread for as long as the watch lives.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace quenvar {

// Whether one line of `pactl subscribe` output can mean that the default
// output changed or that the meeting's source went with a device.
bool moves_meeting_source(std::string_view event_line);

// Whether one such line reports a stream that starts, stops or changes (is
// corked or uncorked): what can begin or end a call.
bool changes_streams(std::string_view event_line);

// Calls `changed` on the watch's thread after each such event, and once more
// whenever the subscription had to be started again (events may have been
// missed meanwhile). Stops, and joins its thread, when destroyed; `changed`
// is not called after that.
class SoundServerWatch {
 public:
  virtual ~SoundServerWatch() = default;
};

using WatchSoundServer =
    std::function<std::unique_ptr<SoundServerWatch>(std::function<void()> changed)>;

// The real watch, over `pactl subscribe`, for the lines that can move the
// meeting's source.
std::unique_ptr<SoundServerWatch> watch_sound_server(std::function<void()> changed);

// The same watch for the lines `wanted` picks.
std::unique_ptr<SoundServerWatch> watch_sound_server_lines(
    std::function<bool(std::string_view)> wanted, std::function<void()> changed);

}  // namespace quenvar

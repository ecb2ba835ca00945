/*
 * Manages a remapped monitor source on the sound server through pactl, along with text helpers
 * that build its module arguments and parse pactl's module listing. MeetingSources keeps the
 * loaded module id and its sink under one mutex. open removes modules left by dead processes,
 * loads a source over the default sink and starts a watch whose callback runs
 * follow_default_output. That callback reloads the source when the default sink or the module
 * changed, then tells the listener. close stops the watch first and then unloads the module. pactl
 * is reached through an injected function.
 */
#include "lib/meeting_sources.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <utility>

#include "base/log.h"
#include "lib/sidecar/child_process.h"

namespace quenvar {

namespace {

// Strips spaces, tabs and line ends at both ends, so pactl's trailing newline never reaches a
// module id or sink name.
std::string trimmed(std::string text) {
  auto space = [](unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (!text.empty() && space(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && space(static_cast<unsigned char>(text[start]))) start++;
  return text.substr(start);
}

// Allows only letters, digits and . _ - : +, so a name cannot bring quotes, spaces or "=" into a
// module argument.
bool is_plain_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == ':' || c == '+';
  });
}

// Each process names its source after its id, so that a source left by one
// that is gone can be told from a running one's.
constexpr std::string_view kSourceName = "quenvar_meeting_audio_";
// Searched for inside a module's arguments in the listing; the owning pid follows it directly.
constexpr std::string_view kSourcePrefix = "source_name=quenvar_meeting_audio_";

}  // namespace

Result<std::string> run_pactl(std::vector<std::string> args) {
  args.insert(args.begin(), "pactl");
  // The first argv element is the program run, so "pactl" is put before the caller's arguments.
  auto out = run_and_read(SpawnOptions{.argv = std::move(args)});
  if (!out) return fail("Failed to reach the sound server (pactl): " + out.error());
  return trimmed(std::move(*out));
}

std::optional<std::vector<std::string>> remap_source_command(std::string_view sink,
                                                             std::string_view source_name) {
  if (!is_plain_name(sink) || !is_plain_name(source_name)) return std::nullopt;
  return std::vector<std::string>{
      "load-module",
      "module-remap-source",
      "master=" + std::string(sink) + ".monitor",
      "source_name=" + std::string(source_name),
      // The proplist is one quoted module argument holding a quoted value.
      "source_properties=\"device.description='" + std::string(kMeetingSourceLabel) + "'\"",
  };
}

// Each line is cut at its first tab for the module id, and the pid is parsed from the digits right
// after the prefix; "12\t...<prefix>345 ..." gives ("12", 345). Lines with no digits there, a pid
// of 0 or less, or own_pid are skipped.
std::vector<std::pair<std::string, int>> leftover_meeting_modules(std::string_view listing,
                                                                  int own_pid) {
  std::vector<std::pair<std::string, int>> found;
  while (!listing.empty()) {
    std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    // The last line may lack a newline; npos then empties the rest so the loop ends.
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    std::size_t at = line.find(kSourcePrefix);
    std::size_t tab = line.find('\t');
    if (at == std::string_view::npos || tab == std::string_view::npos) continue;
    std::string_view digits = line.substr(at + kSourcePrefix.size());
    int pid = 0;
    auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // from_chars stops at the first non-digit, so text after the pid does not matter; a value too
    // large for int is an error and the line is skipped.
    if (error != std::errc() || rest == digits.data() || pid == own_pid || pid <= 0) continue;
    found.emplace_back(std::string(line.substr(0, tab)), pid);
  }
  return found;
}

// The id must be followed by a tab, so "1" does not match the line for module "12".
bool lists_module(std::string_view listing, std::string_view module_id) {
  while (!listing.empty()) {
    std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    if (line.starts_with(module_id) && line.substr(module_id.size()).starts_with('\t')) return true;
  }
  return false;
}

MeetingSources::MeetingSources(Pactl pactl, WatchSoundServer watch)
    : pactl_(std::move(pactl)), watch_sound_server_(std::move(watch)) {}

MeetingSources::~MeetingSources() {
  if (auto closed = close(); !closed) log_error("[meeting] " + closed.error());
}

bool MeetingSources::module_present(const std::string& module_id) {
  auto listing = pactl_({"list", "short", "modules"});
  // Unknown counts as present: the caller then tries to remove it and says so.
  return !listing || lists_module(*listing, module_id);
}

Result<MeetingSources::Loaded> MeetingSources::load_for_default_output() {
  auto sink = pactl_({"get-default-sink"});
  if (!sink) return fail(sink.error());
  // With no output at all, pactl names a placeholder instead.
  if (sink->empty() || sink->starts_with('@')) return fail("there is no sound output to record");
  std::string source_name = std::string(kSourceName) + std::to_string(getpid());
  auto command = remap_source_command(*sink, source_name);
  if (!command) return fail("Cannot record the default sound output: its name is unusual");
  auto id = pactl_(std::move(*command));
  if (!id) return fail(id.error());
  log_info("[meeting] Recording the monitor of " + *sink);
  // The module id is pactl's trimmed output from load-module.
  return Loaded{.module_id = *id, .sink = *sink};
}

Result<std::string> MeetingSources::open(MeetingSourceListener listener) {
  std::scoped_lock lock(mutex_);
  listener_ = std::move(listener);
  // Only an open with nothing loaded adds a module; later opens just swap the listener and answer
  // the same label.
  if (!loaded_) {
    // Sources left by processes that are gone; a running one keeps its own.
    if (auto listing = pactl_({"list", "short", "modules"})) {
      for (const auto& [id, pid] : leftover_meeting_modules(*listing, getpid())) {
        // Signal 0 only probes the pid: a live process, or any error other than ESRCH such as a
        // permission failure, keeps its module.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (auto done = pactl_({"unload-module", id}); !done)
          log_error("[meeting] " + done.error());
      }
    }
    auto loaded = load_for_default_output();
    if (!loaded) return fail(loaded.error());
    loaded_ = std::move(*loaded);
  }
  // The watch is started once and kept across opens until close; with an empty watch_sound_server
  // no watch runs.
  if (!watch_ && watch_sound_server_) {
    watch_ = watch_sound_server_([this] { follow_default_output(); });
  }
  return std::string(kMeetingSourceLabel);
}

Result<> MeetingSources::close() {
  // The watch is taken out under the lock but destroyed after releasing it, since its callback
  // locks mutex_ and waiting on that callback while holding the lock would never end.
  std::unique_ptr<SoundServerWatch> watch;
  {
    std::scoped_lock lock(mutex_);
    watch = std::move(watch_);
  }
  watch.reset();
  std::scoped_lock lock(mutex_);
  // The listener is cleared even when nothing is loaded, so no later callback reaches the page.
  listener_ = {};
  if (!loaded_) return {};
  auto unloaded = pactl_({"unload-module", loaded_->module_id});
  // The sound server drops the source by itself when its output goes.
  if (!unloaded && module_present(loaded_->module_id)) {
    // A failed unload counts only while the module is still listed or the listing itself failed.
    return fail("Could not remove the meeting's sound source (module " + loaded_->module_id +
                "): " + unloaded.error());
  }
  log_info("[meeting] Stopped recording the monitor of " + loaded_->sink);
  loaded_.reset();
  return {};
}

void MeetingSources::follow_default_output() {
  std::scoped_lock lock(mutex_);
  // Nothing to follow once closed or after a reload has failed.
  if (!loaded_) return;
  auto sink = pactl_({"get-default-sink"});
  bool present = module_present(loaded_->module_id);
  // Same sink with its module still present means nothing changed; a failed get-default-sink also
  // forces a reload.
  if (present && sink && *sink == loaded_->sink) return;
  if (present) {
    if (auto done = pactl_({"unload-module", loaded_->module_id}); !done) {
      log_error("[meeting] " + done.error());
    }
  }
  log_info("[meeting] The sound output " + loaded_->sink + " is no longer the default");
  // Cleared before reloading, so after a failed reload close has nothing to unload and later
  // callbacks return early.
  loaded_.reset();
  auto reloaded = load_for_default_output();
  if (!reloaded) {
    log_error("[meeting] Cannot follow the default output: " + reloaded.error());
    if (listener_.lost) {
      listener_.lost(
          "Listening stopped: the sound output changed and the new one cannot be "
          "recorded (" +
          reloaded.error() + ").");
    }
    return;
  }
  loaded_ = std::move(*reloaded);
  // The new source keeps the same label, so the page is told to record from that label again.
  if (listener_.moved) listener_.moved(std::string(kMeetingSourceLabel));
}

}  // namespace quenvar

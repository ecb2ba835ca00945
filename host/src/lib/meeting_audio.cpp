#include "lib/meeting_audio.h"

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "lib/sidecar/child_process.h"

namespace quenvar {

namespace {

std::string trimmed(std::string text) {
  auto space = [](unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
  while (!text.empty() && space(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && space(static_cast<unsigned char>(text[start]))) start++;
  return text.substr(start);
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == ':' || c == '+';
  });
}

Result<std::string> pactl(std::vector<std::string> args) {
  args.insert(args.begin(), "pactl");
  auto out = run_and_read(SpawnOptions{.argv = std::move(args)});
  if (!out) return fail("Failed to reach the sound server (pactl): " + out.error());
  return trimmed(std::move(*out));
}

// The modules this process loaded, shared by the two commands. Task
// commands may run at the same time, hence the lock.
struct LoadedModules {
  std::mutex mutex;
  std::vector<std::string> ids;
};

// Each process names its source after its id, so that a source left by one
// that is gone can be told from a running one's.
constexpr std::string_view kSourceName = "quenvar_meeting_audio_";
constexpr std::string_view kSourcePrefix = "source_name=quenvar_meeting_audio_";

// Sources left by processes that are gone; a running one keeps its own.
void remove_leftovers() {
  auto listing = pactl({"list", "short", "modules"});
  if (!listing) return;
  for (const auto& [id, pid] : leftover_meeting_modules(*listing, getpid())) {
    if (kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (auto done = pactl({"unload-module", id}); !done) log_error("[meeting] " + done.error());
  }
}

Result<Json> open_source(LoadedModules& loaded) {
  std::scoped_lock lock(loaded.mutex);
  if (!loaded.ids.empty()) return Json{{"label", kMeetingSourceLabel}};
  remove_leftovers();
  auto sink = pactl({"get-default-sink"});
  if (!sink) return fail(sink.error());
  std::string source_name = std::string(kSourceName) + std::to_string(getpid());
  auto command = remap_source_command(*sink, source_name);
  if (!command) return fail("Cannot record the default sound output: its name is unusual");
  auto id = pactl(std::move(*command));
  if (!id) return fail(id.error());
  loaded.ids.push_back(*id);
  log_info("[meeting] Recording the monitor of " + *sink);
  return Json{{"label", kMeetingSourceLabel}};
}

Result<Json> close_sources(LoadedModules& loaded) {
  std::scoped_lock lock(loaded.mutex);
  for (const std::string& id : loaded.ids) {
    if (auto done = pactl({"unload-module", id}); !done) log_error("[meeting] " + done.error());
  }
  loaded.ids.clear();
  return Json(nullptr);
}

}  // namespace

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

std::vector<std::pair<std::string, int>> leftover_meeting_modules(std::string_view listing,
                                                                  int own_pid) {
  std::vector<std::pair<std::string, int>> found;
  while (!listing.empty()) {
    std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    std::size_t at = line.find(kSourcePrefix);
    std::size_t tab = line.find('\t');
    if (at == std::string_view::npos || tab == std::string_view::npos) continue;
    std::string_view digits = line.substr(at + kSourcePrefix.size());
    int pid = 0;
    auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || rest == digits.data() || pid == own_pid || pid <= 0) continue;
    found.emplace_back(std::string(line.substr(0, tab)), pid);
  }
  return found;
}

std::vector<Command> meeting_audio_commands() {
  auto loaded = std::make_shared<LoadedModules>();
  return {
      {.name = "open_meeting_audio",
       .mode = RunMode::kTask,
       .body = [loaded](const Args&, CommandContext&) { return open_source(*loaded); },
       .needs_grant = true},
      {.name = "close_meeting_audio",
       .mode = RunMode::kTask,
       .body = [loaded](const Args&, CommandContext&) { return close_sources(*loaded); },
       .needs_grant = true},
  };
}

}  // namespace quenvar

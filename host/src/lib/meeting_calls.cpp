/*
 * Decides which applications are in a call from two PulseAudio JSON stream listings, and times how
 * long each has been calling. Each listing is reduced to the set of application names that have an
 * uncorked, client-owned stream not belonging to this app. The intersection of the recording set
 * and the playing set is the calling list. is_own_process walks parent ids through /proc to tell
 * this process and its descendants apart. CallClock keeps a first-seen time for each calling
 * application, rebuilt on every seen call, and calls reports those past kCallMinimum.
 */
#include "lib/meeting_calls.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

#include "base/json.h"

namespace quenvar {

namespace {

// The parent's id from /proc/<pid>/stat, or 0. The command name in it may
// hold spaces and parentheses: the fields that follow come after the last ')'.
int parent_of(int pid) {
  // A missing file leaves the text empty, so no ')' is found and the result is 0.
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << file.rdbuf();
  std::string stat = text.str();
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  int parent = 0;
  // After ')' come the state letter and then the parent id, so " S 1234 ..." gives 1234; a failed
  // read leaves parent at 0.
  rest >> state >> parent;
  return parent;
}

int pid_of(const Json& properties) {
  auto found = properties.find("application.process.id");
  if (found == properties.end() || !found->is_string()) return 0;
  const auto& digits = found->get_ref<const std::string&>();
  int pid = 0;
  // The whole string must be the digits of an int: "12a" or an overflow gives 0, which callers
  // treat as no pid.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  return error == std::errc() && end == digits.data() + digits.size() ? pid : 0;
}

std::string string_property(const Json& properties, const char* name) {
  auto found = properties.find(name);
  return found != properties.end() && found->is_string() ? found->get<std::string>() : "";
}

// The applications with a running stream of a client in one listing.
Result<std::set<std::string>> running_applications(std::string_view listing,
                                                   const IsOwnProcess& own) {
  // Bad text parses to a discarded value, which is not an array, so a listing like "Connection
  // failure" fails here.
  Json streams = Json::parse(listing, nullptr, /*allow_exceptions=*/false);
  if (!streams.is_array()) return fail("the sound server's stream list is not readable");
  std::set<std::string> names;
  for (const Json& stream : streams) {
    if (!stream.is_object()) continue;
    // A module's own stream (the remapped monitor's) has no client.
    auto client = stream.find("client");
    if (client == stream.end() || client->is_null()) continue;
    auto corked = stream.find("corked");
    // Only an explicit true skips the stream; a missing or non-boolean corked counts as running.
    if (corked != stream.end() && corked->is_boolean() && corked->get<bool>()) continue;
    auto properties = stream.find("properties");
    if (properties == stream.end() || !properties->is_object()) continue;
    int pid = pid_of(*properties);
    // A stream without a readable pid is kept, because own is only asked about positive ids.
    if (pid > 0 && own(pid)) continue;
    std::string name = string_property(*properties, "application.name");
    // Falls back to the binary name; a stream with neither name is dropped.
    if (name.empty()) name = string_property(*properties, "application.process.binary");
    if (!name.empty()) names.insert(std::move(name));
  }
  return names;
}

}  // namespace

bool is_own_process(int pid) {
  const int self = static_cast<int>(::getpid());
  // Bounded: a chain of parents is short, and a race with exiting processes
  // must not loop.
  for (int step = 0; step < 64 && pid > 1; ++step) {
    if (pid == self) return true;
    pid = parent_of(pid);
  }
  return false;
}

Result<std::vector<std::string>> calling_applications(std::string_view source_outputs,
                                                      std::string_view sink_inputs,
                                                      const IsOwnProcess& own) {
  auto recording = running_applications(source_outputs, own);
  if (!recording) return fail(recording.error());
  auto playing = running_applications(sink_inputs, own);
  if (!playing) return fail(playing.error());
  std::vector<std::string> both;
  // Both sets are sorted and unique, as set_intersection needs, so the result is sorted with each
  // name once.
  std::ranges::set_intersection(*recording, *playing, std::back_inserter(both));
  return both;
}

void CallClock::seen(const std::vector<std::string>& calling, Instant now) {
  // Building a fresh map drops every application not in `calling`, so one that stops and starts
  // again gets a new start time.
  std::map<std::string, Instant> next;
  for (const std::string& name : calling) {
    auto known = since_.find(name);
    next.emplace(name, known == since_.end() ? now : known->second);
  }
  since_ = std::move(next);
}

std::vector<std::string> CallClock::calls(Instant now) const {
  std::vector<std::string> long_enough;
  for (const auto& [name, since] : since_) {
    // Inclusive: with kCallMinimum at 10 s, a call first seen at t is reported from t+10 s.
    if (now - since >= kCallMinimum) long_enough.push_back(name);
  }
  return long_enough;
}

}  // namespace quenvar

// A sound server in memory that answers the pactl calls MeetingSources
// makes, and a watch the test fires by hand.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/meeting_sources.h"

namespace quenvar {

struct FakeSoundServer {
  std::string default_sink = "speaker";
  std::map<int, std::string> modules;  // id -> arguments
  int next_id = 20;
  bool refuse_unload = false;
  std::vector<std::string> calls;

  Pactl pactl() {
    return [this](std::vector<std::string> args) -> Result<std::string> {
      std::string call;
      for (const auto& arg : args) call += (call.empty() ? "" : " ") + arg;
      calls.push_back(call);
      if (args[0] == "get-default-sink") return default_sink;
      if (args[0] == "list") {
        std::string listing;
        for (const auto& [id, module_args] : modules) {
          listing += std::to_string(id) + "\tmodule-remap-source\t" + module_args + "\t\n";
        }
        return listing;
      }
      if (args[0] == "load-module") {
        modules[next_id] = args[2] + " " + args[3];
        return std::to_string(next_id++);
      }
      if (args[0] == "unload-module") {
        if (refuse_unload) return fail("Failure: Access denied");
        if (modules.erase(std::stoi(args[1])) == 0) return fail("Failure: No such entity");
        return std::string();
      }
      return fail("unexpected call: " + call);
    };
  }

  // The remapped monitor of each loaded module, as "speaker.monitor".
  std::vector<std::string> remapped() const {
    std::vector<std::string> masters;
    for (const auto& [id, module_args] : modules) {
      masters.push_back(module_args.substr(7, module_args.find(' ') - 7));
    }
    return masters;
  }
};

// Keeps the callback so that a test can play an event; counts live watches.
struct ManualWatch {
  std::function<void()> changed;
  int live = 0;

  WatchSoundServer factory() {
    return [this](std::function<void()> callback) -> std::unique_ptr<SoundServerWatch> {
      changed = std::move(callback);
      return std::make_unique<Handle>(*this);
    };
  }

 private:
  struct Handle : SoundServerWatch {
    explicit Handle(ManualWatch& owner) : owner(owner) { ++owner.live; }
    ~Handle() override { --owner.live; }
    ManualWatch& owner;
  };
};

}  // namespace quenvar

/*
 * Keeps a listener count per (window label, event) pair. listen adds one, and unlisten takes one
 * away and erases the pair when it reaches zero. forget_window drops all of a window's pairs. The
 * queries only check which pairs exist.
 */
#include "platform/event_hub.h"

namespace quenvar::platform {

void EventHub::listen(const std::string& label, const std::string& event) {
  ++counts_[{label, event}];
}

void EventHub::unlisten(const std::string& label, const std::string& event) {
  auto it = counts_.find({label, event});
  // An unknown pair is ignored, so an extra unlisten cannot drive a count negative.
  if (it != counts_.end() && --it->second <= 0) counts_.erase(it);
}

void EventHub::forget_window(std::string_view label) {
  std::erase_if(counts_, [&](const auto& entry) { return entry.first.first == label; });
}

bool EventHub::listens(std::string_view label, std::string_view event) const {
  return counts_.contains({std::string(label), std::string(event)});
}

std::vector<std::string> EventHub::listeners(std::string_view event) const {
  std::vector<std::string> labels;
  for (const auto& [key, count] : counts_) {
    if (key.second == event) labels.push_back(key.first);
  }
  return labels;
}

}  // namespace quenvar::platform

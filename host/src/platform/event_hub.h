// Which window pages listen for which app-wide events.
//
// Only touched on the UI thread (event commands are immediate).
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar::platform {

class EventHub {
 public:
  // Counts listeners, so that two listeners in one page need two unlistens.
  void listen(const std::string& label, const std::string& event);
  void unlisten(const std::string& label, const std::string& event);
  void forget_window(std::string_view label);
  bool listens(std::string_view label, std::string_view event) const;
  // Labels of the windows that listen for the event, in label order.
  std::vector<std::string> listeners(std::string_view event) const;

 private:
  std::map<std::pair<std::string, std::string>, int> counts_;
};

}  // namespace quenvar::platform

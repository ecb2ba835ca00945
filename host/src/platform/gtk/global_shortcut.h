// A key combination grabbed on the whole X11 desktop (keybinder), released
// when its owner goes. Create and destroy on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

namespace quenvar::platform::gtk {

class GlobalShortcut {
 public:
  // Fails when the combination is not valid or another program holds it.
  static Result<std::unique_ptr<GlobalShortcut>> bind(const std::string& accelerator,
                                                      std::function<void()> pressed);
  GlobalShortcut(const GlobalShortcut&) = delete;
  GlobalShortcut& operator=(const GlobalShortcut&) = delete;
  ~GlobalShortcut();

 private:
  GlobalShortcut(std::string accelerator, std::function<void()> pressed)
      : accelerator_(std::move(accelerator)), pressed_(std::move(pressed)) {}
  static void on_key(const char* keystring, void* self);

  std::string accelerator_;
  std::function<void()> pressed_;
};

}  // namespace quenvar::platform::gtk

// Moving work onto the UI thread (the thread that runs the default main
// context). Window operations requested from worker threads all pass here.
#pragma once

#include <glib.h>

#include <functional>
#include <future>
#include <type_traits>

namespace quenvar::platform::gtk {

// Runs `work`, logging instead of letting an exception out: for the bodies of
// GLib callbacks, which C code calls and no exception may cross.
void run_noexcept(const char* where, const std::function<void()>& work) noexcept;

// Runs `work` on the UI thread later; callable from any thread.
void post_to_ui_thread(std::function<void()> work);

bool on_ui_thread();

// Runs `work` on the UI thread and waits for its result. On the UI thread it
// runs at once. Never call it while holding a lock the UI thread may need.
template <typename F>
auto run_on_ui_thread(F&& work) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_ui_thread()) return work();
  std::promise<R> promise;
  auto future = promise.get_future();
  post_to_ui_thread([&] {
    if constexpr (std::is_void_v<R>) {
      work();
      promise.set_value();
    } else {
      promise.set_value(work());
    }
  });
  return future.get();
}

}  // namespace quenvar::platform::gtk

/*
 * post_to_ui_thread moves the work to the heap and attaches a one-shot idle source to the default
 * main context. When that context runs the source, run_once runs the work through run_noexcept,
 * and GLib then frees it through destroy_work. run_on_ui_thread builds its blocking call on these.
 */
#include "platform/gtk/ui_thread.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace quenvar::platform::gtk {

namespace {

gboolean run_once(gpointer data) {
  run_noexcept("posted work", *static_cast<std::function<void()>*>(data));
  // Removing the source makes it one-shot, and its removal calls destroy_work.
  return G_SOURCE_REMOVE;
}

void destroy_work(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_noexcept(const char* where, const std::function<void()>& work) noexcept {
  try {
    work();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[platform] Unexpected error in %s: %s\n", where, error.what());
  } catch (...) {
    std::fprintf(stderr, "[platform] Unexpected error in %s\n", where);
  }
}

void post_to_ui_thread(std::function<void()> work) {
  auto* owned = new std::function<void()>(std::move(work));
  // g_main_context_invoke_full would run at once when the caller owns the
  // context; posting keeps "later" true on every thread.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_once, owned, destroy_work);
  g_source_attach(source, g_main_context_default());
  // After attaching, the context holds its own reference, so dropping ours leaves the source alive
  // until it runs.
  g_source_unref(source);
}

// True only on the thread that has currently acquired the default context.
bool on_ui_thread() { return g_main_context_is_owner(g_main_context_default()) != FALSE; }

}  // namespace quenvar::platform::gtk

/*
 * Provides in-memory test doubles for the platform layer. FakeWindow stores its logical inner
 * size, position, visibility and focus, and converts to physical pixels with the scale it was
 * created with. FakeApplication owns a list of such windows and records each event delivery,
 * opened address, confirm question and capture request in public vectors that tests inspect. Every
 * Result-returning window operation except close first passes check(), so break_window makes them
 * all fail. Public fields such as refuse_create, fail_next_move, monitor and screen let a test
 * script answers and failures beforehand.
 */
#include "platform/fake/fake_application.h"

#include <algorithm>
#include <cmath>

namespace quenvar::platform {

namespace {
// Rounds to nearest, with halves going away from zero: logical 100.25 at scale 2.0 is 200.5, which
// becomes 201.
std::int32_t to_physical(double logical, double scale) {
  return static_cast<std::int32_t>(std::lround(logical * scale));
}
}  // namespace

// The scale is fixed here, so a later change to FakeApplication::monitor does not rescale existing
// windows.
FakeWindow::FakeWindow(WindowOptions options, double scale)
    : options_(std::move(options)),
      scale_(scale),
      inner_(options_.size),
      visible_(options_.visible) {}

Result<> FakeWindow::check() const {
  if (broken_) return fail("the underlying window is gone");
  return {};
}

Result<std::string> FakeWindow::title() {
  if (auto ok = check(); !ok) return fail(ok.error());
  return options_.title;
}

Result<PhysicalSize> FakeWindow::inner_size() {
  if (auto ok = check(); !ok) return fail(ok.error());
  // The size is kept in logical units and scaled on each read: 800x600 at scale 2.0 reports
  // 1600x1200.
  return PhysicalSize{to_physical(inner_.width, scale_), to_physical(inner_.height, scale_)};
}

Result<PhysicalSize> FakeWindow::outer_size() {
  // Outer size is derived from inner_size, so a broken window fails here too, with the same
  // message.
  auto inner = inner_size();
  if (!inner) return inner;
  // The frame is whatever the test set, in physical pixels, and defaults to zero, which makes
  // outer equal inner.
  return PhysicalSize{inner->width + frame.width, inner->height + frame.height};
}

Result<PhysicalPosition> FakeWindow::outer_position() {
  if (auto ok = check(); !ok) return fail(ok.error());
  return position_;
}

Result<double> FakeWindow::scale_factor() {
  if (auto ok = check(); !ok) return fail(ok.error());
  return scale_;
}

Result<bool> FakeWindow::is_visible() {
  if (auto ok = check(); !ok) return fail(ok.error());
  return visible_;
}

Result<bool> FakeWindow::is_focused() {
  if (auto ok = check(); !ok) return fail(ok.error());
  return focused_;
}

Result<> FakeWindow::set_inner_size(LogicalSize size) {
  if (auto ok = check(); !ok) return ok;
  inner_ = size;
  return {};
}

Result<> FakeWindow::set_outer_position(PhysicalPosition position) {
  if (auto ok = check(); !ok) return ok;
  // std::exchange clears the scripted failure, so only the next move fails, and the stored
  // position is left unchanged.
  if (!fail_next_move.empty()) return fail(std::exchange(fail_next_move, ""));
  position_ = position;
  return {};
}

// Centering only reports the window's state and never changes the stored position.
Result<> FakeWindow::center() { return check(); }

Result<> FakeWindow::show() {
  if (auto ok = check(); !ok) return ok;
  visible_ = true;
  return {};
}

Result<> FakeWindow::hide() {
  if (auto ok = check(); !ok) return ok;
  visible_ = false;
  return {};
}

Result<> FakeWindow::set_focus() {
  if (auto ok = check(); !ok) return ok;
  focused_ = true;
  return {};
}

// This skips check(), so close succeeds even on a broken window. It sets a flag only, and the
// window stays listed until remove_window.
Result<> FakeWindow::close() {
  close_requested_ = true;
  return {};
}

WindowPtr FakeApplication::window(std::string_view label) {
  auto it = std::ranges::find_if(windows_, [&](const auto& w) { return w->label() == label; });
  return it == windows_.end() ? nullptr : *it;
}

std::vector<WindowPtr> FakeApplication::windows() { return {windows_.begin(), windows_.end()}; }

Result<WindowPtr> FakeApplication::create_window(const WindowOptions& options) {
  // The scripted refusal is checked before the duplicate-label check, so it wins even for a label
  // that already exists.
  if (!refuse_create.empty()) return fail(refuse_create);
  if (window(options.label))
    return fail("a window with label `" + options.label + "` already exists");
  // Without a monitor, new windows use scale 1.0. With the default monitor they use 2.0.
  auto created = std::make_shared<FakeWindow>(options, monitor ? monitor->scale_factor : 1.0);
  windows_.push_back(created);
  return created;
}

// A missing monitor is a successful answer holding no monitor, not a failure.
Result<std::optional<Monitor>> FakeApplication::primary_monitor() { return monitor; }

Result<std::vector<Monitor>> FakeApplication::monitors() {
  if (!monitor) return std::vector<Monitor>{};
  return std::vector<Monitor>{*monitor};
}

// Work and then done run synchronously on the calling thread, in that order.
void FakeApplication::run_task(std::function<void()> work, std::function<void()> done) {
  work();
  done();
}

void FakeApplication::deliver_event(std::string_view label, std::string_view event,
                                    const Json& payload) {
  deliveries.push_back({std::string(label), std::string(event), payload});
}

Result<> FakeApplication::open_in_default_handler(const std::string& address) {
  opened.push_back(address);
  return {};
}

Result<bool> FakeApplication::confirm(const std::string&, const std::string& title,
                                      const std::string& message) {
  questions.push_back(title + ": " + message);
  return confirm_answer;
}

Result<ScreenImage> FakeApplication::capture_screen(const std::string& hidden_label) {
  captures.push_back(hidden_label);
  // The hidden label is recorded even when the capture then fails because no screen is set.
  if (!screen) return fail(std::string(kScreenCaptureUnavailable));
  return *screen;
}

FakeWindow& FakeApplication::fake(std::string_view label) {
  return static_cast<FakeWindow&>(*window(label));
}

// Erases every window with this label without marking it closed or delivering anything.
void FakeApplication::remove_window(std::string_view label) {
  std::erase_if(windows_, [&](const auto& w) { return w->label() == label; });
}

}  // namespace quenvar::platform

// An in-memory Application for tests: no display, no threads. Windows keep
// the geometry they are given; tasks and posted work run at once.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"

namespace quenvar::platform {

class FakeWindow final : public Window {
 public:
  FakeWindow(WindowOptions options, double scale);

  std::string label() const override { return options_.label; }
  Result<std::string> title() override;
  Result<PhysicalSize> outer_size() override;
  Result<PhysicalSize> inner_size() override;
  Result<PhysicalPosition> outer_position() override;
  Result<double> scale_factor() override;
  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Result<> set_inner_size(LogicalSize size) override;
  Result<> set_outer_position(PhysicalPosition position) override;
  Result<> center() override;
  Result<> show() override;
  Result<> hide() override;
  Result<> set_focus() override;
  Result<> close() override;

  const WindowOptions& options() const { return options_; }
  bool close_requested() const { return close_requested_; }
  // Makes every later operation fail, like a window the toolkit dropped.
  void break_window() { broken_ = true; }
  // Extra frame around the inner size, in physical pixels.
  PhysicalSize frame{0, 0};
  std::string fail_next_move;  // non-empty: the next move fails with this text

 private:
  Result<> check() const;

  WindowOptions options_;
  double scale_;
  LogicalSize inner_;
  PhysicalPosition position_;
  bool visible_;
  bool focused_ = false;
  bool close_requested_ = false;
  bool broken_ = false;
};

class FakeApplication final : public Application {
 public:
  WindowPtr window(std::string_view label) override;
  std::vector<WindowPtr> windows() override;
  Result<WindowPtr> create_window(const WindowOptions& options) override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::vector<Monitor>> monitors() override;
  void run_task(std::function<void()> work, std::function<void()> done) override;
  void deliver_event(std::string_view label, std::string_view event, const Json& payload) override;
  Result<> open_in_default_handler(const std::string& address) override;
  Result<bool> confirm(const std::string& parent_label, const std::string& title,
                       const std::string& message) override;
  Result<ScreenImage> capture_screen(const std::string& hidden_label) override;
  std::string framework_version() const override { return "fake"; }

  FakeWindow& fake(std::string_view label);
  void remove_window(std::string_view label);

  std::optional<Monitor> monitor = Monitor{{0, 0}, {2880, 1800}, 2.0};
  std::string refuse_create;  // non-empty: create_window fails with this text

  struct Delivery {
    std::string label, event;
    Json payload;
  };
  std::vector<Delivery> deliveries;
  std::vector<std::string> opened;
  // What confirm() asked ("<title>: <message>") and what it answers.
  std::vector<std::string> questions;
  bool confirm_answer = true;
  // What capture_screen() answers (none: capture is unavailable) and the
  // windows it was asked to hide.
  std::optional<ScreenImage> screen;
  std::vector<std::string> captures;

 private:
  std::vector<std::shared_ptr<FakeWindow>> windows_;
};

}  // namespace quenvar::platform

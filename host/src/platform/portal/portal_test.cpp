// Against fake_portal.py on a private session bus: run through
// testing/with_fake_portal.sh (ctest does).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/json.h"
#include "platform/portal/global_shortcuts.h"
#include "platform/portal/portal_request.h"
#include "platform/portal/screenshot.h"
#include "platform/portal/shortcut_trigger.h"
#include "testing/temp_dir.h"

namespace quenvar::platform::portal {
namespace {

using namespace std::chrono_literals;

// The fake portal's control interface, reached at the portal's bus name and path, through which
// the tests configure the fake, inject presses and read back the calls it recorded.
constexpr const char* kControl = "com.orvadel.quenvar.test.FakePortal";

// Modifier order in the input does not matter because portal_trigger always writes CTRL, ALT,
// SHIFT, LOGO in that order; a lone modifier, an unknown one such as Hyper, a space in the key, an
// unclosed bracket or empty text each give nothing.
TEST(PortalTrigger, GtkCombinationsBecomeTheXdgNotation) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"<Ctrl><Alt>space", "CTRL+ALT+space"},
      {"<Alt><Control>space", "CTRL+ALT+space"},
      {"<Primary><Shift>q", "CTRL+SHIFT+q"},
      {"<super>Return", "LOGO+Return"},
      {"<Mod1><Mod4>F5", "ALT+LOGO+F5"},
      {"F12", "F12"},
      {"<Ctrl>", std::nullopt},
      {"<Hyper>a", std::nullopt},
      {"<Ctrl>a b", std::nullopt},
      {"<Ctrl", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [accelerator, trigger] : cases) {
    EXPECT_EQ(portal_trigger(accelerator), trigger) << accelerator;
  }
}

TEST(PortalRequestPath, IsTheSendersNameAndTheToken) {
  // The sender's name ":1.42" loses its colon and has its dot turned into an underscore before the
  // token is appended; the second check shows that two tokens in a row differ.
  EXPECT_EQ(request_path(":1.42", "quenvar_7"),
            "/org/freedesktop/portal/desktop/request/1_42/quenvar_7");
  EXPECT_NE(new_token(), new_token());
}

class FakePortalTest : public testing::Test {
 protected:
  // Each test, and each case of a looping test, which calls SetUp again, starts with both
  // interfaces offered, response 0, binding allowed and no screenshot file; first_call_ then marks
  // how many calls the fake already holds, so calls() sees only later ones.
  void SetUp() override {
    GError* error = nullptr;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    ASSERT_TRUE(bus_) << error->message;
    configure(R"({"interfaces": ["org.freedesktop.portal.GlobalShortcuts",
                                 "org.freedesktop.portal.Screenshot"],
                  "response": 0, "bind": true, "screenshot": ""})");
    first_call_ = calls().size();
  }

  // A blocking call with a 5000 ms timeout, whose reply GDBus checks against the `reply` type; a
  // failure is only a non-fatal expectation, and the caller gets an empty pointer.
  GVariantPtr control(const char* method, GVariant* parameters, const char* reply = "()") {
    GError* error = nullptr;
    GVariantPtr answer(g_dbus_connection_call_sync(
        bus_.get(), kPortalBusName, kPortalPath, kControl, method, parameters,
        G_VARIANT_TYPE(reply), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
    EXPECT_TRUE(answer) << method << ": " << (error ? error->message : "");
    return answer;
  }
  void configure(const std::string& settings) {
    control("Configure", g_variant_new("(s)", settings.c_str()));
  }
  Json control_json(const char* method) {
    // The answer holds one JSON string; "&s" borrows it from the variant, which `answer` keeps
    // alive until parsing ends. A failed call yields an empty array.
    GVariantPtr answer = control(method, nullptr, "(s)");
    if (!answer) return Json::array();
    const gchar* text = nullptr;
    g_variant_get(answer.get(), "(&s)", &text);
    return Json::parse(text);
  }
  // The calls the fake received since the test began.
  Json calls() {
    // Drops the first first_call_ entries of the fake's full call log.
    Json all = control_json("Calls");
    return Json(
        std::vector<Json>(all.begin() + static_cast<std::ptrdiff_t>(first_call_), all.end()));
  }
  // The latest recorded call of `method`, or a null Json when no call matched.
  Json last_call(const std::string& method) {
    Json found;
    for (const auto& call : calls()) {
      if (call["method"] == method) found = call;
    }
    return found;
  }

  // Runs the default main context until `done` holds or the time is up.
  template <typename Check>
  bool run_until(Check done, std::chrono::milliseconds limit = 5s) {
    // Polls rather than blocks: one non-blocking iteration, then a 1 ms sleep, so the deadline is
    // checked about every millisecond. The final done() lets a condition that became true at the
    // deadline still count.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(nullptr, FALSE);
      g_usleep(1000);
    }
    return done();
  }

  // Both callbacks capture the Binding by reference, so it must outlive its shortcut; `bound`
  // holds the bind result (trigger text or error) and `presses` counts activations.
  struct Binding {
    std::unique_ptr<PortalShortcut> shortcut;
    std::optional<Result<std::string>> bound;
    int presses = 0;
  };
  void bind(Binding& binding) {
    binding.shortcut = PortalShortcut::bind(
        bus_.get(),
        {.id = "toggle-overlay",
         .description = "Show or hide the Quenvar overlay",
         .accelerator = "<Ctrl><Alt>space",
         .app_id = "com.orvadel.quenvar"},
        [&binding](Result<std::string> trigger) { binding.bound = std::move(trigger); },
        [&binding] { ++binding.presses; });
    // Waits only for the bind result; presses are left to each test.
    ASSERT_TRUE(run_until([&] { return binding.bound.has_value(); }));
  }
  void press(const std::string& session, const std::string& id) {
    control("Press", g_variant_new("(ss)", session.c_str(), id.c_str()));
  }

  GObjectPtr<GDBusConnection> bus_;
  std::size_t first_call_ = 0;
};

TEST_F(FakePortalTest, AShortcutIsBoundAsSuggestedAndHearsOnlyItsOwnPresses) {
  Binding binding;
  bind(binding);
  ASSERT_TRUE(*binding.bound) << binding.bound->error();
  EXPECT_EQ(**binding.bound, "Press CTRL+ALT+space");

  EXPECT_EQ(last_call("Register")["app_id"], "com.orvadel.quenvar");
  Json created = last_call("CreateSession");
  EXPECT_TRUE(created["options"].contains("handle_token"));
  EXPECT_TRUE(created["options"].contains("session_handle_token"));
  Json bound = last_call("BindShortcuts");
  EXPECT_EQ(bound["shortcuts"],
            Json::parse(R"([["toggle-overlay", {"description": "Show or hide the Quenvar overlay",
                                                "preferred_trigger": "CTRL+ALT+space"}]])"));
  EXPECT_EQ(bound["parent_window"], "");
  // The session handle the fake saw in BindShortcuts is what the presses below are addressed to.
  const std::string session = bound["session"];

  press(session, "toggle-overlay");
  ASSERT_TRUE(run_until([&] { return binding.presses == 1; }));
  // Neither a press of another shortcut id nor a press on another session may reach this binding.
  press(session, "another-shortcut");
  press(session + "_other", "toggle-overlay");
  press(session, "toggle-overlay");
  ASSERT_TRUE(run_until([&] { return binding.presses >= 2; }));
  // Runs the loop for 200 ms with a condition that never holds, so any stray press would be
  // delivered before the count is checked.
  run_until([] { return false; }, 200ms);
  EXPECT_EQ(binding.presses, 2);

  binding.shortcut.reset();  // no press reaches a shortcut that is gone
  press(session, "toggle-overlay");
  run_until([] { return false; }, 200ms);
  EXPECT_EQ(binding.presses, 2);
}

// Cases: no GlobalShortcuts interface, response 1, response 2, and the fake refusing to bind; each
// error must contain the matching reason text.
TEST_F(FakePortalTest, AShortcutTheDesktopDoesNotBindIsAnErrorThatSaysWhy) {
  const std::pair<const char*, std::string_view> cases[] = {
      {R"({"interfaces": ["org.freedesktop.portal.Screenshot"]})", kNoShortcutsPortal},
      {R"({"response": 1})", kCancelled},
      {R"({"response": 2})", kPortalFailed},
      {R"({"bind": false})", kShortcutNotBound},
  };
  for (const auto& [settings, reason] : cases) {
    SetUp();
    configure(settings);
    Binding binding;
    bind(binding);
    ASSERT_FALSE(*binding.bound) << settings;
    EXPECT_NE(binding.bound->error().find(reason), std::string::npos)
        << settings << ": " << binding.bound->error();
  }
}

// The shortcut is destroyed before the main loop ever runs; 300 ms of loop afterwards show that
// the bind callback is not called.
TEST_F(FakePortalTest, ABindingDroppedHalfWayNeverCallsBack) {
  Binding binding;
  binding.shortcut = PortalShortcut::bind(
      bus_.get(), {.id = "toggle-overlay", .description = "d", .accelerator = "F12"},
      [&binding](Result<std::string> trigger) { binding.bound = std::move(trigger); }, [] {});
  binding.shortcut.reset();
  run_until([] { return false; }, 300ms);
  EXPECT_FALSE(binding.bound.has_value());
}

// A 4×3 picture whose every pixel differs.
std::string write_picture(const std::filesystem::path& folder) {
  // RGBA, 8 bits, 4 by 3; rows are addressed through the rowstride, which may exceed 4 * 4 bytes.
  // Pixel (x, y) gets red x*60, green y*100 and blue 7, so (3, 2) is 180, 200, 7.
  GObjectPtr<GdkPixbuf> picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 4, 3));
  guchar* pixels = gdk_pixbuf_get_pixels(picture.get());
  const int stride = gdk_pixbuf_get_rowstride(picture.get());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      guchar* pixel = pixels + y * stride + x * 4;
      pixel[0] = static_cast<guchar>(x * 60);
      pixel[1] = static_cast<guchar>(y * 100);
      pixel[2] = static_cast<guchar>(7);
      pixel[3] = 255;
    }
  }
  std::string path = (folder / "screen.png").string();
  EXPECT_TRUE(gdk_pixbuf_save(picture.get(), path.c_str(), "png", nullptr, nullptr));
  return path;
}

TEST_F(FakePortalTest, AScreenshotArrivesAsPixelsAndItsFileIsRemoved) {
  test_support::TempDir folder;
  // The fake answers with this file's path, which the capture reads and then deletes.
  configure(Json{{"screenshot", write_picture(folder.path())}}.dump());

  auto image = take_portal_screenshot("x11:3a00007", 5s);
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->size, (PhysicalSize{4, 3}));
  ASSERT_EQ(image->rgb.size(), 4U * 3U * 3U);
  // In packed RGB the pixel at x 3, y 2 starts at (2*4+3)*3 = 33; alpha is dropped, so there are 3
  // bytes per pixel.
  const std::size_t last = (2 * 4 + 3) * 3;  // x 3, y 2
  EXPECT_EQ(image->rgb[last], 180);
  EXPECT_EQ(image->rgb[last + 1], 200);
  EXPECT_EQ(image->rgb[last + 2], 7);

  Json call = last_call("Screenshot");
  EXPECT_EQ(call["parent_window"], "x11:3a00007");
  EXPECT_TRUE(call["options"].contains("handle_token"));
  EXPECT_EQ(call["options"]["interactive"], false);
  // An empty Images list from the fake shows that the capture removed the file it was given.
  EXPECT_EQ(control_json("Images"), Json::array());
}

TEST_F(FakePortalTest, AScreenshotThatFailsSaysWhy) {
  // Cases: no interfaces at all, response 1, and a success whose empty screenshot setting yields
  // no image.
  const std::pair<const char*, std::string_view> cases[] = {
      {R"({"interfaces": []})", kNoScreenshotPortal},
      {R"({"response": 1})", kCancelled},
      {R"({"response": 0, "screenshot": ""})", "the portal gave no image"},
  };
  for (const auto& [settings, reason] : cases) {
    SetUp();
    configure(settings);
    auto image = take_portal_screenshot("", 5s);
    ASSERT_FALSE(image) << settings;
    EXPECT_NE(image.error().find(reason), std::string::npos) << settings << ": " << image.error();
  }
}

}  // namespace
}  // namespace quenvar::platform::portal

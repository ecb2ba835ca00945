/*
 * Tests the target size rule, PNG encoding and the capture_screen command end to end through the
 * dispatcher with the host registry and app config. Answers are decoded with gdk-pixbuf to check
 * their size and pixel colours.
 */
#include "lib/screen_capture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "base/glib_ptr.h"
#include "config/app_config.h"
#include "lib/command_table.h"
#include "platform/dispatcher.h"
#include "platform/fake/fake_application.h"

namespace quenvar {
namespace {

using platform::PhysicalSize;
using platform::ScreenImage;

TEST(ScreenCapture, FitsTheLongSideWithinTheLimit) {
  struct Row {
    PhysicalSize in, out;
  };
  // For the 4097 square, the factor is 2048/4097 and each side rounds to 2048; the min keeps any
  // rounding at or under the limit.
  for (const auto& row : {
           Row{{2880, 1800}, {2048, 1280}},  // landscape 2x monitor
           Row{{1800, 2880}, {1280, 2048}},  // portrait
           Row{{1920, 1080}, {1920, 1080}},  // fits: unchanged
           Row{{2048, 2048}, {2048, 2048}},  // exactly the limit
           Row{{4097, 4097}, {2048, 2048}},  // square, rounding stays within
           Row{{100000, 10}, {2048, 1}},     // a sliver keeps one pixel
       }) {
    EXPECT_EQ(fit_within(row.in, kMaxCaptureSide), row.out) << row.in.width << "x" << row.in.height;
  }
}

// Left half red, right half blue.
ScreenImage two_colour_screen(PhysicalSize size) {
  // All bytes start at zero, so green stays 0 and each half sets only red or only blue.
  ScreenImage image{size, std::vector<std::uint8_t>(std::size_t(size.width) * size.height * 3)};
  std::uint8_t* pixel = image.rgb.data();
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x, pixel += 3) {
      // For an odd width, the middle column falls in the right half.
      bool left = x < size.width / 2;
      pixel[0] = left ? 220 : 0;
      pixel[2] = left ? 0 : 200;
    }
  }
  return image;
}

// The loader owns its pixbuf, so the result takes a reference before the loader is freed. A decode
// error is recorded as a test failure and leaves the result null.
GObjectPtr<GdkPixbuf> decode_png(const std::string& base64) {
  gsize size = 0;
  GCharPtr bytes(reinterpret_cast<gchar*>(g_base64_decode(base64.c_str(), &size)));
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  EXPECT_TRUE(gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.get()),
                                      size, nullptr));
  EXPECT_TRUE(gdk_pixbuf_loader_close(loader.get(), nullptr));
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  return GObjectPtr<GdkPixbuf>(pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

// Reads the first three channels at (x, y) through the row stride, which can exceed width times
// channels.
std::array<int, 3> pixel_at(GdkPixbuf* pixbuf, int x, int y) {
  const guint8* p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                    x * gdk_pixbuf_get_n_channels(pixbuf);
  return {p[0], p[1], p[2]};
}

class CaptureCommandTest : public testing::Test {
 protected:
  // dispatch is expected to answer before it returns; if it does not, the test records a failure
  // and gets "no answer".
  Result<Json> call(const std::string& caller) {
    std::optional<Result<Json>> answer;
    dispatcher.dispatch(caller, "capture_screen", Json::object(),
                        [&](Result<Json> result) { answer = std::move(result); });
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(fail("no answer"));
  }

  platform::FakeApplication app;
  Registry host = build_registry();
  Registry framework;
  // Members are built in declaration order, so the dispatcher receives the app and both registries
  // already constructed.
  platform::Dispatcher dispatcher{app, host, framework, config::app_config()};
};

TEST_F(CaptureCommandTest, OverlayGetsAScaledPngOfTheScreenUnderIt) {
  // 2880x1800 scales to 2048x1280. Pixel (10,10) lies deep in the red half and (2040,1270) deep in
  // the blue half, away from the seam where bilinear scaling mixes the colours.
  app.screen = two_colour_screen({2880, 1800});
  auto answer = call("main");
  ASSERT_TRUE(answer) << answer.error();
  // captures records the caller label the fake was asked to capture for.
  EXPECT_EQ(app.captures, std::vector<std::string>{"main"});
  EXPECT_EQ((*answer)["type"], "image/png");
  EXPECT_EQ((*answer)["width"], 2048);
  EXPECT_EQ((*answer)["height"], 1280);
  auto png = decode_png((*answer)["base64"].get<std::string>());
  ASSERT_TRUE(png);
  EXPECT_EQ(gdk_pixbuf_get_width(png.get()), 2048);
  EXPECT_EQ(gdk_pixbuf_get_height(png.get()), 1280);
  EXPECT_EQ(pixel_at(png.get(), 10, 10), (std::array{220, 0, 0}));
  EXPECT_EQ(pixel_at(png.get(), 2040, 1270), (std::array{0, 0, 200}));

  app.screen = two_colour_screen({640, 480});  // small screens are sent as they are
  answer = call("main");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["width"], 640);
  EXPECT_EQ((*answer)["height"], 480);
}

TEST_F(CaptureCommandTest, OtherWindowsAreRefusedAndAnUnreadableScreenSaysWhy) {
  app.screen = two_colour_screen({64, 64});
  // The refusal comes before any capture, so the fake records none.
  auto refused = call("settings");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "capture_screen not allowed on window \"settings\"");
  EXPECT_TRUE(app.captures.empty());

  // A fake with no screen makes capture fail with kScreenCaptureUnavailable, which the command
  // passes on unchanged.
  app.screen.reset();
  auto unavailable = call("main");
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(unavailable.error(), platform::kScreenCaptureUnavailable);
}

TEST(ScreenCapture, IncompletePixelsAreAnErrorNotACrash) {
  // A 10x10 image needs 300 bytes, so 299 must be refused before any pixbuf is made.
  ScreenImage short_image{{10, 10}, std::vector<std::uint8_t>(299)};
  auto encoded = encode_png(short_image, {10, 10});
  ASSERT_FALSE(encoded);
  EXPECT_EQ(encoded.error(),
            "Failed to encode the screen capture: the image is empty or incomplete");
}

}  // namespace
}  // namespace quenvar

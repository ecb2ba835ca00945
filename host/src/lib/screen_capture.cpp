/*
 * Turns a capture of the screen under the calling window into a PNG whose longer side is at most
 * kMaxCaptureSide, and answers it base64 encoded. fit_within picks the target size. encode_png
 * checks the pixel buffer, wraps it in a pixbuf, scales it when the size differs and saves it as
 * PNG. The capture_screen command chains these after the application's capture.
 */
#include "lib/screen_capture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/glib_ptr.h"
#include "platform/application.h"

namespace quenvar {

namespace {

// Out of line: GCC 12 takes the inlined concatenation for an out-of-bounds
// copy (-Warray-bounds).
[[gnu::noinline]] std::string encode_failed(std::string_view reason) {
  return std::string("Failed to encode the screen capture: ").append(reason);
}

std::int32_t scaled_side(std::int32_t side, double factor) {
  // Rounds to the nearest pixel and floors at one, so a very thin side never becomes zero.
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(side * factor)));
}

}  // namespace

platform::PhysicalSize fit_within(platform::PhysicalSize size, std::int32_t max_side) {
  std::int32_t longest = std::max(size.width, size.height);
  if (longest <= max_side) return size;
  // Example: 2880x1800 with a limit of 2048 gives a factor of about 0.711, so the target is
  // 2048x1280. For 100000x10 the height is 0.2048, rounds to 0 and is raised to 1.
  double factor = static_cast<double>(max_side) / longest;
  // std::min keeps rounding from pushing a side past max_side.
  return {std::min(max_side, scaled_side(size.width, factor)),
          std::min(max_side, scaled_side(size.height, factor))};
}

Result<std::vector<std::uint8_t>> encode_png(const platform::ScreenImage& image,
                                             platform::PhysicalSize target) {
  const auto [width, height] = image.size;
  // Expects packed 8-bit RGB, width*height*3 bytes (10x10 needs 300), with the sizes widened
  // before multiplying; width*3 is also the row stride passed below.
  if (width <= 0 || height <= 0 ||
      image.rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    return fail(encode_failed("the image is empty or incomplete"));
  }
  // Borrowed, not copied: the pixbuf lives only within this call.
  GObjectPtr<GdkPixbuf> source(gdk_pixbuf_new_from_data(
      image.rgb.data(), GDK_COLORSPACE_RGB, FALSE, 8, width, height, width * 3, nullptr, nullptr));
  // scaled stays empty unless the size changes; output points at whichever pixbuf gets saved.
  GObjectPtr<GdkPixbuf> scaled;
  GdkPixbuf* output = source.get();
  if (target != image.size) {
    scaled.reset(
        gdk_pixbuf_scale_simple(source.get(), target.width, target.height, GDK_INTERP_BILINEAR));
    // gdk_pixbuf_scale_simple answers null when it cannot allocate the new image.
    if (!scaled) return fail(encode_failed("out of memory while scaling"));
    output = scaled.get();
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* raw_error = nullptr;
  if (gdk_pixbuf_save_to_buffer(output, &buffer, &size, "png", &raw_error, nullptr) == 0) {
    // GErrorPtr frees the error on return; a null error still gives a message.
    GErrorPtr error(raw_error);
    return fail(encode_failed(error ? error->message : "unknown error"));
  }
  // The encoded buffer is freed once its bytes are copied into the vector.
  GCharPtr owned(buffer);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(owned.get());
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

std::vector<Command> screen_capture_commands() {
  return {
      {.name = "capture_screen",
       // Waits for the window system and encodes a few megapixels: never on
       // the UI thread.
       .mode = RunMode::kTask,
       .body = [](const Args&, CommandContext& context) -> Result<Json> {
         // The caller's label is passed on, so the capture is of the screen under that window.
         auto image = context.app.capture_screen(context.caller);
         if (!image) return fail(image.error());
         platform::PhysicalSize target = fit_within(image->size, kMaxCaptureSide);
         auto png = encode_png(*image, target);
         if (!png) return fail(png.error());
         // The base64 text is owned by GCharPtr and copied into the Json.
         GCharPtr base64(g_base64_encode(png->data(), png->size()));
         return Json{{"type", "image/png"},
                     {"base64", base64.get()},
                     {"width", target.width},
                     {"height", target.height}};
       },
       .needs_grant = true},
  };
}

}  // namespace quenvar

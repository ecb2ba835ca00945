/*
 * Turns errno values and GLib errors into message texts; error_text frees the GError it is given
 * and falls back when it has no message.
 */
#include "base/error_text.h"

#include <glib.h>

#include <system_error>

namespace quenvar {

std::string errno_text(int error_number) { return std::generic_category().message(error_number); }

std::string error_text(GError* error, const char* fallback) {
  if (error == nullptr) return fallback;
  std::string text = error->message != nullptr ? error->message : fallback;
  g_error_free(error);
  return text;
}

}  // namespace quenvar

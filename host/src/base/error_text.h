// The one translation of system and GLib failures into the texts that errors
// carry, e.g. "No such file or directory".
//
// Thread-safety: pure; safe from any thread.
#pragma once

#include <string>

// GLib's own declaration, repeated so that this header does not pull in GLib.
extern "C" {
typedef struct _GError GError;  // NOLINT(modernize-use-using,bugprone-reserved-identifier)
}

namespace quenvar {

// The system's description of an errno value.
std::string errno_text(int error_number);

// The message of a GLib error, which this frees; `fallback` when there is
// none (some GLib calls fail without setting one).
std::string error_text(GError* error, const char* fallback = "unknown error");

}  // namespace quenvar

// Owning handles for the GLib values this module uses.
#pragma once

#include <glib.h>

#include <memory>

namespace quenvar::google_oauth {

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
struct GUriDeleter {
  void operator()(GUri* p) const { g_uri_unref(p); }
};
struct GErrorDeleter {
  void operator()(GError* p) const { g_error_free(p); }
};
struct GBytesDeleter {
  void operator()(GBytes* p) const { g_bytes_unref(p); }
};
struct GStrvDeleter {
  void operator()(char** p) const { g_strfreev(p); }
};

using GCharPtr = std::unique_ptr<char, GFreeDeleter>;
using GUriPtr = std::unique_ptr<GUri, GUriDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;
using GStrvPtr = std::unique_ptr<char*, GStrvDeleter>;

}  // namespace quenvar::google_oauth

/*
 * Serves the app's UI files to WebKit from the compiled-in resource bundle under a custom URI
 * scheme. register_asset_scheme installs serve as the scheme handler and marks the scheme as
 * secure and CORS-enabled. For each request, resolve_asset maps the path, using bundle_has to test
 * candidates. The request is then answered with the bundled bytes, a MIME type and headers, or
 * with a not-found error. Only the policy string's address is stored, with no destroy callback, so
 * it must outlive the web context.
 */
#include "platform/gtk/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "base/glib_ptr.h"
#include "platform/assets.h"

namespace quenvar::platform::gtk {

namespace {

constexpr const char* kBundlePrefix = "/com/orvadel/quenvar/ui/";

bool bundle_has(std::string_view path) {
  std::string resource = kBundlePrefix + std::string(path);
  return g_resources_get_info(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr,
                              nullptr) != 0;
}

void fail_request(WebKitURISchemeRequest* request, const char* message) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& policy = *static_cast<const std::string*>(user_data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is served as the root "/".
  std::string asset = resolve_asset(path != nullptr ? path : "/", bundle_has);
  std::string resource = kBundlePrefix + asset;
  GBytesPtr bytes(g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  // A lookup that fails after resolve_asset is reported as a missing bundle rather than a missing
  // page.
  if (!bytes) {
    fail_request(request, "the UI bundle is missing from this build");
    return;
  }
  gsize size = g_bytes_get_size(bytes.get());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  std::string mime = mime_type_for(asset);
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  // Without an explicit header fetch() sees no Content-Type, and streaming
  // WebAssembly compilation refuses the module.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  // no-cache makes the webview revalidate each asset on every load.
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  // An empty policy sends no Content-Security-Policy header at all.
  if (!policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::string& policy) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve,
                                         const_cast<std::string*>(&policy), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace quenvar::platform::gtk

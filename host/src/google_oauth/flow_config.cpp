/*
 * Pure helpers for the connect flow's fixed settings: GOOGLE_OAUTH_FLOW is first normalised, then
 * turned into a Flow together with whether a secret exists; scope_text joins the constant scope
 * table; port_from_redirect_uri reads the web flow's listener port. No state is shared beyond the
 * constant tables.
 */
#include "google_oauth/flow_config.h"

#include <array>
#include <charconv>

#include "base/glib_ptr.h"

namespace quenvar::google_oauth {

namespace {

// Prepended by scope_text to every table entry except "openid".
constexpr std::string_view kScopePrefix = "https://www.googleapis.com/auth/";

// "openid" is the only entry sent as a bare word.
constexpr std::array<std::string_view, 31> kScopes = {
    "gmail.readonly",
    "gmail.modify",
    "gmail.send",
    "gmail.compose",
    "gmail.labels",
    "calendar",
    "calendar.readonly",
    "calendar.events",
    "drive",
    "drive.file",
    "drive.readonly",
    "documents",
    "documents.readonly",
    "spreadsheets",
    "spreadsheets.readonly",
    "presentations",
    "presentations.readonly",
    "tasks",
    "tasks.readonly",
    "forms.body",
    "forms.body.readonly",
    "forms.responses.readonly",
    "chat.messages",
    "chat.messages.readonly",
    "chat.memberships",
    "chat.memberships.readonly",
    "chat.spaces",
    "chat.spaces.readonly",
    "openid",
    "userinfo.email",
    "userinfo.profile",
};

}  // namespace

std::string normalised_flow_value(const std::optional<std::string>& raw) {
  if (!raw) return "auto";
  // g_utf8_strdown lower-cases over the given length, so "WEB" and "Web" both become "web"; an
  // empty value stays empty and, not being "auto", later picks the desktop flow.
  GCharPtr lowered(g_utf8_strdown(raw->data(), static_cast<gssize>(raw->size())));
  return lowered.get();
}

Flow choose_flow(std::string_view normalised_value, bool has_secret) {
  if (normalised_value == "web") return Flow::kWeb;
  // "auto" without a secret and every other value, empty included, fall through to the desktop
  // flow.
  if (normalised_value == "auto" && has_secret) return Flow::kWeb;
  return Flow::kDesktop;
}

std::string_view flow_label(Flow flow) { return flow == Flow::kWeb ? "web" : "desktop (PKCE)"; }

std::string scope_text() {
  std::string text;
  for (std::string_view scope : kScopes) {
    // The separator goes before each entry but the first, giving 30 spaces for the 31 entries.
    if (!text.empty()) text.push_back(' ');
    if (scope != "openid") text += kScopePrefix;
    text += scope;
  }
  return text;
}

std::uint16_t port_from_redirect_uri(std::string_view uri) {
  auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return kDefaultWebPort;
  std::string_view authority = uri.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find('/'));
  auto colon = authority.find(':');
  if (colon == std::string_view::npos) return kDefaultWebPort;
  std::string_view port = authority.substr(colon + 1);
  port = port.substr(0, port.find(':'));
  if (port.starts_with('+')) port.remove_prefix(1);
  if (port.empty() || port.starts_with('+') || port.starts_with('-')) return kDefaultWebPort;
  std::uint16_t value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars reports out_of_range for 70000, and for "0x10" stops after "0" so the end check
  // fails; both give 3000.
  if (ec != std::errc() || end != port.data() + port.size()) return kDefaultWebPort;
  return value;
}

}  // namespace quenvar::google_oauth

/*
 * Builds the framework command table from five groups: constant app identity values, window and
 * monitor queries, lexical path operations, app-wide events routed through an EventHub, and the
 * URL opener and update check. Each Command names its declared arguments, an optional run mode and
 * a body. The body receives the parsed Args and a CommandContext that holds the caller's label and
 * the Application. Bodies pass any failed Result through as a failure with the same text, so a bad
 * argument or a gone window becomes an error message. Event and plugin bodies capture the EventHub
 * and AppConfig by reference.
 */
#include "platform/framework_commands.h"

#include <filesystem>

#include "platform/grants.h"
#include "platform/updater.h"

namespace quenvar::platform {

namespace {

namespace fs = std::filesystem;

Json size_json(PhysicalSize size) { return Json{{"width", size.width}, {"height", size.height}}; }

// Position and size stay in physical pixels, and the scale factor is sent alongside so the page
// can convert them itself.
Json monitor_json(const Monitor& monitor) {
  return Json{{"position", {{"x", monitor.position.x}, {"y", monitor.position.y}}},
              {"size", size_json(monitor.size)},
              {"scaleFactor", monitor.scale_factor}};
}

// The window a query names with "label", else the calling window.
Result<WindowPtr> target_window(const Args& args, CommandContext& context) {
  // With no label argument the caller's own label is used, so a page can query itself without
  // knowing its label. A failed args.text result is returned as the error.
  auto given = args.has("label") ? args.text("label") : Result<const std::string*>(&context.caller);
  if (!given) return fail(given.error());
  const std::string& label = **given;
  if (auto window = context.app.window(label)) return window;
  return fail("window not found: " + label);
}

template <typename Query>
Command window_query(const char* name, Query query) {
  // Every query declares label as optional, runs in immediate mode, and hands the query the
  // resolved window.
  return {.name = name,
          .args = {{"label", ArgType::kText, true}},
          .mode = RunMode::kImmediate,
          .body = [query = std::move(query)](const Args& args,
                                             CommandContext& context) -> Result<Json> {
            auto window = target_window(args, context);
            if (!window) return fail(window.error());
            return query(**window);
          }};
}

// The value is copied in when the table is built, so later changes to the identity are not seen.
Command constant(std::string name, std::string value) {
  return {.name = std::move(name),
          .body = [value = std::move(value)](const Args&, CommandContext&) -> Result<Json> {
            return value;
          }};
}

// This takes a plain function pointer, so only captureless lambdas fit. The operations below look
// only at the path text, never at the file system.
Command path_command(std::string name, Json (*op)(const fs::path&)) {
  return {.name = std::move(name),
          .args = {{"path", ArgType::kText}},
          .body = [op](const Args& args, CommandContext&) -> Result<Json> {
            auto path = args.text("path");
            if (!path) return fail(path.error());
            return op(fs::path(**path));
          }};
}

// The first non-string item rejects the whole list, so ["a", 1] fails instead of joining "a".
Result<std::vector<std::string>> path_list(const Json& value) {
  if (!value.is_array()) return fail("paths must be an array of strings");
  std::vector<std::string> paths;
  for (const Json& item : value) {
    if (!item.is_string()) return fail("paths must be an array of strings");
    paths.push_back(item.get<std::string>());
  }
  return paths;
}

Result<std::string> event_name(const Args& args) {
  auto given = args.text("event");
  if (!given) return fail(given.error());
  const std::string& name = **given;
  // Only characters std::isalnum accepts, plus - / : and _, are allowed. "app:ready" passes, while
  // "app ready" and the empty name fail.
  bool valid = !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '/' || c == ':' || c == '_';
  });
  if (!valid) return fail("invalid event name: " + name);
  return name;
}

// The optional payload; null when the call left it out.
Json payload_of(const Args& args) {
  // Any failure of args.json yields null here, not only a missing payload.
  auto payload = args.json("payload");
  return payload ? **payload : Json();
}

void add_all(Registry& registry, std::vector<Command> commands) {
  // The result of add is discarded, so one command that is not added does not stop the rest from
  // being registered.
  for (auto& command : commands) (void)registry.add(std::move(command));
}

std::vector<Command> framework_app_commands(const AppIdentity& identity) {
  return {
      constant("app.name", identity.product_name),
      constant("app.version", identity.version),
      constant("app.identifier", identity.identifier),
      {.name = "app.framework_version",
       .body = [](const Args&, CommandContext& context) -> Result<Json> {
         return context.app.framework_version();
       }},
  };
}

std::vector<Command> framework_window_commands() {
  // window.list and webview.list share this body and return labels in the order
  // Application::windows gives them.
  auto labels = [](const Args&, CommandContext& context) -> Result<Json> {
    Json list = Json::array();
    for (const auto& window : context.app.windows()) list.push_back(window->label());
    return list;
  };
  // Converts a size query to JSON, passing its error text through unchanged.
  auto sized = [](Result<PhysicalSize> size) -> Result<Json> {
    if (!size) return fail(size.error());
    return size_json(*size);
  };
  return {
      {.name = "window.list", .body = labels},
      {.name = "webview.list", .body = labels},
      window_query("window.title", [](Window& w) { return as_json(w.title()); }),
      window_query("window.inner_size", [sized](Window& w) { return sized(w.inner_size()); }),
      window_query("window.outer_size", [sized](Window& w) { return sized(w.outer_size()); }),
      window_query("webview.size", [sized](Window& w) { return sized(w.inner_size()); }),
      window_query("window.outer_position",
                   [](Window& w) -> Result<Json> {
                     auto position = w.outer_position();
                     if (!position) return fail(position.error());
                     return Json{{"x", position->x}, {"y", position->y}};
                   }),
      window_query("window.scale_factor", [](Window& w) { return as_json(w.scale_factor()); }),
      window_query("window.is_visible", [](Window& w) { return as_json(w.is_visible()); }),
      window_query("window.is_focused", [](Window& w) { return as_json(w.is_focused()); }),
      {.name = "window.primary_monitor",
       .body = [](const Args&, CommandContext& context) -> Result<Json> {
         auto monitor = context.app.primary_monitor();
         if (!monitor) return fail(monitor.error());
         // A successful query with no primary monitor answers JSON null rather than an error.
         return *monitor ? monitor_json(**monitor) : Json();
       }},
      {.name = "window.monitors",
       .body = [](const Args&, CommandContext& context) -> Result<Json> {
         // An empty monitor list is a valid answer and becomes an empty JSON array.
         auto monitors = context.app.monitors();
         if (!monitors) return fail(monitors.error());
         Json list = Json::array();
         for (const auto& monitor : *monitors) list.push_back(monitor_json(monitor));
         return list;
       }},
  };
}

std::vector<Command> path_commands() {
  return {
      path_command("path.basename", [](const fs::path& p) { return Json(p.filename().string()); }),
      path_command("path.dirname",
                   [](const fs::path& p) { return Json(p.parent_path().string()); }),
      path_command("path.extname",
                   [](const fs::path& p) {
                     // extension() keeps the leading dot, which is dropped here: "a/b.tar.gz"
                     // gives ".gz" and then "gz", and "a/b" gives an empty string.
                     auto ext = p.extension().string();
                     return Json(ext.empty() ? ext : ext.substr(1));
                   }),
      path_command("path.normalize",
                   [](const fs::path& p) { return Json(p.lexically_normal().string()); }),
      path_command("path.is_absolute", [](const fs::path& p) { return Json(p.is_absolute()); }),
      {.name = "path.join",
       .args = {{"paths", ArgType::kAny}},
       .body = [](const Args& args, CommandContext&) -> Result<Json> {
         auto given = args.json("paths");
         if (!given) return fail(given.error());
         auto paths = path_list(**given);
         if (!paths) return fail(paths.error());
         // operator/= makes a later absolute element replace what came before, so ["a", "/b", "c"]
         // gives "/b/c". lexically_normal then folds "." and "..". An empty list gives an empty
         // string.
         fs::path joined;
         for (const auto& p : *paths) joined /= p;
         return joined.lexically_normal().string();
       }},
      {.name = "path.resolve",
       .args = {{"paths", ArgType::kAny}},
       .body = [](const Args& args, CommandContext&) -> Result<Json> {
         auto given = args.json("paths");
         if (!given) return fail(given.error());
         auto paths = path_list(**given);
         if (!paths) return fail(paths.error());
         std::error_code error;
         // Starts from the process's current directory. An absolute element discards it, so ["/x",
         // "y"] resolves to "/x/y". The error_code overload keeps current_path from throwing.
         fs::path resolved = fs::current_path(error);
         for (const auto& p : *paths) resolved /= p;
         return resolved.lexically_normal().string();
       }},
  };
}

std::vector<Command> event_commands(EventHub& events) {
  return {
      {.name = "event.listen",
       .args = {{"event", ArgType::kText}},
       .body = [&events](const Args& args, CommandContext& context) -> Result<Json> {
         // The listener is recorded under the caller's own label, so a page can only subscribe
         // itself.
         auto name = event_name(args);
         if (!name) return fail(name.error());
         events.listen(context.caller, *name);
         return Json();
       }},
      {.name = "event.unlisten",
       .args = {{"event", ArgType::kText}},
       .body = [&events](const Args& args, CommandContext& context) -> Result<Json> {
         auto name = event_name(args);
         if (!name) return fail(name.error());
         // Unlistening from a pair that was never listened to does nothing and still answers null.
         events.unlisten(context.caller, *name);
         return Json();
       }},
      {.name = "event.emit",
       .args = {{"event", ArgType::kText}, {"payload", ArgType::kAny, true}},
       .body = [&events](const Args& args, CommandContext& context) -> Result<Json> {
         auto name = event_name(args);
         if (!name) return fail(name.error());
         // Delivers once to each listening window, in label order, however many times that window
         // called listen.
         for (const auto& label : events.listeners(*name)) {
           context.app.deliver_event(label, *name, payload_of(args));
         }
         return Json();
       }},
      {.name = "event.emit_to",
       .args = {{"target", ArgType::kText},
                {"event", ArgType::kText},
                {"payload", ArgType::kAny, true}},
       .body = [&events](const Args& args, CommandContext& context) -> Result<Json> {
         auto name = event_name(args);
         if (!name) return fail(name.error());
         auto given = args.text("target");
         if (!given) return fail(given.error());
         const std::string& target = **given;
         // A target that is unknown or not listening is not an error; the call simply delivers
         // nothing and answers null.
         if (events.listens(target, *name)) {
           context.app.deliver_event(target, *name, payload_of(args));
         }
         return Json();
       }},
  };
}

std::vector<Command> plugin_commands(const AppConfig& config) {
  return {
      {.name = "opener.open_url",
       .args = {{"url", ArgType::kText}},
       .body = [&config](const Args& args, CommandContext& context) -> Result<Json> {
         auto given = args.text("url");
         if (!given) return fail(given.error());
         const std::string& url = **given;
         // A caller with no grant entry is refused just like a URL outside the grant's opener
         // patterns, and both errors name the URL.
         auto grant = config.grants.find(context.caller);
         if (grant == config.grants.end() || !opener_allows(grant->second, url)) {
           return fail("Not allowed to open url " + url);
         }
         auto opened = context.app.open_in_default_handler(url);
         if (!opened) return fail(opened.error());
         return Json();
       }},
      {.name = "updater.check",
       .mode = RunMode::kTask,
       .body = [&config](const Args&, CommandContext&) -> Result<Json> {
         // Marked to run as a task rather than immediately. It checks against the version from the
         // app identity.
         return check_for_update(config.updater, config.identity.version);
       }},
  };
}

}  // namespace

// Groups are added in this order. The returned table's bodies refer to events and config, which
// must stay alive.
Registry framework_commands(EventHub& events, const AppConfig& config) {
  Registry registry;
  add_all(registry, framework_app_commands(config.identity));
  add_all(registry, framework_window_commands());
  add_all(registry, path_commands());
  add_all(registry, event_commands(events));
  add_all(registry, plugin_commands(config));
  return registry;
}

}  // namespace quenvar::platform

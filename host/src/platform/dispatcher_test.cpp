/*
 * Drives a Dispatcher over a FakeApplication with three windows, a host registry that counts its
 * body runs, and the real framework commands built from the same event hub and config. Every call
 * goes through `call`, which checks that exactly one reply arrived before dispatch returned,
 * including for task commands. The tests cover argument checks, per-window grants for framework
 * commands and for a host command marked needs_grant, exceptions turned into errors, event
 * delivery and the opener's scheme scope.
 */
#include "platform/dispatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/fake/fake_application.h"
#include "platform/framework_commands.h"

namespace quenvar::platform {
namespace {

// Grants shaped like the application's: the overlay may query windows, use
// events, open web and mail addresses and read the secret; the sign-in window
// may only use events; the settings window may call no framework command.
AppConfig test_config() {
  AppConfig config;
  // "secret" is a host command, listed here because it is marked needs_grant; the opener scope
  // admits four schemes.
  config.grants.emplace(
      "main", Grant{.commands = {"app.version", "window.list", "window.title", "window.inner_size",
                                 "window.outer_size", "window.outer_position",
                                 "window.scale_factor", "window.is_visible", "window.is_focused",
                                 "webview.size", "event.listen", "event.unlisten", "event.emit",
                                 "event.emit_to", "opener.open_url", "secret"},
                    .opener_scope = {"mailto:*", "tel:*", "http://*", "https://*"}});
  config.grants.emplace("auth",
                        Grant{.commands = {"event.listen", "event.unlisten", "event.emit"}});
  // "settings" has a grant entry that lists nothing, while "unknown" has no entry at all; the
  // tests expect both to be refused.
  config.grants.emplace("settings", Grant{});
  return config;
}

// A host command that records its calls.
struct Recorder {
  // Only bodies that succeed increment this, so the tests compare it with the number of successful
  // calls to show that a refused call never reached its body.
  int runs = 0;
  Registry registry;
  Recorder() {
    (void)registry.add({.name = "set_height",
                        .args = {{"height", ArgType::kU32}},
                        .body = [this](const Args& args, CommandContext&) -> Result<Json> {
                          ++runs;
                          // Returning the converted height shows what the checker read, e.g. 600.0
                          // comes back as 600.
                          return *args.u32("height");
                        }});
    (void)registry.add({.name = "toggle",
                        .args = {{"fileId", ArgType::kText}},
                        .mode = RunMode::kTask,
                        .body = [this](const Args& args, CommandContext& context) -> Result<Json> {
                          ++runs;
                          // Joining the id with context.caller lets the tests see which window
                          // label reached the body, e.g. "f1@main".
                          return **args.text("fileId") + "@" + context.caller;
                        }});
    (void)registry.add({.name = "secret",
                        .body = [this](const Args&, CommandContext&) -> Result<Json> {
                          ++runs;
                          return "s3cret";
                        },
                        .needs_grant = true});
    (void)registry.add({.name = "throws", .body = [](const Args&, CommandContext&) -> Result<Json> {
                          throw std::runtime_error("boom");
                        }});
    (void)registry.add({.name = "throws_in_task",
                        .mode = RunMode::kTask,
                        .body = [](const Args&, CommandContext&) -> Result<Json> {
                          return Json::parse("{not json");  // nlohmann throws parse_error
                        }});
    (void)registry.add({.name = "upload",
                        .args = {{"fileData", ArgType::kBytes}, {"filename", ArgType::kText}},
                        .body = [this](const Args& args, CommandContext&) -> Result<Json> {
                          ++runs;
                          // The byte count lets a JSON number array and a JSON binary value be
                          // compared as the same kind of argument.
                          return (*args.bytes("fileData"))->size();
                        }});
  }
};

class DispatcherTest : public testing::Test {
 protected:
  DispatcherTest() {
    // The windows exist so that window queries find them; their titles are checked as "title of
    // <label>".
    for (const char* label : {"main", "auth", "settings"}) {
      (void)app.create_window({.label = label, .title = std::string("title of ") + label});
    }
  }

  Result<Json> call(const std::string& caller, std::string_view name, const Json& args) {
    // A starting error makes a missing reply visible as "no reply" instead of a default value.
    Result<Json> answer = fail("no reply");
    int replies = 0;
    dispatcher.dispatch(caller, name, args, [&](Result<Json> result) {
      answer = std::move(result);
      ++replies;
    });
    EXPECT_EQ(replies, 1);
    return answer;
  }

  FakeApplication app;
  EventHub events;
  Recorder host;
  AppConfig config = test_config();
  // Built from the members above it; since members are initialised in declaration order, events
  // and config must be declared before this line.
  Registry framework = framework_commands(events, config);
  // The dispatcher keeps references to app, host.registry, framework and config, so it must be
  // declared after them.
  Dispatcher dispatcher{app, host.registry, framework, config};
};

TEST_F(DispatcherTest, ChecksEveryArgumentBeforeTheBodyRuns) {
  struct Case {
    const char* name;
    Json args;
    // A prefix is enough because several error texts go on past the part checked.
    const char* expected;  // result dump, or the start of the error text
  };
  // 4294967295 is the largest u32 and is accepted, 4294967296 is refused, 54.5 is refused as not
  // whole, an extra key is ignored, an array instead of an object gets a different message, and
  // names match case-sensitively.
  const std::vector<Case> cases{
      {"set_height", {{"height", 600}}, "600"},
      {"set_height", {{"height", 600.0}}, "600"},
      {"set_height", {{"height", 4294967295U}}, "4294967295"},
      {"set_height", {{"height", 54}, {"window", "x"}}, "54"},
      {"set_height", {{"height", -1}}, "invalid args `height` for command `set_height`"},
      {"set_height", {{"height", 54.5}}, "invalid args `height` for command `set_height`"},
      {"set_height", {{"height", 4294967296U}}, "invalid args `height` for command `set_height`"},
      {"set_height", {{"height", "54"}}, "invalid args `height` for command `set_height`"},
      {"set_height", Json::object(), "invalid args `height` for command `set_height`"},
      {"set_height", {{"height", nullptr}}, "invalid args `height` for command `set_height`"},
      {"set_height", Json::array(), "invalid args for command set_height"},
      {"toggle", {{"fileId", "f1"}}, "\"f1@main\""},
      {"toggle", {{"file_id", "f1"}}, "invalid args `fileId` for command `toggle`"},
      {"toggle", {{"fileId", 7}}, "invalid args `fileId` for command `toggle`"},
      {"upload", {{"fileData", {1, 2, 255}}, {"filename", "a.txt"}}, "3"},
      {"upload", {{"fileData", Json::binary({1, 2, 3, 4})}, {"filename", "a"}}, "4"},
      {"upload", {{"fileData", {1, 256}}, {"filename", "a"}}, "invalid args `fileData`"},
      {"upload", {{"fileData", {1, -2}}, {"filename", "a"}}, "invalid args `fileData`"},
      {"upload", {{"fileData", "AQI="}, {"filename", "a"}}, "invalid args `fileData`"},
      {"Set_Height", {{"height", 54}}, "Command Set_Height not found"},
      {"nope", Json::object(), "Command nope not found"},
  };
  int expected_runs = 0;
  for (const auto& c : cases) {
    auto result = call("main", c.name, c.args);
    std::string text = result ? result->dump() : result.error();
    EXPECT_TRUE(text.starts_with(c.expected)) << c.name << " " << c.args.dump() << " -> " << text;
    // A call that succeeded is one that ran its body here, because every host body that returns a
    // value also increments runs.
    if (result) ++expected_runs;
    EXPECT_EQ(host.runs, expected_runs) << "a refused call ran its body: " << c.args.dump();
  }
}

TEST_F(DispatcherTest, FrameworkCommandsFollowEachWindowsGrant) {
  struct Case {
    const char* window;
    const char* command;
    Json args;
    bool allowed;
  };
  // "auth" may emit but not emit_to, "settings" may call no framework command, and a label with no
  // grant entry is refused even app.version.
  const std::vector<Case> cases{
      {"main", "window.list", Json::object(), true},
      {"main", "window.inner_size", Json::object(), true},
      {"main", "app.version", Json::object(), true},
      {"main", "event.listen", {{"event", "auth-success"}}, true},
      {"auth", "event.listen", {{"event", "auth-success"}}, true},
      {"auth", "event.emit", {{"event", "auth-success"}}, true},
      {"auth", "window.list", Json::object(), false},
      {"auth", "event.emit_to", {{"target", "main"}, {"event", "x"}}, false},
      {"settings", "window.list", Json::object(), false},
      {"settings", "event.listen", {{"event", "auth-success"}}, false},
      {"settings", "opener.open_url", {{"url", "https://example.com"}}, false},
      {"unknown", "app.version", Json::object(), false},
  };
  for (const auto& c : cases) {
    auto result = call(c.window, c.command, c.args);
    EXPECT_EQ(result.has_value(), c.allowed)
        << c.window << " " << c.command << ": " << (result ? result->dump() : result.error());
    if (!c.allowed) {
      EXPECT_EQ(result.error(),
                std::string(c.command) + " not allowed on window \"" + c.window + "\"");
    }
  }
  // The refused listen from "settings" must have left no registration behind.
  EXPECT_FALSE(events.listens("settings", "auth-success"));
}

TEST_F(DispatcherTest, WindowQueriesReadTheLabelTheyAreGiven) {
  for (const char* query :
       {"window.title", "window.inner_size", "window.outer_size", "webview.size",
        "window.outer_position", "window.scale_factor", "window.is_visible", "window.is_focused"}) {
    // The queries read another window when given "label"; an unknown label and a non-text label
    // fail in different ways.
    auto answer = call("main", query, {{"label", "auth"}});
    EXPECT_TRUE(answer) << query << ": " << answer.error();
    EXPECT_EQ(call("main", query, {{"label", "nope"}}).error(), "window not found: nope") << query;
    EXPECT_TRUE(call("main", query, {{"label", 7}}).error().starts_with("invalid args `label`"))
        << query;
  }
  EXPECT_EQ(*call("main", "window.title", {{"label", "settings"}}), "title of settings");
  // Without "label" the query reads the calling window.
  EXPECT_EQ(*call("main", "window.title", Json::object()), "title of main");
}

TEST_F(DispatcherTest, AnExceptionBecomesTheCallsErrorAndIsLogged) {
  ::testing::internal::CaptureStderr();
  // Both an immediate body and a task body that throw are answered with an error; stderr is
  // captured to check the logged copy.
  EXPECT_EQ(call("main", "throws", Json::object()).error(), "Internal error in throws: boom");
  auto parsed = call("main", "throws_in_task", Json::object());
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(parsed);
  // The text after the prefix is the library exception's own message.
  EXPECT_TRUE(parsed.error().starts_with("Internal error in throws_in_task: [json.exception"))
      << parsed.error();
  EXPECT_NE(log.find("Internal error in throws: boom\n"), std::string::npos) << log;
  EXPECT_NE(log.find(parsed.error()), std::string::npos) << log;
}

TEST_F(DispatcherTest, HostCommandsRunInEveryWindowWithTheCallerSupplied) {
  // "settings" grants no framework command, yet host commands without needs_grant still run there.
  EXPECT_EQ(call("settings", "toggle", {{"fileId", "a"}})->get<std::string>(), "a@settings");
  EXPECT_EQ(call("auth", "toggle", {{"fileId", "b"}})->get<std::string>(), "b@auth");
}

TEST_F(DispatcherTest, AHostCommandThatNeedsAGrantRunsOnlyWhereGranted) {
  EXPECT_EQ(*call("main", "secret", Json::object()), "s3cret");
  for (const char* window : {"auth", "settings", "unknown"}) {
    EXPECT_EQ(call(window, "secret", Json::object()).error(),
              std::string("secret not allowed on window \"") + window + "\"");
  }
  // Only the call from "main" ran the body.
  EXPECT_EQ(host.runs, 1);
}

TEST_F(DispatcherTest, EventsReachOnlyListeningWindows) {
  ASSERT_TRUE(call("auth", "event.listen", {{"event", "auth-success"}}));
  ASSERT_TRUE(call("main", "event.emit", {{"event", "auth-success"}, {"payload", {{"ok", true}}}}));
  // Only "auth" listens, so the emit from "main" reaches one window, and not the emitter itself.
  ASSERT_EQ(app.deliveries.size(), 1U);
  EXPECT_EQ(app.deliveries[0].label, "auth");
  EXPECT_EQ(app.deliveries[0].payload, (Json{{"ok", true}}));

  ASSERT_TRUE(call("auth", "event.unlisten", {{"event", "auth-success"}}));
  ASSERT_TRUE(call("auth", "event.emit", {{"event", "auth-success"}}));
  // After unlisten the same emit reaches nobody, so the count stays 1.
  EXPECT_EQ(app.deliveries.size(), 1U);
  // An event name with a space and "!" is refused.
  EXPECT_FALSE(call("main", "event.listen", {{"event", "bad name!"}}));
}

TEST_F(DispatcherTest, OpenerOpensOnlyGrantedSchemes) {
  for (const char* url : {"https://example.com/a", "http://x.test", "mailto:a@b.c", "tel:+123",
                          "HTTPS://EXAMPLE.COM"}) {
    EXPECT_TRUE(call("main", "opener.open_url", {{"url", url}})) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "quenvar://x"}) {
    auto refused = call("main", "opener.open_url", {{"url", url}});
    ASSERT_FALSE(refused) << url;
    EXPECT_EQ(refused.error(), std::string("Not allowed to open url ") + url);
  }
  // Only the five allowed addresses were handed to the application to open.
  EXPECT_EQ(app.opened.size(), 5U);
}

}  // namespace
}  // namespace quenvar::platform

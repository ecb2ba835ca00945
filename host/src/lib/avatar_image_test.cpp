/*
 * Tests the avatar fetch without a network. It checks the format sniffer row by row, the request
 * the fetcher builds, the addresses refused before any request is made, and the error text for
 * each kind of bad answer. It also checks the command's grant through a real dispatcher with a
 * fake application.
 */
#include "lib/avatar_image.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "lib/command_table.h"
#include "platform/dispatcher.h"
#include "platform/fake/fake_application.h"

namespace quenvar {
namespace {

using namespace std::string_literals;

// Built with the `s` suffix so that the embedded zero bytes stay part of the string; a plain
// literal would end at the first one.
const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;

TEST(AvatarImage, TellsTheFourImageTypesByTheirBytes) {
  struct Row {
    std::string bytes;
    std::optional<std::string_view> type;
  };
  // The rows include near misses that must all give nullopt: a RIFF container with another tag, a
  // cut-short PNG start, SVG, HTML and empty input.
  for (const Row& row : {
           Row{kPng, "image/png"},
           Row{"\xFF\xD8\xFF\xE0rest", "image/jpeg"},
           Row{"GIF89a....", "image/gif"},
           Row{"GIF87a....", "image/gif"},
           Row{"RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
           Row{"RIFF\x10\0\0\0WAVEfmt "s, std::nullopt},
           Row{"<svg xmlns='http://www.w3.org/2000/svg'/>", std::nullopt},
           Row{"<html>", std::nullopt},
           Row{"\x89PN", std::nullopt},
           Row{"", std::nullopt},
       }) {
    EXPECT_EQ(sniff_image_type(row.bytes), row.type) << row.bytes;
  }
}

// A stand-in for the network: records each request and answers as told.
struct FakeFetch {
  // Answers status 200 with kPng unless a test sets `answer`.
  std::expected<HttpResponse, HttpError> answer = HttpResponse{.status = 200, .body = kPng};
  std::vector<HttpRequest> requests;

  AvatarFetch fn() {
    // The lambda captures `this`, so the FakeFetch must outlive the function it hands out.
    return [this](const HttpRequest& request) {
      requests.push_back(request);
      return answer;
    };
  }
};

TEST(AvatarImage, AnswersAPictureAsADataUrlAskedForSafely) {
  FakeFetch fake;
  auto picture = fetch_avatar_data_url("https://cdn.example/ada.png?s=80", fake.fn());
  ASSERT_TRUE(picture) << picture.error();
  // kPng is sixteen bytes, so its base64 form is 24 characters and ends with two padding signs.
  EXPECT_EQ(*picture, "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==");
  ASSERT_EQ(fake.requests.size(), 1U);
  const HttpRequest& request = fake.requests[0];
  EXPECT_EQ(request.url, "https://cdn.example/ada.png?s=80");
  EXPECT_FALSE(request.post_body.has_value());
  // Redirects stay off, and the byte cap and timeout are the header's constants.
  EXPECT_FALSE(request.follow_redirects);
  EXPECT_EQ(request.max_body, kMaxAvatarBytes);
  EXPECT_EQ(request.timeout, kAvatarTimeout);
}

TEST(AvatarImage, RefusesAddressesOtherThanHttpsWithoutAsking) {
  FakeFetch fake;
  for (const char* url :
       {"http://cdn.example/a.png", "file:///etc/passwd", "data:image/png;base64,", "https://",
        "https:///a.png", "https://cdn.example/a b.png", "https://cdn.example/a.png\r\nX: y",
        "ftp://cdn.example/a.png", ""}) {
    auto picture = fetch_avatar_data_url(url, fake.fn());
    ASSERT_FALSE(picture) << url;
    EXPECT_EQ(picture.error(),
              "Failed to fetch the profile picture: only https addresses are fetched")
        << url;
  }
  // Every refusal comes before the fetch is called.
  EXPECT_TRUE(fake.requests.empty());
  // The scheme is compared without regard to case, so upper-case HTTPS passes.
  EXPECT_TRUE(fetch_avatar_data_url("HTTPS://cdn.example/a.png", fake.fn()));
}

TEST(AvatarImage, SaysWhyAnAnswerIsNotShown) {
  struct Row {
    std::expected<HttpResponse, HttpError> answer;
    std::string error;
  };
  const std::vector<Row> rows = {
      {HttpResponse{.status = 404, .body = kPng}, "404 Not Found"},
      {HttpResponse{.status = 302, .body = ""}, "302 Found"},
      {HttpResponse{.status = 200, .body = "<svg/>"},
       "the answer is not a PNG, JPEG, GIF or WebP picture"},
      {std::unexpected(HttpError{.text = "Failure writing output", .body_too_large = true}),
       "the picture is larger than 1 MiB"},
      {std::unexpected(HttpError{.text = "Timeout was reached"}), "Timeout was reached"},
  };
  // Each row gets a fresh fake that gives only that row's answer. Every error keeps the common
  // prefix followed by the row's reason.
  for (const Row& row : rows) {
    FakeFetch fake{.answer = row.answer};
    auto picture = fetch_avatar_data_url("https://cdn.example/a.png", fake.fn());
    ASSERT_FALSE(picture) << row.error;
    EXPECT_EQ(picture.error(), "Failed to fetch the profile picture: " + row.error);
  }
}

class FetchAvatarCommandTest : public testing::Test {
 protected:
  FetchAvatarCommandTest() {
    // Registers the command with the fake fetch in its own registry, so the dispatcher runs it
    // without touching the network.
    for (Command& command : avatar_image_commands(fake.fn())) {
      EXPECT_TRUE(host.add(std::move(command)));
    }
  }

  // The test expects the answer to be set before dispatch returns; if none came, the check fails
  // and "no answer" is returned.
  Result<Json> call(const std::string& caller, const Json& args) {
    std::optional<Result<Json>> answer;
    dispatcher.dispatch(caller, "fetch_avatar", args,
                        [&](Result<Json> result) { answer = std::move(result); });
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(fail("no answer"));
  }

  FakeFetch fake;
  platform::FakeApplication app;
  Registry host;
  Registry framework;
  platform::Dispatcher dispatcher{app, host, framework, config::app_config()};
};

TEST_F(FetchAvatarCommandTest, AnswersOnlyTheWindowsThatShowPictures) {
  // Also checks that the app's full registry includes the command.
  EXPECT_NE(build_registry().find("fetch_avatar"), nullptr);
  const Json args = {{"url", "https://cdn.example/a.png"}};
  auto answer = call("settings", args);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==");
  // The overlay and sign-in windows are refused by the dispatcher before the fetch runs, so only
  // the settings call ever reached the fake.
  for (const char* caller : {"main", "auth"}) {
    auto refused = call(caller, args);
    ASSERT_FALSE(refused) << caller;
    EXPECT_EQ(refused.error(),
              std::string("fetch_avatar not allowed on window \"") + caller + "\"");
  }
  EXPECT_EQ(fake.requests.size(), 1U);

  // A missing url is refused with an error that names the argument.
  auto missing = call("settings", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("url"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace quenvar

/*
 * Tests the ".env" reader end to end: parse_env_text on literal text, read_env_file merging into
 * an existing map, read_env_files walking the working directory and source folders, and
 * client_config and endpoints_from_env using file values. The filesystem tests run inside a
 * GoogleSandbox, which supplies the source and working directories and an env() handle that sets
 * or unsets process variables, so each test can show that files never reach the process
 * environment.
 */
#include "google_oauth/env_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "google_oauth/settings.h"
#include "google_oauth/testing/test_support.h"

namespace quenvar::google_oauth::test_support {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// One text covers each accepted form: a comment, a blank line, a spaced key with a " #" comment,
// "export", single quotes keeping "#", double-quote escapes, "#" inside an unquoted value, an
// empty value, a quoted value spanning lines and a CRLF ending.
TEST(EnvFile, ParsesTheUsualForms) {
  auto entries = parse_env_text(
      "# comment\n"
      "\n"
      "PLAIN=value\n"
      "  SPACED = some value   # trailing comment\n"
      "export EXPORTED=yes\n"
      "SINGLE='it is #not a comment'\n"
      "DOUBLE=\"line\\nnext \\\"q\\\" \\$HOME\"\n"
      "HASH=a#b\n"
      "EMPTY=\n"
      "MULTI=\"one\ntwo\"\n"
      "CRLF=win\r\n");
  ASSERT_TRUE(entries) << entries.error();
  // ElementsAre also checks file order, which the parser keeps, unlike the sorted EnvValues map.
  EXPECT_THAT(*entries,
              ElementsAre(Pair("PLAIN", "value"), Pair("SPACED", "some value"),
                          Pair("EXPORTED", "yes"), Pair("SINGLE", "it is #not a comment"),
                          Pair("DOUBLE", "line\nnext \"q\" $HOME"), Pair("HASH", "a#b"),
                          Pair("EMPTY", ""), Pair("MULTI", "one\ntwo"), Pair("CRLF", "win")));
}

TEST(EnvFile, RejectsMalformedLines) {
  // Each text breaks a different rule: no "=", an empty key, an unclosed double quote, and a space
  // inside the key.
  for (const char* text : {"NOEQUALS\n", "=value\n", "KEY=\"open\n", "BAD KEY=1\n"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_env_text(text));
  }
}

TEST(EnvFile, ReadingKeepsTheFirstValueAndLeavesTheEnvironmentAlone) {
  GoogleSandbox sandbox;
  // Unset first so the closing getenv check can only pass if reading never set the variable.
  sandbox.env().unset("QUENVAR_TEST_NEW");
  write_file_text(sandbox.source_dir() / ".env",
                  "QUENVAR_TEST_NEW=first\nQUENVAR_TEST_NEW=second\n");
  // KNOWN is already present, so other.env's "after" must be skipped, just as .env's second
  // QUENVAR_TEST_NEW line loses to its first.
  EnvValues values{{"KNOWN", "before"}};
  write_file_text(sandbox.source_dir() / "other.env", "KNOWN=after\n");
  ASSERT_TRUE(read_env_file(sandbox.source_dir() / ".env", values));
  ASSERT_TRUE(read_env_file(sandbox.source_dir() / "other.env", values));
  EXPECT_EQ(values, (EnvValues{{"KNOWN", "before"}, {"QUENVAR_TEST_NEW", "first"}}));
  EXPECT_EQ(std::getenv("QUENVAR_TEST_NEW"), nullptr);
}

TEST(EnvFile, SuppliesOnlyTheClientAndFlowSettingsAndNeverOverridesTheProcess) {
  GoogleSandbox sandbox;
  sandbox.env().set("GOOGLE_CLIENT_SECRET", "from-process");
  const EnvValues files{{"GOOGLE_CLIENT_ID", "id-from-file"},
                        {"GOOGLE_CLIENT_SECRET", "secret-from-file"},
                        {"GOOGLE_OAUTH_FLOW", "web"},
                        {"GOOGLE_REDIRECT_URI", "http://localhost:3001/cb"},
                        {"GOOGLE_TOKEN_URI", "http://attacker.example/token"}};
  // The process value of GOOGLE_CLIENT_SECRET beats the file's, while id, flow and redirect come
  // from the file map because the process does not set them.
  ClientConfig client = client_config(files);
  EXPECT_EQ(client.client_id, "id-from-file");
  EXPECT_EQ(client.client_secret, "from-process");
  EXPECT_EQ(client.oauth_flow, "web");
  EXPECT_EQ(client.redirect_uri, "http://localhost:3001/cb");
  // Endpoints come from the process environment only.
  EXPECT_EQ(endpoints_from_env()->token_uri, kDefaultTokenUri);
}

TEST(EnvFile, LoadsFromTheWorkingDirectoryUpAndFromTheSourceFolders) {
  GoogleSandbox sandbox;
  for (const char* name : {"QUENVAR_TEST_CWD", "QUENVAR_TEST_SRC", "QUENVAR_TEST_PARENT"}) {
    sandbox.env().unset(name);
  }
  // The working directory is <root>/work; its parent <root> holds the file.
  write_file_text(sandbox.work_dir().parent_path() / ".env", "QUENVAR_TEST_CWD=1\n");
  write_file_text(sandbox.source_dir() / ".env", "QUENVAR_TEST_SRC=1\n");
  write_file_text(sandbox.source_dir().parent_path() / ".env", "QUENVAR_TEST_PARENT=1\n");

  OutputCapture capture;
  EnvValues values = read_env_files(sandbox.source_dir());
  capture.stop();

  // All three files contribute because their keys differ; a shared key would keep the working
  // directory's value, read first.
  EXPECT_EQ(values, (EnvValues{{"QUENVAR_TEST_CWD", "1"},
                               {"QUENVAR_TEST_PARENT", "1"},
                               {"QUENVAR_TEST_SRC", "1"}}));
  std::string src = (sandbox.source_dir() / ".env").string();
  std::string parent = (sandbox.source_dir().parent_path() / ".env").string();
  // The third file is the source folder's again, reached through the parent.
  std::string again = (sandbox.source_dir().parent_path() / "host" / ".env").string();
  // The working directory's file is read without a log line; the source folder's file is logged
  // twice under two paths, and its second read adds nothing because its key is already held.
  EXPECT_EQ(capture.out(), "[OAuth][Connect] Loaded env from \"" + src + "\"\n" +
                               "[OAuth][Connect] Loaded env from \"" + parent + "\"\n" +
                               "[OAuth][Connect] Loaded env from \"" + again + "\"\n");
}

}  // namespace
}  // namespace quenvar::google_oauth::test_support

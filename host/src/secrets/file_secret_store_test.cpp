/*
 * Exercises FileSecretStore against the fixture's temporary folder: round trips and the exact file
 * layout, concurrent writers, owner-only modes under a hostile umask, a write cut off by a
 * file-size limit, a symbolic link at the file's name, and files it cannot parse. FileSizeLimit
 * lowers RLIMIT_FSIZE and ignores SIGXFSZ for its lifetime, so an oversized write fails with an
 * error instead of ending the process, and it restores both when destroyed. entries_in counts what
 * is left in the data folder.
 */
#include "secrets/file_secret_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>
#include <vector>

#include "secrets/testing/keys.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

namespace quenvar::secrets {
namespace {

namespace fs = std::filesystem;
using test_support::file_text;
using test_support::mode_of;
using test_support::TempDir;

using testing_support::kAbsent;
using testing_support::kClaude;
using testing_support::kGoogle;
using testing_support::kOpenAi;

std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Files this process writes may grow to `bytes` and no further while this
// lives; a write past it fails with EFBIG instead of raising SIGXFSZ. Limits
// hold for root too, unlike permissions.
class FileSizeLimit {
 public:
  // The signal is ignored first, in the initializer, so the lowered limit cannot raise SIGXFSZ;
  // only the soft limit rlim_cur changes, and the hard limit is kept.
  explicit FileSizeLimit(rlim_t bytes) : previous_handler_(::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Restores the limit first, then the previous handler.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previous_handler_);
  }
  // Not copyable, since a copy would restore the limit and handler a second time.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previous_handler_;
};

class FileSecretStoreTest : public testing::Test {
 protected:
  fs::path data() const { return temp_.path() / "data"; }
  fs::path file() const { return data() / "secrets.json"; }

  TempDir temp_;
  // Built after temp_ because members are initialised in declaration order; the data folder itself
  // does not exist until a call creates it.
  FileSecretStore store_{data()};
};

TEST_F(FileSecretStoreTest, KeepsEachKindAndIdApartAndGoesWithTheLastSecret) {
  EXPECT_EQ(store_.read(kOpenAi), kAbsent);
  ASSERT_TRUE(store_.write(kOpenAi, "sk-open"));
  ASSERT_TRUE(store_.write(kClaude, "sk-claude"));
  // The value holds quotes and a newline, so the round trip shows JSON escaping is undone on read.
  ASSERT_TRUE(store_.write(kGoogle, "{\"access_token\": \"ya29\"}\n"));
  ASSERT_TRUE(store_.write(kOpenAi, "sk-open-2"));

  EXPECT_EQ(store_.read(kOpenAi), "sk-open-2");
  EXPECT_EQ(store_.read(kClaude), "sk-claude");
  EXPECT_EQ(store_.read(kGoogle), "{\"access_token\": \"ya29\"}\n");
  // An id taken from another kind is absent: lookups need both kind and id to match.
  EXPECT_EQ(store_.read({.kind = "google-tokens", .id = "openai"}), kAbsent);
  // The expected text keeps insertion order (openai before claude), the rewritten openai value
  // stays in its place, and kGoogle's id is stored under the empty key.
  EXPECT_EQ(file_text(file()),
            "{\n  \"api-key\": {\n    \"openai\": \"sk-open-2\",\n    \"claude\": \"sk-claude\"\n"
            "  },\n  \"google-tokens\": {\n    \"\": \"{\\\"access_token\\\": \\\"ya29\\\"}\\n\"\n"
            "  }\n}");

  ASSERT_TRUE(store_.erase(kOpenAi));
  // A second erase of the same key still succeeds.
  ASSERT_TRUE(store_.erase(kOpenAi));
  EXPECT_EQ(store_.read(kOpenAi), kAbsent);
  EXPECT_EQ(store_.read(kClaude), "sk-claude");
  ASSERT_TRUE(store_.erase(kClaude));
  ASSERT_TRUE(store_.erase(kGoogle));
  // Erasing the last secret removes the file and leaves nothing else behind.
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(entries_in(data()), 0u);
}

// Commands run as tasks side by side; each change rewrites the whole file,
// so one made from a stale read would drop the other's key.
TEST_F(FileSecretStoreTest, WritesFromManyThreadsAtOnceAllLand) {
  constexpr int kThreads = 8;
  constexpr int kEach = 10;
  std::vector<std::jthread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        EXPECT_TRUE(store_.write({.kind = "api-key", .id = id}, "sk-" + id));
      }
    });
  }
  // Clearing the vector joins every jthread, so all writes have finished before entries is read.
  writers.clear();
  auto entries = store_.entries();
  ASSERT_TRUE(entries) << entries.error();
  // 8 threads × 10 writes give 80 distinct ids, and every one must be present.
  EXPECT_EQ(entries->size(), std::size_t{kThreads * kEach});
  EXPECT_EQ(store_.read({.kind = "api-key", .id = "7-9"}), "sk-7-9");
}

TEST_F(FileSecretStoreTest, FolderAndFileAreTheOwnersAlone) {
  // A umask that would take owner bits too, and one that leaves others' in.
  const mode_t previous = ::umask(0277);
  auto written = store_.write(kOpenAi, "sk-open");
  ::umask(previous);
  ASSERT_TRUE(written) << written.error();
  // 0700 and 0600 despite the 0277 umask show the modes are set outright rather than left to
  // creation.
  EXPECT_EQ(mode_of(data()), 0700u);
  EXPECT_EQ(mode_of(file()), 0600u);
  EXPECT_EQ(store_.read(kOpenAi), "sk-open");

  // Widened modes must be narrowed again by the next write.
  fs::permissions(data(), fs::perms(0755));
  fs::permissions(file(), fs::perms(0644));
  ASSERT_TRUE(store_.write(kClaude, "sk-claude"));
  EXPECT_EQ(mode_of(data()), 0700u);
  EXPECT_EQ(mode_of(file()), 0600u);
}

TEST_F(FileSecretStoreTest, AFailedWriteLeavesThePreviousFileWhole) {
  ASSERT_TRUE(store_.write(kOpenAi, "sk-open"));
  const std::string before = file_text(file());
  {
    // The limit allows only 16 bytes beyond the current file, far less than the 4096-byte value
    // needs.
    FileSizeLimit limit(before.size() + 16);
    auto written = store_.write(kClaude, std::string(4096, 'k'));
    ASSERT_FALSE(written);
    // The error is the system's text for EFBIG.
    EXPECT_EQ(written.error(), "File too large");
  }
  // The old content survives byte for byte, and the failed secret cannot be read.
  EXPECT_EQ(file_text(file()), before);
  EXPECT_EQ(store_.read(kOpenAi), "sk-open");
  EXPECT_EQ(store_.read(kClaude), kAbsent);
  EXPECT_EQ(entries_in(data()), 1u) << "the half-written copy is left behind";
}

TEST_F(FileSecretStoreTest, RefusesASymlinkedFileAndLeavesWhatItNames) {
  const fs::path elsewhere = temp_.path() / "elsewhere.json";
  // The target holds a valid record, so a store that followed the link would read "planted".
  std::ofstream(elsewhere) << R"({"api-key": {"openai": "planted"}})";
  fs::create_directories(data());
  fs::create_symlink(elsewhere, file());

  auto read = store_.read(kOpenAi);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "\"" + file().native() + "\" is a symbolic link; not following it");
  // Write, erase and clear are refused as well, and the link and its target are left unchanged.
  EXPECT_FALSE(store_.write(kOpenAi, "sk-open"));
  EXPECT_FALSE(store_.erase(kOpenAi));
  EXPECT_FALSE(store_.clear());

  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(file_text(elsewhere), R"({"api-key": {"openai": "planted"}})");
}

TEST_F(FileSecretStoreTest, AFileItCannotReadIsReportedAndNeverOverwritten) {
  // Cut-short JSON, a value that is not a string, and a top level that is not an object each fail
  // parsing or the record check.
  const std::string cases[] = {
      R"({"api-key": {"openai": "sk-cut-sh)",          // cut short
      R"({"api-key": {"openai": ["sk-in-a-list"]}})",  // not the expected form
      R"(["sk-in-a-list"])",
  };
  fs::create_directories(data());
  for (const std::string& text : cases) {
    std::ofstream(file()) << text;
    const std::string why = "\"" + file().native() +
                            "\" is not a secrets file this version can read; it is left as it is";
    // Every loading call gives the identical error, and the file's text is unchanged even after
    // write and erase have tried it.
    EXPECT_EQ(store_.read(kOpenAi), Result<std::optional<std::string>>(fail(why))) << text;
    EXPECT_EQ(store_.write(kClaude, "sk-claude"), Result<>(fail(why))) << text;
    EXPECT_EQ(store_.erase(kOpenAi), Result<>(fail(why))) << text;
    const auto entries = store_.entries();
    ASSERT_FALSE(entries) << text;
    EXPECT_EQ(entries.error(), why);
    EXPECT_EQ(file_text(file()), text);
  }
}

}  // namespace
}  // namespace quenvar::secrets

// Concurrent updates of the index, from threads and from processes, and what
// a failed or killed index write leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "file_storage/clock_ids.h"
#include "file_storage/extraction.h"
#include "file_storage/file_io.h"
#include "file_storage/testing/store_fixture.h"

namespace quenvar::file_storage {
namespace {

namespace fs = std::filesystem;
using test_support::bytes_of;

class ConcurrencyTest : public test_support::StoreTest {
 protected:
  std::vector<FileInfo> entries(std::size_t count, std::size_t content_bytes) {
    std::vector<FileInfo> list;
    for (std::size_t i = 0; i < count; ++i) {
      list.push_back(FileInfo{.id = "id-" + std::to_string(i),
                              .name = "f.txt",
                              .file_type = "txt",
                              .size = content_bytes,
                              .upload_date = "d",
                              .content = std::string(content_bytes, 'x'),
                              .summary = "s"});
    }
    return list;
  }

  std::vector<std::string> stray_files() const {
    wait_for_background_removals();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(uploads())) {
      if (entry.path().filename() != "index.json") names.push_back(entry.path().filename());
    }
    return names;
  }
};

TEST_F(ConcurrencyTest, HundredUploadsAtOnceKeepEveryEntry) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 100; ++i) {
    threads.emplace_back([this, i] {
      auto record = call("upload_file", {{"fileData", bytes_of("text " + std::to_string(i))},
                                         {"filename", std::to_string(i) + ".txt"}});
      EXPECT_TRUE(record) << record.error();
    });
  }
  for (auto& thread : threads) thread.join();
  auto listed = store().list_files();
  ASSERT_TRUE(listed);
  std::set<std::string> names, ids;
  for (const FileInfo& info : *listed) {
    names.insert(info.name);
    ids.insert(info.id);
  }
  EXPECT_EQ(listed->size(), 100u);
  EXPECT_EQ(names.size(), 100u);
  EXPECT_EQ(ids.size(), 100u);
}

TEST_F(ConcurrencyTest, ProcessesDoNotInterleaveTheirUpdates) {
  std::vector<pid_t> children;
  for (int child = 0; child < 4; ++child) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each process has its own in-process lock; only the folder lock is shared.
      auto own = FileStorage::open_at(root_.path());
      int failures = 0;
      for (int i = 0; i < 25; ++i) {
        if (!upload_file(*own, bytes_of("x"),
                         std::to_string(child) + "-" + std::to_string(i) + ".txt")) {
          ++failures;
        }
        if (!own->toggle_context(own->list_files()->front().id)) ++failures;
      }
      ::_exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto listed = store().list_files();
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 100u);
  std::set<std::string> ids;
  for (const FileInfo& info : *listed) ids.insert(info.id);
  EXPECT_EQ(ids.size(), 100u);  // forked processes must not draw the same ids
  // 100 toggles of the first entry: an even number, so it ends enabled.
  EXPECT_TRUE(listed->front().is_context_enabled);
}

TEST_F(ConcurrencyTest, AFailedWriteLeavesTheOldIndexAndNoTemporaryFile) {
  const auto before = entries(1, 10);
  ASSERT_TRUE(store().save_index(before));
  const std::string old_text = test_support::file_text(index_file());
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Files may grow to 64 KiB only: the 1 MiB index cannot be written.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto saved = store().save_index(entries(1, 1 << 20));
    ::_exit(saved ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed";
  EXPECT_EQ(test_support::file_text(index_file()), old_text);
  EXPECT_EQ(*store().list_files(), before);
  EXPECT_TRUE(stray_files().empty());
}

TEST_F(ConcurrencyTest, AKilledWriterLeavesTheOldOrTheNewIndex) {
  const auto small = entries(1, 100);
  const auto large = entries(4, 2 << 20);  // 8 MiB: slow enough to be caught mid-write
  ASSERT_TRUE(store().save_index(small));
  for (int round = 0; round < 10; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) (void)store().save_index(i % 2 ? small : large);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    auto listed = store().list_files();
    ASSERT_TRUE(listed) << "round " << round << ": " << listed.error();
    EXPECT_TRUE(*listed == small || *listed == large) << "round " << round;
  }
}

TEST_F(ConcurrencyTest, TheNextWriteSweepsWhatKilledWritersLeft) {
  ASSERT_TRUE(store().save_index({}));
  auto kept = upload_file(store(), bytes_of("kept"), "kept.txt");
  ASSERT_TRUE(kept);
  test_support::write_file_text(uploads() / "index.json.tmp-0b1c", "half an index");
  // The replaced index's second name, as a writer that died before removing
  // it leaves it: never read as the index.
  test_support::write_file_text(uploads() / ("index.json.tmp-old-" + new_file_id()), "[]");
  ASSERT_EQ(store().list_files()->size(), 1u);
  test_support::write_file_text(uploads() / new_file_id(), "a copy whose upload never finished");
  test_support::write_file_text(uploads() / "notes.txt", "not ours to remove");
  ASSERT_TRUE(store().toggle_context(kept->id));
  const auto strays = stray_files();
  std::set<std::string> left(strays.begin(), strays.end());
  EXPECT_EQ(left, (std::set<std::string>{kept->id, "notes.txt"}));
}

// A child forked while the parent still removes a replaced index has no
// such removal of its own to wait for before its writes.
TEST_F(ConcurrencyTest, AForkedChildWritesWhileItsParentsRemovalRuns) {
  const auto large = entries(4, 2 << 20);
  ASSERT_TRUE(store().save_index(large));
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(store().save_index(large));  // the 8 MiB replaced goes in the background
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(20);  // a hang ends the child by a signal
      ::_exit(store().save_index(entries(1, 100)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(*store().list_files(), entries(1, 100));
  }
  // What the children's _exit left unremoved, the next write sweeps.
  ASSERT_TRUE(store().save_index({}));
  EXPECT_TRUE(stray_files().empty());
}

TEST_F(ConcurrencyTest, AnUploadThatFailsToWriteLeavesNoPartialCopy) {
  ASSERT_TRUE(store().save_index({}));
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A full disk, as far as this process can tell: files stop at 64 KiB.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto uploaded = upload_file(store(), bytes_of(std::string(450 * 1024, 'x')), "big.txt");
    ::_exit(uploaded ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the upload should have failed";
  EXPECT_TRUE(stray_files().empty());
  EXPECT_TRUE(store().list_files()->empty());
}

TEST_F(ConcurrencyTest, UploadsDuringWipesNeverLeaveAnEntryWithoutItsCopy) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 40; ++i) {
    threads.emplace_back([this, i] {
      if (i % 4 == 0) {
        EXPECT_TRUE(store().wipe_all());
      } else {
        EXPECT_TRUE(upload_file(store(), bytes_of("text"), std::to_string(i) + ".txt"));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto listed = store().list_files();
  ASSERT_TRUE(listed);
  for (const FileInfo& info : *listed) {
    EXPECT_TRUE(fs::exists(store().stored_copy(info.id).value())) << info.name;
  }
}

}  // namespace
}  // namespace quenvar::file_storage

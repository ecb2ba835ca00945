#include "lib/conversation_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace quenvar {
namespace {

namespace fs = std::filesystem;

class ConversationExportTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("quenvar-export-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }

  std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path base_;
};

TEST_F(ConversationExportTest, CreatesMemoryFolderAndReplacesTheFile) {
  const std::string name = "conversation_2025-03-04T05-06-07-089Z.json";
  ASSERT_TRUE(write_conversation_to_file(base_, "{\n  \"id\": \"conv_1\"\n}", name));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(write_conversation_to_file(base_, "{}", name));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Conversation written to: \"" + (base_ / "memory" / name).string() + "\"\n");
  EXPECT_EQ(read(base_ / "memory" / name), "{}");
}

TEST_F(ConversationExportTest, RefusesNamesThatLeaveTheFolder) {
  const std::vector<std::string> names{
      "", ".", "..", "../escape.json", "a/b.json", "a\\b.json", std::string("a\0b", 3)};
  for (const std::string& name : names) {
    auto result = write_conversation_to_file(base_, "{}", name);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error(), "Invalid file name: " + name);
  }
  EXPECT_FALSE(fs::exists(base_ / "memory"));
  EXPECT_FALSE(fs::exists(base_ / "escape.json"));
}

TEST_F(ConversationExportTest, FolderAndFileFailuresHaveTheirTexts) {
  std::ofstream(base_ / "memory") << "not a folder";
  auto blocked = write_conversation_to_file(base_, "{}", "c.json");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Failed to write file: ")) << blocked.error();

  auto missing_base = write_conversation_to_file(base_ / "gone" / "deeper", "{}", "c.json");
  ASSERT_FALSE(missing_base);
  EXPECT_TRUE(missing_base.error().starts_with("Failed to create memory directory: "))
      << missing_base.error();
}

}  // namespace
}  // namespace quenvar

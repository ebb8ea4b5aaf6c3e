#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "atk/core/file_utils.h"
#include "ink_tables.h"
#include "velinor/engine/error.h"

namespace {

using namespace atk::core;

TEST(Paths, StringFunctions) {
  struct Case {
    std::string got, expected;
  };
  const Case cases[] = {
      {FileUtils::separator("C:\\dir\\file"), "\\"},
      {FileUtils::separator("a/b\\c"), "/"},
      {FileUtils::separator("name"), "/"},
      {FileUtils::removeSlashAtEndOfPath("/a/b/"), "/a/b"},
      {FileUtils::removeSlashAtEndOfPath("/a/b"), "/a/b"},
      {FileUtils::removeSlashAtEndOfPath(""), ""},
      {FileUtils::addSlashAtEndOfPath("a\\b\\", "/"), "a\\b/"},
      {FileUtils::addSlashAtEndOfPath("a/b", ""), "a/b/"},
      {FileUtils::appendPaths("/a", "/b"), "/a/b"},
      {FileUtils::appendPaths("/a/", "b"), "/a/b"},
      {getParentPath("/a/b/c", false), "/a/b"},
      {getParentPath("/a/b/c", true), "/a/b/"},
      {getParentPath("/a/b/", false), "/a"},
      {getParentPath("file", false), "."},
      {getParentPath("file", true), "./"},
      {getParentPath("/file", false), ""},
      {getFileName("dir/name.txt", false), "name.txt"},
      {getFileName("dir/name.txt", true), "name"},
      {getFileName("a\\b\\c", false), "a\\b\\c"},
      {getExtensionFromPath("photo.JPG", true), ".jpg"},
      {getExtensionFromPath("name", false), "name"},
      {FileUtils::addDotAtFileExtension("png"), ".png"},
      {FileUtils::addDotAtFileExtension(".png"), ".png"},
      {FileUtils::relativePath("/base", "/base/x"), "/x"},
      {FileUtils::relativePathFromAbsolute("/base", "/base/x"), "/x"},
      {FileUtils::replaceWinSeparatorFromPath("a\\b\\c"), "a/b/c"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  const std::pair<const char*, bool> absolute[] = {{"/x", true}, {"/", true}, {"//x", false}, {"x/y", false}};
  for (const auto& [path, expected] : absolute) EXPECT_EQ(FileUtils::isAbsolutePath(path), expected) << path;
  EXPECT_THROW(FileUtils::relativePath("/base/long", "/b"), std::out_of_range);
  EXPECT_TRUE(isLowercaseStringEqual("ABC", "abc"));
  EXPECT_TRUE(stringOrder("ab", "abc"));
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/atk_paths_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root); }
  static void write(const std::string& path, const std::string& bytes) { std::ofstream(path) << bytes; }

  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
  std::string root;
};

TEST_F(Files, HashesSizesAndRemovals) {
  write(root + "/empty", "");
  write(root + "/three", "abc");
  EXPECT_EQ(FileUtils::sha256(root + "/empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(FileUtils::sha256(root + "/missing"), "");
  EXPECT_EQ(FileUtils::fileSize(root + "/three"), 3);
  EXPECT_EQ(FileUtils::fileSize(root + "/missing"), 0);
  EXPECT_FALSE(FileUtils::removeFile(root + "/missing"));
  EXPECT_TRUE(FileUtils::removeFile(root + "/three"));
  EXPECT_FALSE(FileUtils::isFileExists(root + "/three"));
  EXPECT_TRUE(FileUtils::createFolders(root + "/x/y"));
  EXPECT_FALSE(FileUtils::createFolders(root + "/x/y"));
  write(root + "/x/y/page1.png", "1");
  write(root + "/x/y/page2.png", "2");
  write(root + "/x/y/other.png", "3");
  EXPECT_EQ(FileUtils::findFiles(root + "/x/y", "page").size(), 2u);
  EXPECT_TRUE(FileUtils::removeFiles(root + "/x/y", "page"));
  EXPECT_EQ(FileUtils::findFiles(root + "/x/y", "").size(), 1u);
}

TEST_F(Files, RelativePathsNeedALeadingBase) {
  EXPECT_EQ(getRelativePath("/x/a/b", "/x/a", false), "b");
  EXPECT_EQ(getRelativePath("/x/a/b", "/a", false), "/x/a/b");     // "/a" inside the path does not count
  EXPECT_EQ(getRelativePath("/x/ab/c", "/x/a", false), "/x/ab/c");  // nor a base that stops inside a name
}

TEST_F(Files, CopyDirectory) {
  FileUtils::createFolders(root + "/src/sub");
  write(root + "/src/sub/f", "data");
  FileUtils::createFolders(root + "/dst/old");
  copyDirectory(root + "/src", root + "/dst", true);
  EXPECT_TRUE(FileUtils::isFileExists(root + "/dst/sub/f"));
  EXPECT_FALSE(FileUtils::isFileExists(root + "/dst/old"));

  for (const std::string& into : {root + "/src/inner", root + "/src", root})
    try {
      copyDirectory(root + "/src", into, true);
      ADD_FAILURE() << into;
    } catch (const velinor::engine::EngineError& error) {
      EXPECT_EQ(error.code, QE_INVALID_ARGUMENT);
    }
  EXPECT_TRUE(FileUtils::isFileExists(root + "/src/sub/f"));  // nothing was removed
  copyDirectory(root + "/src", root + "/srcCopy", false);      // a sibling whose name extends the source's
  EXPECT_TRUE(FileUtils::isFileExists(root + "/srcCopy/sub/f"));

  // A file where the walk must make a folder: the walk ends and the caller gets the engine's error.
  FileUtils::createFolders(root + "/blocked");
  write(root + "/blocked/sub", "in the way");
  EXPECT_THROW(copyDirectory(root + "/src", root + "/blocked", false), velinor::engine::EngineError);
}

}  // namespace

// Package checks of the sanitizer over real archives and folders, damaged by the tests.
#include "doc_engine.h"
#include "package/sanitizer.h"

namespace doctest {
namespace {

using SanitizerFileTest = DocEngineTest;

// A zip holding "index.xml" with that text, written by the core's archive writer.
void writeIndexZip(QeModuleContext* context, void* fileSystem, const std::string& path, const std::string& index) {
  void* archive = qeServices(context)->files->openArchive(context, fileSystem, path.c_str());
  ASSERT_NE(archive, nullptr);
  const std::string source = path + ".index";
  spit(source, index);
  ASSERT_TRUE(qeServices(context)->files->copy(context, archive, source.c_str(), "index.xml"));
  ASSERT_TRUE(qeServices(context)->files->commitArchive(context, archive));
  qeServices(context)->holds->releaseObject(context, archive);
  fs::remove(source);
}

std::string slurpIfAny(const std::string& path) { return fs::exists(path) ? slurp(path) : std::string(); }

constexpr const char* kGood = "<document><pages/><objects/></document>";

TEST_F(SanitizerFileTest, ArchivesAndIndexesAreCheckedInTurn) {
  struct Case {
    const char* name;
    const char* index;  // null: no package file at all; "junk": a file that is not a zip
    int32_t result;
    const char* line;   // the line appended, or empty
  };
  const Case cases[] = {
      {"not a zip", "junk", 1, "corruption type 1.1: found corrupted file archive\n"},
      {"missing package", nullptr, 2, "corruption type 2: found file index that can not be loaded\n"},
      {"valid index", kGood, 0, ""},
      {"two pages", "<document><pages/><pages/><objects/></document>", 3,
       "corruption type 3.2: found file index without pages or objects node\n"},
      {"no objects", "<document><pages/></document>", 3,
       "corruption type 3.2: found file index without pages or objects node\n"},
      {"no document", "<index><pages/><objects/></index>", 3,
       "corruption type 3.1: found file index without document node\n"},
  };
  std::string log;
  std::string expected;
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = (root / ("p" + std::to_string(n++) + ".mirra")).string();
    if (c.index && std::string(c.index) == "junk") {
      spit(path, "PK\x03\x04 not really a zip");
    } else if (c.index) {
      ASSERT_NO_FATAL_FAILURE(writeIndexZip(context, fileSystem, path, c.index)) << c.name;
    }
    const std::string before = slurpIfAny(path);
    EXPECT_EQ(doc::sanitizer::verifyFile(context, path.c_str(), nullptr, log), c.result) << c.name;
    expected += c.line;
    // Every finding is kept, across checks.
    EXPECT_EQ(log, expected) << c.name;
    // The check reads only.
    EXPECT_EQ(slurpIfAny(path), before) << c.name;
    EXPECT_FALSE(fs::exists(path + "-files") && !fs::is_empty(path + "-files")) << c.name;
  }
}

TEST_F(SanitizerFileTest, AnUnpackedFolderAndAnotherWorkingFolder) {
  const std::string folder = (root / "open.mirra").string();
  fs::create_directories(folder);
  spit(folder + "/index.xml", kGood);
  std::string log;
  EXPECT_EQ(doc::sanitizer::verifyFile(context, folder.c_str(), nullptr, log), 0);
  EXPECT_EQ(log, "");

  // A package checked with a working folder elsewhere.
  const std::string path = (root / "w.mirra").string();
  ASSERT_NO_FATAL_FAILURE(writeIndexZip(context, fileSystem, path, "<document><pages/></document>"));
  fs::create_directories(root / "tmp");
  EXPECT_EQ(doc::sanitizer::verifyFile(context, path.c_str(), (root / "tmp").string().c_str(), log), 3);
  EXPECT_EQ(log, "corruption type 3.2: found file index without pages or objects node\n");
  EXPECT_EQ(doc::sanitizer::verifyFile(context, nullptr, nullptr, log), -1);
  clearError();
}

}  // namespace
}  // namespace doctest

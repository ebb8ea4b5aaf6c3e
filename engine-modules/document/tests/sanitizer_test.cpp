// Package checks of the sanitizer over real archives and folders, damaged by the tests.
#include "doc_engine.h"
#include "package/sanitizer.h"
#include "qe/alloc_walk.h"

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
      {"index does not parse", "<document><pages/>", 2,
       "corruption type 2: found file index that can not be loaded\n"},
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

// A failed allocation never passes for damage: the check answers its finding or -1 with an error and no line.
TEST_F(SanitizerFileTest, EveryFailedAllocationFailsThePackageCheck) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  const std::string path = (root / "a.mirra").string();
  ASSERT_NO_FATAL_FAILURE(writeIndexZip(context, fileSystem, path, "<document><pages/><pages/><objects/></document>"));
  std::string log;
  int32_t result = 0;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {
        log.clear();
        clearError();
      },
      [&] {
        result = doc::sanitizer::verifyFile(context, path.c_str(), nullptr, log);
        return result != -1;
      },
      [&](bool ok, uint64_t failAt) {
        if (ok) {
          EXPECT_EQ(result, 3) << failAt;
          EXPECT_EQ(log, "corruption type 3.2: found file index without pages or objects node\n") << failAt;
        } else {
          EXPECT_NE(failAt, 0u);
          EXPECT_NE(error(), 0) << failAt;
          EXPECT_EQ(log, "") << failAt;
        }
      });
  EXPECT_GT(walk.allocations, 0u);
  clearError();
}

}  // namespace
}  // namespace doctest

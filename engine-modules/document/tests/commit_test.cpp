// Commit through "_bck" and "_wrk", recovery of an interrupted commit and packing.
#include "doc_engine.h"

namespace doctest {
namespace {

class CommitTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    package = (root / "a.mirra").string();
    working = (root / "a.mirra-files").string();
  }
  void TearDown() override {
    dropObject(s);
    DocEngineTest::TearDown();
  }
  void open() {
    dropObject(s);
    s = makeStore(package, working);
    ASSERT_NE(s, nullptr) << std::hex << error();
  }
  const QeFileStoreMethods* m() const { return store(s); }
  std::string workingFile(const std::string& name) const { return (fs::path(working) / name).string(); }
  std::string member(const std::string& name) const { return "zip://" + package + "!/" + name; }
  int32_t inArchive(const std::string& name) const {
    return qeServices(context)->files->exists(context, fileSystem, member(name).c_str());
  }

  std::string package, working;
  void* s = nullptr;
};

TEST_F(CommitTest, TheEncodingOptionIsPassedOnlyWhenBothPoliciesAreOne) {
  struct Case {
    int32_t policy, encoding;
    bool packed;
  };
  for (const Case c : {Case{0, 0, false}, Case{0, 1, false}, Case{1, 0, false}, Case{1, 1, true}}) {
    ASSERT_NO_FATAL_FAILURE(open());
    setPolicies(s, c.policy, c.encoding);
    void* meta = json(R"({"format-version": "4.0"})");
    ASSERT_TRUE(m()->setObject(context, s, "meta.json", "application/json", meta));
    dropObject(meta);
    ASSERT_TRUE(m()->commitAll(context, s, nullptr)) << std::hex << error();
    const std::string bytes = slurp(workingFile("meta.json"));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4) == std::string("\x89QEZ", 4), c.packed) << c.policy << c.encoding;
    EXPECT_FALSE(fs::exists(workingFile("_wrk")));
    EXPECT_FALSE(fs::exists(workingFile("_bck")));
    fs::remove_all(working);
  }
}

TEST_F(CommitTest, AnUnregisteredNameFailsBeforeAFileIsTouched) {
  ASSERT_NO_FATAL_FAILURE(open());
  void* meta = json(R"({"gen": 1})");
  ASSERT_TRUE(m()->setObject(context, s, "meta.json", "application/json", meta));
  dropObject(meta);
  const char* names[] = {"meta.json", "never.json"};
  clearError();
  EXPECT_FALSE(m()->commit(context, s, nullptr, names, 2));
  EXPECT_EQ(listFiles(root), std::vector<std::string>{});
  EXPECT_TRUE(m()->commit(context, s, nullptr, names, 1));
  EXPECT_EQ(listFiles(working), (std::vector<std::string>{"fileindex.json", "meta.json"}));
}

TEST_F(CommitTest, AChangedObjectNothingCanWriteFailsBeforeAFileIsTouched) {
  ASSERT_NO_FATAL_FAILURE(open());
  void* value = json(R"({"gen": 1})");
  ASSERT_TRUE(m()->setObject(context, s, "thing.unknown", "application/x-unknown", value));
  dropObject(value);
  clearError();
  EXPECT_FALSE(m()->commitAll(context, s, nullptr));
  EXPECT_EQ(error(), QE_UNSUPPORTED_SERIALIZATION);
  EXPECT_EQ(listFiles(root), std::vector<std::string>{});
}

TEST_F(CommitTest, CommitAllAfterAPolicyChangeWritesThePreferredAlternative) {
  ASSERT_NO_FATAL_FAILURE(open());
  void* page = json(R"({"gen": 1})");
  ASSERT_TRUE(m()->setObject(context, s, "pages/p/page.[xml|bdom]", "application/json", page));
  dropObject(page);
  ASSERT_TRUE(m()->commitAll(context, s, nullptr));
  ASSERT_TRUE(fs::exists(workingFile("pages/p/page.xml")));
  ASSERT_TRUE(m()->pack(context, s));
  ASSERT_EQ(inArchive("pages/p/page.xml"), 1);

  ASSERT_NO_FATAL_FAILURE(open());
  setPolicies(s, 1, 0);
  int32_t stored = 0;  // registered, not loaded
  ASSERT_TRUE(m()->isStored(context, s, "pages/p/page.[xml|bdom]", "application/json", &stored));
  EXPECT_EQ(stored, 1);
  ASSERT_TRUE(m()->commitAll(context, s, nullptr)) << std::hex << error();
  EXPECT_EQ(numberIn(workingFile("pages/p/page.bdom"), "gen"), 1);
  ASSERT_TRUE(m()->pack(context, s));
  EXPECT_EQ(inArchive("pages/p/page.bdom"), 1);
  EXPECT_EQ(inArchive("pages/p/page.xml"), 0);
  EXPECT_TRUE(unzipTest(package));
}

TEST_F(CommitTest, RemoveThenPackDeletesFilesAndMemberAndPackKeepsLoadedOnlyEntries) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (const char* name : {"keep.json", "drop.json"}) {
    void* value = json(R"({"gen": 1})");
    ASSERT_TRUE(m()->setObject(context, s, name, "application/json", value));
    dropObject(value);
  }
  ASSERT_TRUE(m()->commitAll(context, s, nullptr));
  ASSERT_TRUE(m()->pack(context, s));
  const std::string before = slurp(package);

  ASSERT_NO_FATAL_FAILURE(open());
  void* loaded = nullptr;
  ASSERT_TRUE(m()->getObject(context, s, "keep.json", nullptr, nullptr, 1, &loaded));
  ASSERT_TRUE(m()->remove(context, s, "drop.json", nullptr));
  ASSERT_TRUE(m()->commitAll(context, s, nullptr));
  ASSERT_TRUE(m()->pack(context, s));
  EXPECT_EQ(inArchive("keep.json"), 1);
  EXPECT_EQ(inArchive("drop.json"), 0);
  EXPECT_FALSE(fs::exists(working));
  EXPECT_TRUE(unzipTest(package));
  EXPECT_NE(slurp(package), before);

  // The member is gone from the index: a new store over a new working folder does not know it.
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(m()->writeData(context, s, "other.txt", nullptr, "x", 1));
  EXPECT_EQ(slurp(workingFile("fileindex.json")).find("drop.json"), std::string::npos);
}

TEST_F(CommitTest, PackWithoutArchiveOrAfterTheArchiveVanishedIsInvalidState) {
  ASSERT_NO_FATAL_FAILURE(open());
  void* value = json(R"({"gen": 1})");
  ASSERT_TRUE(m()->setObject(context, s, "meta.json", "application/json", value));
  ASSERT_TRUE(m()->commitAll(context, s, nullptr));
  ASSERT_TRUE(m()->pack(context, s));
  fs::remove(package);
  setNumber(value, "gen", 2);
  dropObject(value);
  clearError();
  EXPECT_FALSE(m()->commitAll(context, s, nullptr));
  EXPECT_EQ(error(), QE_INVALID_STATE);
  clearError();
  EXPECT_FALSE(m()->pack(context, s));
  EXPECT_EQ(error(), QE_INVALID_STATE);
}

TEST_F(CommitTest, RecoveryRollsForwardBackOrNotAtAllByTheScratchFoldersPresent) {
  struct Case {
    const char* name;
    bool work, back;
    const char* expected;  // content of data.txt after recovery
  };
  const Case cases[] = {
      {"work only: forward", true, false, "new"},
      {"both: the backups are restored", true, true, "old"},
      {"backup only: nothing copied", false, true, "current"},
      {"none", false, false, "current"},
  };
  for (const Case& c : cases) {
    fs::remove_all(working);
    spit(workingFile("data.txt"), "current");
    spit(workingFile("sub/deep.txt"), "current");
    if (c.work) {
      spit(workingFile("_wrk/data.txt"), "new");
      spit(workingFile("_wrk/sub/deep.txt"), "new");
    }
    if (c.back) {
      spit(workingFile("_bck/data.txt"), "old");
      spit(workingFile("_bck/sub/deep.txt"), "old");
    }
    // A scratch name left by an interrupted removal is deleted without being read.
    spit(workingFile("_wrk.del/data.txt"), "scratch");
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(m()->recover(context, s)) << c.name;
    EXPECT_EQ(slurp(workingFile("data.txt")), c.expected) << c.name;
    EXPECT_EQ(slurp(workingFile("sub/deep.txt")), c.expected) << c.name;
    EXPECT_EQ(listFiles(working), (std::vector<std::string>{"data.txt", "sub/deep.txt"})) << c.name;
  }
}

TEST_F(CommitTest, PackFinishesACommitLeftHalfDoneBeforeItDeletesTheWorkingFolder) {
  ASSERT_NO_FATAL_FAILURE(open());
  void* meta = json(R"({"gen": 1})");
  ASSERT_TRUE(m()->setObject(context, s, "meta.json", "application/json", meta));
  dropObject(meta);
  ASSERT_TRUE(m()->commitAll(context, s, nullptr));
  // Past the commit point, before the copy into place: the new file is only in "_wrk".
  spit(workingFile("_wrk/meta.json"), R"({"gen": 2})");
  fs::remove(workingFile("meta.json"));
  ASSERT_TRUE(m()->pack(context, s)) << std::hex << error();
  EXPECT_EQ(numberIn(member("meta.json"), "gen"), 2);
  EXPECT_FALSE(fs::exists(working));
}

TEST_F(CommitTest, MovingTheWorkingFolderCopiesItsFilesAndKeepsTheOldOnes) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(m()->writeData(context, s, "a/b.txt", nullptr, "b", 1));
  ASSERT_TRUE(m()->setWorkingDirectory(context, s, working.c_str()));
  const std::string moved = (root / "moved").string();
  ASSERT_TRUE(m()->setWorkingDirectory(context, s, moved.c_str()));
  EXPECT_EQ(listFiles(moved), (std::vector<std::string>{"a/b.txt", "fileindex.json"}));
  EXPECT_EQ(listFiles(working), (std::vector<std::string>{"a/b.txt", "fileindex.json"}));
  EXPECT_STREQ(m()->getWorkingDirectory(context, s), moved.c_str());
}

TEST_F(CommitTest, MovingTheArchiveCopiesEveryMemberAtAnyDepth) {
  ASSERT_NO_FATAL_FAILURE(open());
  std::string deep = "d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11/deep.txt";
  ASSERT_TRUE(m()->writeData(context, s, deep.c_str(), nullptr, "deep", 4));
  ASSERT_TRUE(m()->writeData(context, s, "top.txt", nullptr, "top", 3));
  ASSERT_TRUE(m()->pack(context, s));
  const std::string other = (root / "b.mirra").string();
  const std::string url = "zip://" + other + "!/";
  ASSERT_TRUE(m()->setArchive(context, s, url.c_str())) << std::hex << error();
  EXPECT_STREQ(m()->getArchive(context, s), url.c_str());
  EXPECT_EQ(qeServices(context)->files->exists(context, fileSystem, (url + deep).c_str()), 1);
  EXPECT_EQ(qeServices(context)->files->exists(context, fileSystem, (url + "top.txt").c_str()), 1);
  EXPECT_TRUE(unzipTest(other));
}

}  // namespace
}  // namespace doctest

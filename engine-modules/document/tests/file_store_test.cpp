// The file store: creation, entry names and their alternatives, the stored-file index, loads, single
// saves, raw reads and writes and idle release.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "doc_engine.h"

namespace doctest {
namespace {

class FileStoreTest : public DocEngineTest {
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

  std::string package, working;
  void* s = nullptr;
};

TEST_F(FileStoreTest, ABlockOfNoFormIsRefused) {
  const QeFileStoreParameters good{fileSystem, nullptr, nullptr, mediaManager, nullptr};
  unsigned char bytes[2 * sizeof good] = {};
  std::memcpy(bytes, &good, sizeof good);
  for (const int32_t size : {0, 8, int32_t{sizeof good} - 1, int32_t{sizeof good} + 1, int32_t{2 * sizeof good}}) {
    clearError();
    EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_FileStore, bytes, size), nullptr);
    EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR) << size;
  }
  // The file system and the media manager are required.
  const QeFileStoreParameters noManager{fileSystem, nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_FileStore, &noManager, sizeof noManager),
            nullptr);
}

TEST_F(FileStoreTest, PropertiesAreTheStoresOwnAndASetterWithoutValueStoresZero) {
  ASSERT_NO_FATAL_FAILURE(open());
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  for (const int32_t key : {QE_DOCUMENT_PROPERTY_AUTO_SAVE, QE_DOCUMENT_PROPERTY_STORAGE_POLICY,
                            QE_DOCUMENT_PROPERTY_STORAGE_ENCODING_POLICY}) {
    ASSERT_TRUE(qeServices(context)->objects->getProperty(context, s, key, &descriptor, &holder)) << key;
    EXPECT_EQ(holder, s);
    EXPECT_EQ(descriptor->one, 1u);
  }
  clearError();
  EXPECT_FALSE(qeServices(context)->objects->getProperty(context, s, QE_DOCUMENT_PROPERTY_AUTO_CLEANUP, &descriptor,
                                                         &holder));
  setPolicies(s, 1, 1);
  ASSERT_TRUE(qeServices(context)->objects->getProperty(context, s, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &descriptor,
                                                        &holder));
  descriptor->set(context, holder, nullptr);
  int32_t value = -1;
  descriptor->get(context, holder, &value);
  EXPECT_EQ(value, 0);
}

TEST_F(FileStoreTest, NamesMakeAlternativesOnlyFromAFinalWellFormedPair) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    const char* name;
    const char* working;
    const char* archive;
  };
  // Policy 0 prefers the first alternative.
  const Case cases[] = {
      {"index.[xml|bdom]", "index.xml", "index.xml"},
      {"pages/p1/page.[xml|bdom]", "pages/p1/page.xml", "pages/p1/page.xml"},
      {"meta.json", "meta.json", "meta.json"},
      {"objects/img[1].png", "objects/img[1].png", "objects/img[1].png"},
      {"a[b|]", "a[b|]", "a[b|]"},
      {"a[|b]", "a[|b]", "a[|b]"},
      {"x[a|b]/y", "x[a|b]/y", "x[a|b]/y"},
  };
  for (const Case& c : cases) {
    QeFileStorePaths paths{};
    ASSERT_TRUE(m()->getPaths(context, s, c.name, &paths)) << c.name;
    EXPECT_EQ(std::string(paths.workingPath), workingFile(c.working)) << c.name;
    EXPECT_EQ(std::string(paths.archivePath), "zip://" + package + "!/" + c.archive) << c.name;
    qeServices(context)->memory->freeMemory(context, paths.workingPath);
    qeServices(context)->memory->freeMemory(context, paths.archivePath);
  }
  // Policy 1 prefers the second.
  setPolicies(s, 1, 0);
  QeFileStorePaths paths{};
  ASSERT_TRUE(m()->getPaths(context, s, "index.[xml|bdom]", &paths));
  EXPECT_EQ(std::string(paths.workingPath), workingFile("index.bdom"));
  qeServices(context)->memory->freeMemory(context, paths.workingPath);
  qeServices(context)->memory->freeMemory(context, paths.archivePath);
  // Both files of a pair are written and read; a single name only one.
  ASSERT_TRUE(m()->writeData(context, s, "index.[xml|bdom]", nullptr, "x", 1));
  ASSERT_TRUE(m()->writeData(context, s, "meta.json", "application/json", "{}", 2));
  EXPECT_EQ(listFiles(working), (std::vector<std::string>{"fileindex.json", "index.xml", "meta.json"}));
}

const char* const kUnsafeNames[] = {"../x", "/x", "a//b", "a/./b", "a\\b", "a!/b", "a\nb", "a\x7f", "x/..",
                                    "",     "a/", "_wrk/x", "_bck", "fileindex.json", "[..|x]", "a/[.|b]"};

TEST_F(FileStoreTest, UnsafeNamesAreRefusedFromCallers) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (const char* name : kUnsafeNames) {
    clearError();
    QeFileStorePaths paths{};
    EXPECT_FALSE(m()->getPaths(context, s, name, &paths)) << name;
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << name;
    EXPECT_FALSE(m()->writeData(context, s, name, nullptr, "x", 1)) << name;
  }
  EXPECT_EQ(listFiles(root), std::vector<std::string>{});
}

TEST_F(FileStoreTest, UnsafeNamesInTheStoredIndexRefuseTheStore) {
  for (const char* name : kUnsafeNames) {
    std::string escaped;
    for (const char c : std::string(name)) {
      if (c == '\\' || c == '"') escaped += '\\';
      if (c == '\n') {
        escaped += "\\n";
        continue;
      }
      escaped += c;
    }
    spit(workingFile("fileindex.json"), "{\"" + escaped + "\": {\"deleted\": false}}");
    clearError();
    void* refused = makeStore(package, working);
    EXPECT_EQ(refused, nullptr) << name;
    dropObject(refused);
    EXPECT_NE(error(), 0) << name;
  }
}

TEST_F(FileStoreTest, RegisteredEntriesGoIntoTheIndexWithTheirContentType) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(m()->writeData(context, s, "style.css", "application/octet-stream", "p{}", 3));
  void* index = json(slurp(workingFile("fileindex.json")));
  ASSERT_NE(index, nullptr);
  void* expected = json(R"({"style.css": {"contentType": "application/octet-stream", "deleted": false}})");
  const auto* ijson = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
  ASSERT_NE(ijson, nullptr);
  _qeReference* a = qeServices(context)->references->newReference(context, index, 0);
  _qeReference* b = qeServices(context)->references->newReference(context, expected, 0);
  EXPECT_EQ(ijson->equals(engine, a, b), 1) << slurp(workingFile("fileindex.json"));
  qeReleaseObject(engine, a);
  qeReleaseObject(engine, b);
  dropObject(index);
  dropObject(expected);
}

TEST_F(FileStoreTest, AStoreOverAWorkingFolderGetsItsEntriesAndMarksBackAndReadsWorkingFilesFirst) {
  ASSERT_NO_FATAL_FAILURE(open());
  void* meta = json(R"({"gen": 1})");
  ASSERT_TRUE(m()->setObject(context, s, "meta.json", "application/json", meta));
  ASSERT_TRUE(m()->commitAll(context, s, nullptr));
  ASSERT_TRUE(m()->writeData(context, s, "gone.txt", "text/plain", "x", 1));
  ASSERT_TRUE(m()->pack(context, s));
  ASSERT_FALSE(fs::exists(working));
  setNumber(meta, "gen", 2);
  ASSERT_TRUE(m()->commitAll(context, s, nullptr));
  ASSERT_TRUE(m()->remove(context, s, "gone.txt", nullptr));
  ASSERT_TRUE(m()->commitAll(context, s, nullptr));
  dropObject(meta);

  ASSERT_NO_FATAL_FAILURE(open());
  void* loaded = nullptr;
  ASSERT_TRUE(m()->getObject(context, s, "meta.json", nullptr, nullptr, 0, &loaded));
  EXPECT_EQ(numberOf(loaded, "gen"), 2);  // the working file, not the archive's gen 1
  dropObject(loaded);
  int32_t stored = -1;
  ASSERT_TRUE(m()->isStored(context, s, "gone.txt", nullptr, &stored));
  EXPECT_EQ(stored, 0);
  ASSERT_TRUE(m()->pack(context, s));
  EXPECT_EQ(numberIn("zip://" + package + "!/meta.json", "gen"), 2);
  EXPECT_EQ(qeServices(context)->files->exists(context, fileSystem, ("zip://" + package + "!/gone.txt").c_str()), 0);
}

TEST_F(FileStoreTest, SingleSaveWritesThePreferredAlternativePlainAndDeletesTheOther) {
  ASSERT_NO_FATAL_FAILURE(open());
  void* page = json(R"({"gen": 1})");
  ASSERT_TRUE(m()->setObject(context, s, "pages/p/page.[xml|bdom]", "application/json", page));
  ASSERT_TRUE(m()->save(context, s, "pages/p/page.[xml|bdom]"));
  EXPECT_TRUE(fs::exists(workingFile("pages/p/page.xml")));
  setPolicies(s, 1, 1);
  setNumber(page, "gen", 2);
  ASSERT_TRUE(m()->save(context, s, "pages/p/page.[xml|bdom]"));
  EXPECT_FALSE(fs::exists(workingFile("pages/p/page.xml")));
  const std::string bytes = slurp(workingFile("pages/p/page.bdom"));
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], '{');  // never ";encoding=z" for a single save
  // Nothing changed: nothing written.
  fs::remove(workingFile("pages/p/page.bdom"));
  ASSERT_TRUE(m()->save(context, s, "pages/p/page.[xml|bdom]"));
  EXPECT_FALSE(fs::exists(workingFile("pages/p/page.bdom")));
  // Only registered names are saved.
  clearError();
  EXPECT_FALSE(m()->save(context, s, "never.json"));
  dropObject(page);
}

TEST_F(FileStoreTest, ReadDataReportsTheSizeFirstAndRefusesFilesOf4GiB) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(m()->writeData(context, s, "data.bin", nullptr, "hello", 5));
  char buffer[8] = {};
  uint32_t size = 2;
  ASSERT_TRUE(m()->readData(context, s, "data.bin", nullptr, buffer, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(buffer[0], 0);
  size = sizeof buffer;
  ASSERT_TRUE(m()->readData(context, s, "data.bin", nullptr, buffer, &size));
  EXPECT_EQ(std::string(buffer, size), "hello");

  ASSERT_TRUE(m()->writeData(context, s, "empty.bin", nullptr, nullptr, 0));
  size = 0;
  EXPECT_TRUE(m()->readData(context, s, "empty.bin", nullptr, nullptr, &size));
  EXPECT_EQ(size, 0u);

  // Sparse, and 64-bit sized on the 32-bit device too.
  spit(workingFile("huge.bin"), "");
  fs::resize_file(workingFile("huge.bin"), std::uintmax_t{1} << 32);
  size = 16;
  clearError();
  EXPECT_FALSE(m()->readData(context, s, "huge.bin", nullptr, buffer, &size));
  EXPECT_NE(error(), 0);

  // Loading it as an object is bounded before anything is read.
  clearError();
  void* object = nullptr;
  EXPECT_FALSE(m()->getObject(context, s, "huge.bin", "application/json", nullptr, 0, &object));
  EXPECT_EQ(error(), QE_LIMIT_EXCEEDED);
  EXPECT_NE(std::string(qeGetErrorMessage(engine)).find("huge.bin"), std::string::npos);

  clearError();
  EXPECT_FALSE(m()->readData(context, s, "missing.bin", nullptr, buffer, &size));
}

TEST_F(FileStoreTest, WriteDataReplacesTheFileWholeAndClearsTheDeletedMark) {
  ASSERT_NO_FATAL_FAILURE(open());
  ASSERT_TRUE(m()->writeData(context, s, "data.bin", nullptr, "old", 3));
  ASSERT_TRUE(m()->remove(context, s, "data.bin", nullptr));
  int32_t stored = -1;
  ASSERT_TRUE(m()->isStored(context, s, "data.bin", nullptr, &stored));
  EXPECT_EQ(stored, 0);
  ASSERT_TRUE(m()->writeData(context, s, "data.bin", nullptr, "newer", 5));
  ASSERT_TRUE(m()->isStored(context, s, "data.bin", nullptr, &stored));
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(slurp(workingFile("data.bin")), "newer");
  EXPECT_EQ(listFiles(working), (std::vector<std::string>{"data.bin", "fileindex.json"}));
}

TEST_F(FileStoreTest, AStoreWithoutArchiveHasNoWorkingOrArchivePaths) {
  const QeFileStoreParameters parameters{fileSystem, nullptr, nullptr, mediaManager, nullptr};
  s = qeServices(context)->types->createObjectWithParams(context, QE_FileStore, &parameters, sizeof parameters);
  ASSERT_NE(s, nullptr);
  qeServices(context)->holds->retainObject(context, s);
  QeFileStorePaths paths{};
  ASSERT_TRUE(m()->getPaths(context, s, "meta.json", &paths));
  EXPECT_EQ(paths.workingPath, nullptr);
  EXPECT_EQ(paths.archivePath, nullptr);
  // A file of that name in the current folder is not the entry's.
  void* object = reinterpret_cast<void*>(1);
  ASSERT_TRUE(m()->getObject(context, s, "CMakeCache.txt", nullptr, nullptr, 1, &object));
  EXPECT_EQ(object, nullptr);
  clearError();
  EXPECT_FALSE(m()->commitAll(context, s, nullptr));
  EXPECT_EQ(error(), QE_INVALID_STATE);
}

TEST_F(FileStoreTest, ReleaseIdleLeavesHeldAndChangedObjectsAndLetsGoOfTheRest) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    const char* name;
    bool clientHold;
    bool changed;
    bool released;
  };
  const Case cases[] = {
      {"idle.json", false, false, true},
      {"held.json", true, false, false},
      {"changed.json", false, true, false},
  };
  std::vector<_qeReference*> references;
  for (const Case& c : cases) {
    void* value = json(R"({"gen": 1})");
    ASSERT_TRUE(m()->setObject(context, s, c.name, "application/json", value));
    ASSERT_TRUE(m()->save(context, s, c.name));
    ASSERT_TRUE(m()->setKeepTime(context, s, c.name, 1));
    if (c.changed) setNumber(value, "gen", 2);
    if (c.clientHold) references.push_back(qeServices(context)->references->newReference(context, value, 0));
    dropObject(value);
  }
  ::usleep(2000);
  ASSERT_TRUE(m()->releaseIdle(context, s));
  // A released entry reads its file afresh; a kept one still answers its cached object.
  for (const Case& c : cases) spit(workingFile(c.name), R"({"gen": 9})");
  for (const Case& c : cases) {
    void* cached = nullptr;
    ASSERT_TRUE(m()->getObject(context, s, c.name, nullptr, nullptr, 1, &cached));
    EXPECT_EQ(numberOf(cached, "gen"), c.released ? 9 : c.changed ? 2 : 1) << c.name;
  }
  for (_qeReference* reference : references) qeReleaseObject(engine, reference);
}

}  // namespace
}  // namespace doctest

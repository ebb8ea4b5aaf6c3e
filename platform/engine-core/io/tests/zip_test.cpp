#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include "io_fixture.h"

namespace iotest {
namespace {

// An archive written by libzip itself, with whatever names the test gives.
void makeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  ASSERT_EQ(zip_close(archive), 0);
}

class ZipTest : public IoTest {
 protected:
  std::string entry(const std::string& archive, const std::string& name) { return "zip://" + archive + "!/" + name; }
};

TEST_F(ZipTest, EntriesWrittenThroughTheFileSystemFormAValidArchive) {
  const std::string archive = at("pack.zip");
  ASSERT_TRUE(put(entry(archive, "meta.json"), "{\"format-version\":\"4.0\"}")) << message();
  ASSERT_TRUE(put(entry(archive, "pages/abcdefgh/page.xml"), "<page/>")) << message();
  EXPECT_TRUE(unzipTest(archive));
  std::string bytes;
  ASSERT_TRUE(get(entry(archive, "pages/abcdefgh/page.xml"), bytes));
  EXPECT_EQ(bytes, "<page/>");
  EXPECT_EQ(exists(entry(archive, "pages")), 1);
  EXPECT_EQ(exists(entry(archive, "nothing")), 0);
  EXPECT_EQ(find(entry(archive, ""), {1, 0xFFFFFFFF, QE_FIND_REG, {0, 0, 0, 1}}),
            (std::vector<std::string>{entry(archive, "meta.json"), entry(archive, "pages/abcdefgh/page.xml")}));

  const _qeString meta = text(entry(archive, "meta.json"));
  ASSERT_TRUE(fsApi->unlink(engine, fs, nullptr, &meta)) << message();
  EXPECT_EQ(exists(entry(archive, "meta.json")), 0);
  EXPECT_TRUE(fsApi->unlink(engine, fs, nullptr, &meta)) << "a missing entry is no failure";
  EXPECT_TRUE(unzipTest(archive));
}

TEST_F(ZipTest, CopiesInAndOutOfAnArchive) {
  spit(root / "part.xml", "<part/>");
  const _qeString source = text(at("part.xml")), inside = text(entry(at("o.zip"), "word/document.xml")),
                  back = text(at("back.xml"));
  ASSERT_TRUE(fsApi->copy(engine, fs, nullptr, &source, &inside)) << message();
  ASSERT_TRUE(fsApi->copy(engine, fs, nullptr, &inside, &back)) << message();
  EXPECT_EQ(slurp(root / "back.xml"), "<part/>");
}

TEST_F(ZipTest, NestedArchivesAndFoldersServeAsPackages) {
  const std::string outer = at("outer.zip");
  const std::string inner = "zip://" + outer + "!/zip://inner.mirra!/";
  ASSERT_TRUE(put(inner + "meta.json", "{}")) << message();
  std::string bytes;
  ASSERT_TRUE(get(inner + "meta.json", bytes)) << message();
  EXPECT_EQ(bytes, "{}");
  EXPECT_TRUE(unzipTest(outer));

  std::filesystem::create_directories(root / "unpacked");
  const _qeString folder = text(entry(at("unpacked"), "pages/p"));
  ASSERT_TRUE(fsApi->mkdir(engine, fs, nullptr, &folder, QE_MKDIR_PARENTS)) << message();
  ASSERT_TRUE(put(entry(at("unpacked"), "pages/p/ink.bink"), "ink")) << message();
  EXPECT_EQ(slurp(root / "unpacked" / "pages" / "p" / "ink.bink"), "ink");
}

TEST_F(ZipTest, NamesThatWouldLeaveTheArchiveAreRefused) {
  for (const char* name : {"../x", "a/../../x", "a//b", "a\\b", "a\x01"}) {
    EXPECT_FALSE(put(entry(at("p.zip"), name), "x")) << name;
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(root / "x"));
}

TEST_F(ZipTest, AnArchiveReleasedWithoutCommitStaysByteForByte) {
  const std::string archive = at("doc.zip");
  ASSERT_TRUE(put(entry(archive, "a.txt"), "first"));
  const std::string before = slurp(archive);
  void* fileSystem = qeServices(context)->references->resolveReference(context, fs);
  spit(root / "b.txt", "second");

  void* writer = files->openArchive(context, fileSystem, archive.c_str());
  ASSERT_NE(writer, nullptr) << message();
  ASSERT_TRUE(files->copy(context, writer, at("b.txt").c_str(), "b.txt"));
  ASSERT_TRUE(files->unlink(context, writer, "a.txt"));
  EXPECT_EQ(files->exists(context, writer, "a.txt"), 0);
  EXPECT_EQ(files->isValidPath(context, "../b"), 0);
  EXPECT_EQ(files->copy(context, writer, at("b.txt").c_str(), "../b"), 0);
  qeServices(context)->holds->releaseObject(context, writer);
  EXPECT_EQ(slurp(archive), before);

  writer = files->openArchive(context, fileSystem, archive.c_str());
  ASSERT_TRUE(files->copy(context, writer, at("b.txt").c_str(), "b.txt"));
  ASSERT_TRUE(files->unlink(context, writer, "a.txt"));
  ASSERT_TRUE(files->commitArchive(context, writer)) << message();
  qeServices(context)->holds->releaseObject(context, writer);
  EXPECT_TRUE(unzipTest(archive));
  EXPECT_EQ(exists(entry(archive, "a.txt")), 0);
  std::string bytes;
  ASSERT_TRUE(get(entry(archive, "b.txt"), bytes));
  EXPECT_EQ(bytes, "second");
  EXPECT_FALSE(std::filesystem::exists(archive + ".tmp"));
}

TEST_F(ZipTest, TheLastEntryRemovedLeavesAnEmptyArchiveNotNone) {
  const std::string archive = at("one.zip");
  ASSERT_TRUE(put(entry(archive, "only"), "x"));
  const _qeString only = text(entry(archive, "only"));
  ASSERT_TRUE(fsApi->unlink(engine, fs, nullptr, &only)) << message();
  EXPECT_TRUE(std::filesystem::exists(archive));
  EXPECT_EQ(exists(entry(archive, "")), 1);
}

TEST_F(ZipTest, AReaderOverAStreamIsMadeOnlyForAReadableArchive) {
  ASSERT_TRUE(put(entry(at("good.zip"), "x"), "x"));
  spit(root / "bad.zip", "PK not really");
  for (const auto& [name, valid] : {std::pair{"good.zip", true}, std::pair{"bad.zip", false}}) {
    const _qeString path = text(at(name));
    _qeReference* stream = fsApi->open(engine, fs, nullptr, &path, QE_OPEN_READ);
    ASSERT_NE(stream, nullptr);
    const QeZipArchiveParameters block{stream};
    _qeReference* reader = qeCreateObjectEx(engine, QE_ZipArchive, &block, sizeof block);
    EXPECT_EQ(reader != nullptr, valid) << name;
    if (reader) qeReleaseObject(engine, reader);
    qeReleaseObject(engine, stream);
  }
}

class ExtractorTest : public ZipTest {
 protected:
  _qeReference* extractor(const std::string& archive, const std::string& destination) {
    const QeZipExtractorParameters block{fs,
                                         nullptr,
                                         archive.data(),
                                         static_cast<int32_t>(archive.size()),
                                         destination.data(),
                                         static_cast<int32_t>(destination.size())};
    return qeCreateObjectEx(engine, QE_ZipExtractor, &block, sizeof block);
  }
  const QeIZipExtractor* api() { return static_cast<const QeIZipExtractor*>(qeGetInterface(engine, QE_IZipExtractor)); }
};

TEST_F(ExtractorTest, ExtractsEveryEntry) {
  makeArchive(at("ok.zip"), {{"a.txt", "A"}, {"sub/b.txt", "B"}});
  _qeReference* zip = extractor(at("ok.zip"), at("out"));
  ASSERT_NE(zip, nullptr) << message();
  EXPECT_EQ(api()->getEntryCount(engine, zip), 2);
  ASSERT_TRUE(api()->extract(engine, zip)) << message();
  EXPECT_EQ(slurp(root / "out" / "sub" / "b.txt"), "B");
  EXPECT_EQ(api()->getEntryIndex(engine, zip), 2);
  qeReleaseObject(engine, zip);
}

TEST_F(ExtractorTest, EntriesThatLeaveTheDestinationWriteNothing) {
  for (const char* evil : {"../x", "/etc/x"}) {
    makeArchive(at("evil.zip"), {{"fine.txt", "fine"}, {evil, "evil"}});
    _qeReference* zip = extractor(at("evil.zip"), at("dest/inner"));
    ASSERT_NE(zip, nullptr) << message();
    EXPECT_FALSE(api()->extract(engine, zip)) << evil;
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
    EXPECT_NE(message().find(evil), std::string::npos) << message();
    EXPECT_FALSE(std::filesystem::exists(root / "dest" / "x"));
    EXPECT_FALSE(std::filesystem::exists(root / "dest" / "inner" / "fine.txt"));
    qeReleaseObject(engine, zip);
  }
}

TEST_F(ExtractorTest, ALinkInTheDestinationIsNotFollowed) {
  std::filesystem::create_directories(root / "elsewhere");
  std::filesystem::create_directories(root / "dest");
  std::filesystem::create_directory_symlink(root / "elsewhere", root / "dest" / "sub");
  makeArchive(at("l.zip"), {{"sub/b.txt", "B"}});
  _qeReference* zip = extractor(at("l.zip"), at("dest"));
  ASSERT_NE(zip, nullptr);
  EXPECT_FALSE(api()->extract(engine, zip));
  EXPECT_FALSE(std::filesystem::exists(root / "elsewhere" / "b.txt"));
  qeReleaseObject(engine, zip);
}

// A process killed at any moment of a commit leaves the old or the new archive, whole.
TEST_F(ZipTest, AKilledCommitLeavesTheOldOrTheNewArchive) {
  const std::string archive = at("crash.zip");
  const std::string oldBody(200000, 'o'), newBody(200000, 'n');
  ASSERT_TRUE(put(entry(archive, "body"), oldBody));
  std::mt19937 random(12345);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int kills = 0;
  for (int round = 0; round < 12 && std::chrono::steady_clock::now() < deadline; ++round) {
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Commits without end, switching between the two bodies.
      for (int i = 0;; ++i) put(entry(archive, "body"), i % 2 ? oldBody : newBody);
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(1000, 60000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ++kills;
    ASSERT_TRUE(unzipTest(archive)) << "after kill " << kills;
    std::string body;
    ASSERT_TRUE(get(entry(archive, "body"), body)) << message();
    EXPECT_TRUE(body == oldBody || body == newBody) << "after kill " << kills;
  }
  EXPECT_GT(kills, 0);
}

}  // namespace
}  // namespace iotest

#include <sys/stat.h>
#include <unistd.h>

#include "io_fixture.h"

namespace iotest {
namespace {

TEST_F(IoTest, MissingFileIsAValidFalse) {
  EXPECT_EQ(exists(at("missing")), 0);
  EXPECT_EQ(error(), 0);
}

TEST_F(IoTest, WriteTenBytesThenTellAtTheEndIsTheSize) {
  const std::string path = at("ten"), tenBytes = "0123456789";
  const _qeString name = text(path);
  _qeReference* stream = fsApi->open(engine, fs, nullptr, &name, QE_OPEN_WRITE);
  ASSERT_NE(stream, nullptr) << message();
  EXPECT_EQ(streamApi->write(engine, stream, tenBytes.data(), 10), 10);
  ASSERT_TRUE(streamApi->seek(engine, stream, 0, QE_SEEK_END));
  EXPECT_EQ(streamApi->tell(engine, stream), 10);
  qeReleaseObject(engine, stream);
  EXPECT_EQ(slurp(path), tenBytes);
}

TEST_F(IoTest, OpenModesKeepOrEmptyTheFile) {
  struct Case {
    uint32_t flags;
    const char* expected;
  };
  for (const Case& c : {Case{QE_OPEN_WRITE, "new"}, Case{QE_OPEN_READ | QE_OPEN_WRITE, "new-content"},
                        Case{QE_OPEN_READ | QE_OPEN_WRITE | QE_OPEN_TRUNCATE, "new"}}) {
    spit(at("f"), "old-content");
    const _qeString name = text(at("f"));
    _qeReference* stream = fsApi->open(engine, fs, nullptr, &name, c.flags);
    ASSERT_NE(stream, nullptr) << message();
    EXPECT_EQ(streamApi->write(engine, stream, "new", 3), 3);
    qeReleaseObject(engine, stream);
    EXPECT_EQ(slurp(at("f")), c.expected) << "flags " << c.flags;
  }
}

TEST_F(IoTest, LargeOffsetsSeekPastFourGigabytes) {
  const _qeString name = text(at("sparse"));
  _qeReference* stream = fsApi->open(engine, fs, nullptr, &name, QE_OPEN_READ | QE_OPEN_WRITE);
  ASSERT_NE(stream, nullptr);
  const int64_t far = (int64_t{1} << 32) + 7;
  ASSERT_TRUE(streamApi->seek(engine, stream, far, QE_SEEK_BEG));
  EXPECT_EQ(streamApi->tell(engine, stream), far);
  EXPECT_FALSE(streamApi->seek(engine, stream, -1, QE_SEEK_BEG));
  qeReleaseObject(engine, stream);
}

TEST_F(IoTest, FindAtDepthOneWithTheFolderFlagListsOnlyChildFolders) {
  std::filesystem::create_directories(root / "a" / "deep");
  std::filesystem::create_directories(root / "b");
  spit(root / "file", "x");
  EXPECT_EQ(find(root.string(), {1, 1, QE_FIND_DIR, {0, 0, 0, 1}}),
            (std::vector<std::string>{at("a"), at("b")}));
  EXPECT_EQ(find(root.string(), {0, 0xFFFFFFFF, QE_FIND_REG, {0, 0, 0, 1}}), (std::vector<std::string>{at("file")}));
  EXPECT_EQ(find(root.string(), {0, 0, QE_FIND_DIR, {0, 0, 0, 1}}), (std::vector<std::string>{root.string()}));
}

TEST_F(IoTest, FindStopsWhenTheCallbackSaysSoAndToleratesDeletions) {
  for (const char* name : {"1", "2", "3"}) spit(root / name, "x");
  std::vector<std::string> seen;
  const _qeString name = text(root.string());
  const QeFindParameters files{1, 1, QE_FIND_REG, {0, 0, 1, 1}};
  struct State {
    IoTest* test;
    std::vector<std::string>* seen;
  } state{this, &seen};
  ASSERT_TRUE(fsApi->find(engine, fs, nullptr, &name, &files,
                          [](const void* entry, void* user) {
                            auto* s = static_cast<State*>(user);
                            s->seen->push_back(static_cast<const char*>(entry));
                            ::unlink(static_cast<const char*>(entry));
                            return s->seen->size() < 2;
                          },
                          &state));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(exists(at("3")), 1);
}

TEST_F(IoTest, TempDirOfFortyBytesNeedsASecondCall) {
  const std::string folder(40, 'd');
  const _qeString name = text(folder);
  EXPECT_EQ(fsApi->hasTempDir(engine, fs), 0);
  ASSERT_TRUE(fsApi->setTempDir(engine, fs, nullptr, &name));
  EXPECT_EQ(fsApi->hasTempDir(engine, fs), 1);
  char buffer[64] = {};
  _qeString result{buffer, 32};
  ASSERT_TRUE(fsApi->getTempDir(engine, fs, nullptr, &result));
  EXPECT_EQ(result.byteCount, 40);
  result = {buffer, 40};
  ASSERT_TRUE(fsApi->getTempDir(engine, fs, nullptr, &result));
  EXPECT_EQ(std::string(buffer, 40), folder);
}

TEST_F(IoTest, CopyingAFolderIntoItselfIsRefused) {
  std::filesystem::create_directories(root / "tree" / "sub");
  spit(root / "tree" / "sub" / "leaf", "leaf");
  const _qeString from = text(at("tree")), inside = text(at("tree/sub/copy")), beside = text(at("copy"));
  EXPECT_FALSE(fsApi->copy(engine, fs, nullptr, &from, &inside));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_FALSE(std::filesystem::exists(root / "tree" / "sub" / "copy"));
  ASSERT_TRUE(fsApi->copy(engine, fs, nullptr, &from, &beside)) << message();
  EXPECT_EQ(slurp(root / "copy" / "sub" / "leaf"), "leaf");
}

TEST_F(IoTest, RecursiveRemoveLeavesTheTargetsOfLinksAlone) {
  std::filesystem::create_directories(root / "keep");
  spit(root / "keep" / "precious", "p");
  std::filesystem::create_directories(root / "doomed");
  std::filesystem::create_directory_symlink(root / "keep", root / "doomed" / "link");
  const _qeString doomed = text(at("doomed"));
  ASSERT_TRUE(fsApi->rmdir(engine, fs, nullptr, &doomed, QE_RMDIR_RECURSIVE)) << message();
  EXPECT_FALSE(std::filesystem::exists(root / "doomed"));
  EXPECT_EQ(slurp(root / "keep" / "precious"), "p");
}

TEST_F(IoTest, UnlinkOfAMissingFileSucceedsAndMkdirMakesParents) {
  const _qeString missing = text(at("nothing")), deep = text(at("x/y/z"));
  EXPECT_TRUE(fsApi->unlink(engine, fs, nullptr, &missing));
  ASSERT_TRUE(fsApi->mkdir(engine, fs, nullptr, &deep, QE_MKDIR_PARENTS)) << message();
  EXPECT_EQ(fsApi->isDirectory(engine, fs, nullptr, &deep), 1);
  const _qeString lastOnly = text(at("p/q/file"));
  ASSERT_TRUE(fsApi->mkdir(engine, fs, nullptr, &lastOnly, QE_MKDIR_PARENTS | QE_MKDIR_IGNORE_LAST_COMPONENT));
  EXPECT_TRUE(std::filesystem::is_directory(root / "p" / "q"));
  EXPECT_FALSE(std::filesystem::exists(root / "p" / "q" / "file"));
}

TEST_F(IoTest, HashesAreTheStandardDigests) {
  spit(root / "abc", "abc");
  const _qeString name = text(at("abc"));
  unsigned char digest[65] = {};
  EXPECT_EQ(fsApi->computeHash(engine, fs, QE_HASH_SHA256, nullptr, &name, digest, 65), 32);
  char hex[65];
  for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  EXPECT_STREQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::fill(std::begin(digest), std::end(digest), 0);
  EXPECT_EQ(fsApi->computeHash(engine, fs, QE_HASH_SHA1, nullptr, &name, digest, 4), 20);
  EXPECT_EQ(digest[0], 0xa9);
  EXPECT_EQ(digest[4], 0x00) << "no more than the buffer's size is written";
  const _qeString missing = text(at("missing"));
  EXPECT_EQ(fsApi->computeHash(engine, fs, QE_HASH_SHA256, nullptr, &missing, digest, 65), -1);
  EXPECT_EQ(error(), QE_NO_SUCH_FILE);
}

TEST_F(IoTest, NormalizedPaths) {
  struct Case {
    const char* path;
    int32_t type;
    const char* expected;
  };
  for (const Case& c : {Case{"/a//b/./c/../d/", QE_PATHNAME_UNIX, "/a/b/d"},
                        Case{"zip:///x/../y.zip!/p//q", QE_PATHNAME_UNIX, "zip:///y.zip!/p/q"},
                        Case{"/a/b", QE_PATHNAME_WINDOWS, "\\a\\b"}}) {
    std::string buffer(100, ' ');
    _qeString result{buffer.data(), 100};
    const _qeString name = text(c.path);
    ASSERT_TRUE(fsApi->normalizePath(engine, fs, c.type, nullptr, &name, &result));
    EXPECT_EQ(buffer.substr(0, static_cast<size_t>(result.byteCount)), c.expected);
  }
}

TEST_F(IoTest, RenameMovesFilesAndReportsAMissingSource) {
  spit(root / "a", "A");
  const _qeString a = text(at("a")), b = text(at("b"));
  ASSERT_TRUE(fsApi->rename(engine, fs, nullptr, &a, &b)) << message();
  EXPECT_EQ(slurp(root / "b"), "A");
  EXPECT_FALSE(fsApi->rename(engine, fs, nullptr, &a, &b));
  EXPECT_EQ(error(), QE_NO_SUCH_FILE);
}

TEST_F(IoTest, FileMapsShowTheWholeFile) {
  spit(root / "m", "mapped bytes");
  const _qeString name = text(at("m"));
  _qeReference* map = fsApi->map(engine, fs, nullptr, &name, QE_MAP_READ);
  ASSERT_NE(map, nullptr) << message();
  const auto* mapApi = static_cast<const QeIFileMap*>(qeGetInterface(engine, QE_IFileMap));
  ASSERT_EQ(mapApi->getLength(engine, map), 12);
  EXPECT_EQ(std::string(static_cast<const char*>(mapApi->getAddress(engine, map)), 12), "mapped bytes");
  qeReleaseObject(engine, map);
}

TEST_F(IoTest, StreamHoldersWriteAndReadChunks) {
  void* sink = files->newCountingStream(context);
  void* counter = files->newStreamHolder(context, sink);
  ASSERT_TRUE(counter);
  ASSERT_TRUE(files->holderWrite(context, counter, "abcdef", 2, 3));
  EXPECT_EQ(files->tell(context, sink), 6);
  qeServices(context)->holds->releaseObject(context, counter);
  qeServices(context)->holds->releaseObject(context, sink);

  void* fileSystem = qeServices(context)->references->resolveReference(context, fs);
  void* out = files->open(context, fileSystem, at("chunks").c_str(), QE_OPEN_READ | QE_OPEN_WRITE);
  void* holder = files->newStreamHolder(context, out);
  ASSERT_TRUE(files->chunkBegin(context, holder, 0x41424344, 2, 4));
  ASSERT_TRUE(files->holderWrite(context, holder, "body", 1, 4));
  ASSERT_TRUE(files->chunkEnd(context, holder));
  ASSERT_TRUE(files->chunkBegin(context, holder, 7, 1, 3));
  ASSERT_TRUE(files->holderWrite(context, holder, "ab", 1, 2));
  EXPECT_FALSE(files->chunkEnd(context, holder)) << "a body shorter than announced";
  ASSERT_TRUE(files->seek(context, out, 0, QE_SEEK_BEG));
  uint32_t tag = 0, version = 0;
  ASSERT_EQ(files->chunkNext(context, holder, &tag, &version), 1);
  EXPECT_EQ(tag, 0x41424344u);
  EXPECT_EQ(version, 2u);
  ASSERT_TRUE(files->chunkSkipRest(context, holder));
  EXPECT_EQ(files->tell(context, out), 16);
  qeServices(context)->holds->releaseObject(context, holder);
  qeServices(context)->holds->releaseObject(context, out);
}

}  // namespace
}  // namespace iotest

namespace iotest {
namespace {

TEST_F(IoTest, AFormatterOverAFileWritesIntoIt) {
  const _qeString name = text(at("log"));
  _qeReference* stream = fsApi->open(engine, fs, nullptr, &name, QE_OPEN_WRITE);
  ASSERT_NE(stream, nullptr);
  const QeStreamPrintFormatterParameters block{stream, 0, QE_EOL_WINDOWS};
  _qeReference* formatter = qeCreateObjectEx(engine, QE_PrintFormatter, &block, sizeof block);
  ASSERT_NE(formatter, nullptr) << message();
  qeReleaseObject(engine, stream);  // the formatter holds the file open
  const auto* api = static_cast<const QeIPrintFormatter*>(qeGetInterface(engine, QE_IPrintFormatter));
  ASSERT_TRUE(api->print(engine, formatter, "%d %s\n", 42, "lines"));
  ASSERT_TRUE(api->flush(engine, formatter));
  EXPECT_EQ(slurp(at("log")), "42 lines\r\n");
  qeReleaseObject(engine, formatter);
}

}  // namespace
}  // namespace iotest

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "qe/json.h"
#include "test_engine.h"
#include "velinor/io/file_system.h"
#include "velinor/io/media_manager.h"
#include "velinor/io/print_formatter.h"
#include "velinor/io/zip_extractor.h"

namespace {

using namespace velinor::io;
namespace fs = std::filesystem;

constexpr const char* kFallback = "Failure is not an option, yet here we are.";

// A zip archive of one stored entry "x" under the given four-byte name, written byte by byte.
std::string oneEntryArchive(const std::string& name) {
  auto word = [](uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
  };
  const uint32_t crc = 0x8CDC1683;  // of "x"
  const std::string sizes = word(crc, 4) + word(1, 4) + word(1, 4) + word(static_cast<uint32_t>(name.size()), 2);
  const std::string local = "PK\x03\x04" + word(20, 2) + word(0, 8) + sizes + word(0, 2) + name + "x";
  const std::string central =
      "PK\x01\x02" + word(20, 2) + word(20, 2) + word(0, 8) + sizes + word(0, 2) + word(0, 6) + word(0, 4) + word(0, 4) + name;
  return local + central + "PK\x05\x06" + word(0, 4) + word(1, 2) + word(1, 2) +
         word(static_cast<uint32_t>(central.size()), 4) + word(static_cast<uint32_t>(local.size()), 4) + word(0, 2);
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IoBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    context = test_engine::context();
    std::string pattern = (fs::temp_directory_path() / "qorvi-io-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  std::string at(const std::string& name) const { return (root / name).string(); }

  std::shared_ptr<velinor::engine::Context> context;
  fs::path root;
};

TEST(IoEnumerations, PrintSingleValuesAndTheFallback) {
  EXPECT_EQ(to_string(OpenFlag::TRUNCATE), "OpenFlag::TRUNCATE");
  EXPECT_EQ(to_string(static_cast<OpenFlag>(3)), kFallback);
  EXPECT_EQ(to_string(FileSystemFindTypeFlag::ALL), "FileSystemFindTypeFlag::ALL");
  EXPECT_EQ(to_string(static_cast<FileSystemFindTypeFlag>(3)), kFallback);
  EXPECT_EQ(to_string(FileSystemHashAlgorithm::SHA1), "FileSystemHashAlgorithm::SHA1");
  EXPECT_EQ(to_string(SeekOrigin::END), "SeekOrigin::END");
  EXPECT_EQ(to_string(PathnameType::URL), "PathnameType::URL");
  EXPECT_EQ(to_string(MkdirFlag::IGNORE_LAST_COMPONENT), "MkdirFlag::IGNORE_LAST_COMPONENT");
  EXPECT_EQ(to_string(RmdirFlag::RECURSIVE), "RmdirFlag::RECURSIVE");
  EXPECT_EQ(to_string(MapFlag::WRITE), "MapFlag::WRITE");
  EXPECT_EQ(to_string(FileSystemDriverError::NO_SUCH_FILE), "FileSystemDriverError::NO_SUCH_FILE");
  EXPECT_EQ(to_string(static_cast<FileSystemDriverError>(9)), kFallback);
}

TEST_F(IoBinding, ExistsWriteTellAndSize) {
  FileSystem files;
  auto missing = files.exists_(at("missing"));
  ASSERT_TRUE(missing.valid);
  EXPECT_FALSE(missing.value);
  FileStream stream = files.open(at("ten"), static_cast<unsigned>(OpenFlag::WRITE));
  auto written = stream.write_("0123456789", 10);
  ASSERT_TRUE(written.valid);
  EXPECT_EQ(written.value, 10);
  stream.seek(0, SeekOrigin::END);
  EXPECT_EQ(stream.tell_().get(), 10);
  auto failed = FileSystem(velinor::engine::adopt_reference, nullptr).exists_(at("x"));
  ASSERT_FALSE(failed.valid);
  EXPECT_NE(std::string(failed.error().what()).find("exists_: "), std::string::npos) << failed.error().what();
}

TEST_F(IoBinding, FindReportsChildFoldersAndSurvivesAThrowingCallback) {
  fs::create_directories(root / "a" / "deep");
  fs::create_directories(root / "b");
  FileSystem files;
  std::vector<std::string> found;
  const FileSystemFindParameters folders{1, 1, static_cast<uint32_t>(FileSystemFindTypeFlag::DIR), {0, 0, 0, 1}};
  ASSERT_TRUE(files
                  .find_(root.string(), folders,
                         [](void const* entry, void* user) {
                           static_cast<std::vector<std::string>*>(user)->push_back(static_cast<const char*>(entry));
                           return true;
                         },
                         &found)
                  .valid);
  EXPECT_EQ(found, (std::vector<std::string>{at("a"), at("b")}));
  int calls = 0;
  auto thrown = files.find_(root.string(), folders,
                            [](void const*, void* user) -> bool {
                              ++*static_cast<int*>(user);
                              throw std::runtime_error("callback failed");
                            },
                            &calls);
  EXPECT_TRUE(thrown.valid);
  EXPECT_EQ(calls, 1) << "the search stops at the throw";
  EXPECT_TRUE(files.find_(root.string(), folders, nullptr, nullptr).valid);
}

TEST_F(IoBinding, TextResultsOfEveryLength) {
  FileSystem files;
  const std::string folder = "/" + std::string(39, 't');
  ASSERT_TRUE(files.setTempDir_(folder).valid);
  EXPECT_TRUE(files.hasTempDir());
  EXPECT_EQ(files.getTempDir(), folder);
  std::string result(100, '#');
  ASSERT_TRUE(files.normalizePath_(PathnameType::UNIX, "/a//b/../c/", result).valid);
  EXPECT_EQ(result, "/a/c");
  std::string small = "x";
  ASSERT_TRUE(files.normalizePath_(PathnameType::UNIX, "/" + std::string(60, 'n'), small).valid);
  EXPECT_EQ(small, "/" + std::string(60, 'n'));
}

TEST_F(IoBinding, ExtractionRefusesEntriesThatLeaveTheDestination) {
  std::ofstream(at("evil.zip"), std::ios::binary) << oneEntryArchive("../x");
  FileSystem files;
  ZipExtractor extractor(files, at("evil.zip"), at("out"));
  EXPECT_EQ(extractor.getEntryCount_().get(), 1);
  auto extracted = extractor.extract_();
  ASSERT_FALSE(extracted.valid);
  EXPECT_EQ(extracted.error().code, QE_INVALID_ARGUMENT);
  EXPECT_FALSE(fs::exists(root / "x"));
  EXPECT_THROW(ZipExtractor(files, at("missing.zip"), at("out")), velinor::engine::EngineError);
}

TEST_F(IoBinding, WriteFunctionsThatThrowFailTheWriteOnly) {
  struct Record {
    void* user;
    WriteFunction write;
  } record{nullptr, [](void const*, unsigned int, void*) -> unsigned int { throw std::runtime_error("full"); }};
  EXPECT_EQ(velinor::engine::WriteFuncStub("abc", 3, &record), 0xFFFFFFFFu);

  PrintFormatter throwing(record.write, nullptr, EolType::UNIX);
  throwing.print("%s", "text");
  EXPECT_FALSE(throwing.flush_().valid);

  std::string collected;
  {
    PrintFormatter collecting(
        [](void const* data, unsigned int size, void* user) {
          static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
          return size;
        },
        &collected, EolType::WINDOWS);
    ASSERT_TRUE(collecting.print_("%d|%g\n", 7, 0.25).valid);
    ASSERT_TRUE(collecting.flush_().valid);
    EXPECT_TRUE(collecting.successful_().valid);
  }
  EXPECT_EQ(collected, "7|0.25\r\n");
}

TEST_F(IoBinding, FormattersOverFilesAndStrings) {
  FileSystem files;
  {
    PrintFormatter log(files.open(at("log"), static_cast<unsigned>(OpenFlag::WRITE)), EolType::UNIX);
    log.print("%s=%d\n", "answer", 42);
    ASSERT_TRUE(log.flush_().valid);
  }
  EXPECT_EQ(slurp(root / "log"), "answer=42\n");
  StringPrintFormatter text(EolType::UNIX);
  text.print("abc");
  ASSERT_TRUE(text.clear_().valid);
  EXPECT_EQ(text.toString_().get(), "");
  auto failed = text.print_("%");
  ASSERT_FALSE(failed.valid);
  EXPECT_NE(std::string(failed.error().what()).find("print_: "), std::string::npos);
}

TEST_F(IoBinding, TheDefaultMediaManagerAndItsFileSystem) {
  MediaManager first = MediaManager::getDefaultMediaManager();
  MediaManager second = MediaManager::getDefaultMediaManager();
  EXPECT_TRUE(first == second);
  FileSystem files = MediaManager::getDefaultMediaManager().getFileSystem();
  EXPECT_TRUE(files.isDirectory(root.string()));
  EXPECT_TRUE(files == MediaManager::getDefaultMediaManager().getFileSystem());

  auto unknown = first.lookupByMediaType_("application/x-unknown");
  ASSERT_FALSE(unknown.valid);
  EXPECT_NE(std::string(unknown.error().what()).find("lookupByMediaType_: "), std::string::npos);
  MediaHandler json = first.lookupByMediaType_("application/json").get();
  EXPECT_EQ(json.getFileExtensions_().get(), ".json");
  EXPECT_TRUE(json.canStore_().get());
}

TEST_F(IoBinding, AJsonValueStoredAndLoadedBackIsEqual) {
  _qeReference* engine = velinor::engine::Context::raw_engine();
  const auto* jsonApi = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
  const std::string source = "{\"a\":[1,2,{\"b\":null}],\"c\":\"d\"}";
  const _qeString text{source.data(), static_cast<int32_t>(source.size())};
  velinor::engine::EngineObject value(velinor::engine::adopt_reference, jsonApi->parse(engine, nullptr, &text));
  MediaManager manager(FileSystem{});
  StringPrintFormatter log(EolType::UNIX);
  ASSERT_TRUE(manager.store_(value, at("x-index.json"), "", log).valid);
  velinor::engine::EngineObject loaded = manager.load_(at("x-index.json"), "application/json", log).get();
  EXPECT_EQ(jsonApi->equals(engine, value.reference(), loaded.reference()), 1);
}

}  // namespace

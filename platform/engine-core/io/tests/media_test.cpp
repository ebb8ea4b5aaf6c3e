#include "io_fixture.h"
#include "qe/json.h"

namespace iotest {
namespace {

class MediaTest : public IoTest {
 protected:
  _qeReference* defaultManager() {
    _qeReference* manager = nullptr;
    EXPECT_TRUE(qeGetTypeProperty(engine, QE_MediaManager, QE_MEDIA_MANAGER_PROPERTY_DEFAULT, &manager,
                                  sizeof manager))
        << message();
    return manager;
  }
  const QeIMediaManager* api() { return static_cast<const QeIMediaManager*>(qeGetInterface(engine, QE_IMediaManager)); }
};

TEST_F(MediaTest, TheDefaultManagerIsOneObject) {
  _qeReference* first = defaultManager();
  _qeReference* second = defaultManager();
  EXPECT_EQ(qeIsSame(engine, first, second), 1);
  EXPECT_TRUE(qeReleaseObject(engine, first));
  EXPECT_TRUE(qeReleaseObject(engine, second));
}

TEST_F(MediaTest, TheFileSystemOutlivesItsManager) {
  _qeReference* manager = defaultManager();
  _qeReference* fileSystem = nullptr;
  ASSERT_TRUE(qeGetProperty(engine, manager, QE_MEDIA_MANAGER_PROPERTY_FILE_SYSTEM, &fileSystem, sizeof fileSystem));
  qeReleaseObject(engine, manager);
  const _qeString folder = text(root.string());
  EXPECT_EQ(fsApi->isDirectory(engine, fileSystem, nullptr, &folder), 1);
  const _qeString temp = text(at("t"));
  ASSERT_TRUE(fsApi->setTempDir(engine, fileSystem, nullptr, &temp));
  qeReleaseObject(engine, fileSystem);
  // The temporary folder set through one fetch is there for the next.
  manager = defaultManager();
  ASSERT_TRUE(qeGetProperty(engine, manager, QE_MEDIA_MANAGER_PROPERTY_FILE_SYSTEM, &fileSystem, sizeof fileSystem));
  EXPECT_EQ(fsApi->hasTempDir(engine, fileSystem), 1);
  qeReleaseObject(engine, fileSystem);
  qeReleaseObject(engine, manager);
}

TEST_F(MediaTest, AnUnknownMediaTypeFails) {
  _qeReference* manager = defaultManager();
  const _qeString unknown = text("application/x-unknown");
  EXPECT_EQ(api()->lookupByMediaType(engine, manager, nullptr, &unknown), nullptr);
  EXPECT_EQ(error(), QE_UNSUPPORTED_SERIALIZATION);
  const _qeString path = text(at("f.unknown"));
  EXPECT_EQ(qeLoadObjectFromFile(engine, nullptr, &path, &unknown), nullptr);
  EXPECT_EQ(error(), QE_UNSUPPORTED_SERIALIZATION);
  qeReleaseObject(engine, manager);
}

TEST_F(MediaTest, AJsonObjectStoredAndLoadedBackIsEqual) {
  const auto* jsonApi = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
  ASSERT_NE(jsonApi, nullptr);
  const std::string source = "{\"pages\":{\"abcdefgh\":{\"version\":4}},\"name\":\"n\\u00e9\",\"list\":[1,2.5,true]}";
  const _qeString sourceText = text(source);
  _qeReference* value = jsonApi->parse(engine, nullptr, &sourceText);
  ASSERT_NE(value, nullptr) << message();
  const _qeString path = text(at("x-index.json"));
  ASSERT_TRUE(qeStoreObjectToFile(engine, value, nullptr, &path, nullptr)) << message();
  _qeReference* loaded = qeLoadObjectFromFile(engine, nullptr, &path, nullptr);
  ASSERT_NE(loaded, nullptr) << message();
  EXPECT_EQ(jsonApi->equals(engine, value, loaded), 1);
  qeReleaseObject(engine, loaded);

  // Packed with ";encoding=z", and read back whatever the load's options.
  const _qeString packed = text("application/json;encoding=z");
  ASSERT_TRUE(qeStoreObjectToFile(engine, value, nullptr, &path, &packed)) << message();
  EXPECT_NE(slurp(at("x-index.json")).substr(1, 3), source.substr(1, 3));
  const _qeString plain = text("application/json;nohist");
  loaded = qeLoadObjectFromFile(engine, nullptr, &path, &plain);
  ASSERT_NE(loaded, nullptr) << message();
  EXPECT_EQ(jsonApi->equals(engine, value, loaded), 1);
  qeReleaseObject(engine, loaded);
  qeReleaseObject(engine, value);
}

// Texts of several megabytes, with a string longer than any piece the writer makes, are written whole.
TEST_F(MediaTest, ALongJsonTextIsStoredByteForByte) {
  const auto* jsonApi = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
  ASSERT_NE(jsonApi, nullptr);
  std::string source = "{\"long\":\"" + std::string(3000000, 'x') + "\\n\",\"items\":[";
  for (int i = 0; i < 200000; ++i) source += (i ? "," : "") + std::to_string(i) + ",\"s" + std::to_string(i) + "\"";
  source += "]}";
  const _qeString sourceText = text(source);
  _qeReference* value = jsonApi->parse(engine, nullptr, &sourceText);
  ASSERT_NE(value, nullptr) << message();
  const _qeString path = text(at("long.json"));
  ASSERT_TRUE(qeStoreObjectToFile(engine, value, nullptr, &path, nullptr)) << message();
  EXPECT_EQ(slurp(at("long.json")), source);
  qeReleaseObject(engine, value);
}

TEST_F(MediaTest, AJsonFileWithBytesAfterANulIsRefused) {
  spit(root / "nul.json", std::string("{\"a\":1}\0{\"b\":2}", 15));
  const _qeString path = text(at("nul.json"));
  EXPECT_EQ(qeLoadObjectFromFile(engine, nullptr, &path, nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_NE(message().find("at byte 7"), std::string::npos) << message();
}

TEST_F(MediaTest, AStoreThatFailsKeepsTheOldFile) {
  spit(root / "keep.json", "{\"old\":1}");
  const _qeString path = text(at("keep.json"));
  const QeByteBufferParameters block{"raw", 3, 0};
  _qeReference* bytes = qeCreateObjectEx(engine, QE_ByteBuffer, &block, sizeof block);
  ASSERT_NE(bytes, nullptr);
  EXPECT_FALSE(qeStoreObjectToFile(engine, bytes, nullptr, &path, nullptr)) << "the JSON handler takes JSON values";
  EXPECT_EQ(slurp(root / "keep.json"), "{\"old\":1}");
  const _qeString raw = text("application/octet-stream");
  ASSERT_TRUE(qeStoreObjectToFile(engine, bytes, nullptr, &path, &raw)) << message();
  EXPECT_EQ(slurp(root / "keep.json"), "raw");
  qeReleaseObject(engine, bytes);
}

TEST_F(MediaTest, HandlersDescribeThemselves) {
  _qeReference* manager = defaultManager();
  const _qeString path = text("/x/y.JSON");
  _qeReference* handler = api()->lookupByPathname(engine, manager, nullptr, &path);
  ASSERT_NE(handler, nullptr) << message();
  const auto* handlerApi = static_cast<const QeIMediaHandler*>(qeGetInterface(engine, QE_IMediaHandler));
  char buffer[64];
  _qeString result{buffer, sizeof buffer};
  ASSERT_TRUE(handlerApi->getMediaType(engine, handler, nullptr, &result));
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(result.byteCount)), "application/json");
  EXPECT_EQ(handlerApi->canLoad(engine, handler), 1);
  EXPECT_EQ(handlerApi->getObjectType(engine, handler), QE_Json);
  qeReleaseObject(engine, handler);
  qeReleaseObject(engine, manager);
}

}  // namespace
}  // namespace iotest

namespace iotest {
namespace {

TEST_F(MediaTest, AnXmlTreeStoredAndLoadedBackKeepsItsText) {
  spit(root / "in.xml", "<document><pages><page id=\"abcdefgh\"/></pages></document>");
  const _qeString in = text(at("in.xml")), out = text(at("out.xml"));
  _qeReference* tree = qeLoadObjectFromFile(engine, nullptr, &in, nullptr);
  ASSERT_NE(tree, nullptr) << message();
  ASSERT_TRUE(qeStoreObjectToFile(engine, tree, nullptr, &out, nullptr)) << message();
  qeReleaseObject(engine, tree);
  const std::string written = slurp(root / "out.xml");
  EXPECT_NE(written.find("<page id=\"abcdefgh\""), std::string::npos) << written;
  spit(root / "bad.xml", "<open>");
  const _qeString bad = text(at("bad.xml"));
  EXPECT_EQ(qeLoadObjectFromFile(engine, nullptr, &bad, nullptr), nullptr);
  EXPECT_NE(error(), 0);
}

}  // namespace
}  // namespace iotest

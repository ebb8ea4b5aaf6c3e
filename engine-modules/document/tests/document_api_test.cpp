// QE_IDocumentPriv as the kit calls it: handles, texts, blobs, checks with their codes and messages,
// and the callbacks of the asynchronous forms.
#include <cstring>
#include <functional>

#include "doc_engine.h"

namespace doctest {
namespace {

class DocumentApiTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    api = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    ASSERT_NE(api, nullptr);
  }
  void TearDown() override {
    for (_qeReference* reference : references) qeReleaseObject(engine, reference);
    DocEngineTest::TearDown();
  }
  _qeReference* open(const std::string& path) {
    const std::string temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    _qeReference* reference = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
    if (reference) references.push_back(reference);
    return reference;
  }
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }

  const QeIDocumentPriv* api = nullptr;
  std::vector<_qeReference*> references;
};

_qeString text(const char* bytes) { return {bytes, static_cast<int32_t>(std::strlen(bytes))}; }

struct Calls {
  int count = 0;
  int32_t command = -1;
  bool success = false;
  bool resultValid = false;
};

void record(_qeReference* engine, int32_t command, bool success, QeDocumentAsyncCommandResult result, void* user) {
  auto* calls = static_cast<Calls*>(user);
  ++calls->count;
  calls->command = command;
  calls->success = success;
  // A result handle is usable during the call.
  if (result) {
    const auto* ijson = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
    calls->resultValid = ijson->getType(engine, reinterpret_cast<_qeReference*>(result)) == QE_JSON_OBJECT;
  }
}

TEST_F(DocumentApiTest, NullTextsAndBlobsAreUserBufferErrors) {
  _qeReference* d = open((root / "a.mirra").string());
  ASSERT_NE(d, nullptr) << std::hex << qeGetError(engine);
  const _qeString noBytes{nullptr, 3};
  const _qeString url = text("img.png");
  QeBlob blob{nullptr, 4};
  struct Case {
    const char* name;
    std::function<int32_t()> call;
  };
  const Case cases[] = {
      {"setTemporaryDirectory null", [&] { return api->setTemporaryDirectory(engine, d, nullptr, nullptr); }},
      {"setTemporaryDirectory no bytes", [&] { return api->setTemporaryDirectory(engine, d, nullptr, &noBytes); }},
      {"containsObject", [&] { return api->containsObject(engine, d, nullptr, nullptr) == -1 ? 0 : 1; }},
      {"removeObject", [&] { return api->removeObject(engine, d, nullptr, &noBytes); }},
      {"saveAs2", [&] { return api->saveAs2(engine, d, nullptr, nullptr); }},
      {"addObject2 path", [&] { return api->addObject2(engine, d, nullptr, &url, nullptr); }},
      {"extractObjectTo2 url", [&] { return api->extractObjectTo2(engine, d, nullptr, nullptr, &url); }},
      {"addObjectFromMemory no blob", [&] { return api->addObjectFromMemory(engine, d, nullptr, &url, nullptr); }},
      {"addObjectFromMemory no data", [&] { return api->addObjectFromMemory(engine, d, nullptr, &url, &blob); }},
      {"extractObjectToMemory no data", [&] { return api->extractObjectToMemory(engine, d, nullptr, &url, &blob); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(qeGetError(engine), QE_INVALID_USER_BUFFER) << c.name;
  }
  // No data is an empty object.
  QeBlob empty{nullptr, 0};
  EXPECT_TRUE(api->addObjectFromMemory(engine, d, nullptr, &url, &empty)) << std::hex << qeGetError(engine);
  EXPECT_EQ(api->containsObject(engine, d, nullptr, &url), 1);
  QeBlob query{nullptr, 0};
  EXPECT_TRUE(api->extractObjectToMemory(engine, d, nullptr, &url, &query));
  EXPECT_EQ(query.size, 0u);
}

TEST_F(DocumentApiTest, TheTargetsTypeIsNamedOnlyWhereTheEntryNamesIt) {
  _qeReference* notADocument = qeCreateObject(engine, QE_DomTree);
  ASSERT_NE(notADocument, nullptr);
  references.push_back(notADocument);
  _qeString out{nullptr, 0};
  EXPECT_EQ(api->getPageCount(engine, notADocument), -1);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "");
  EXPECT_FALSE(api->save2(engine, notADocument));
  EXPECT_EQ(message(), "");
  EXPECT_FALSE(api->getPageIdAt(engine, notADocument, 0, nullptr, &out));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
  EXPECT_EQ(message(), "target is not a qeDocument");
  EXPECT_FALSE(api->saveMetadataToTemp(engine, notADocument));
  EXPECT_EQ(message(), "target is not a qeDocument");
}

TEST_F(DocumentApiTest, PageIdsAreExportedWithinTheirRange) {
  _qeReference* d = open((root / "a.mirra").string());
  ASSERT_NE(d, nullptr);
  char buffer[16] = {};
  _qeString out{buffer, sizeof buffer};
  EXPECT_FALSE(api->getPageIdAt(engine, d, 0, nullptr, &out));
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(message(), "invalid page number 0: document contains no page");
  EXPECT_FALSE(api->removePage(engine, d, 0));
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_FALSE(api->movePage(engine, d, -1, 0));
  EXPECT_EQ(qeGetError(engine), QE_INDEX_OUT_OF_BOUNDS);
}

TEST_F(DocumentApiTest, CallbacksComeOnceAfterASuccessAndNeverAfterAFailure) {
  _qeReference* d = open((root / "a.mirra").string());
  ASSERT_NE(d, nullptr);
  Calls calls;
  ASSERT_TRUE(api->saveToTemp(engine, d, record, &calls)) << std::hex << qeGetError(engine);
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(calls.command, QE_DOCUMENT_SAVE_TO_TEMP);
  EXPECT_TRUE(calls.success);
  Calls metadata;
  ASSERT_TRUE(api->getMetadata(engine, d, record, &metadata));
  EXPECT_EQ(metadata.count, 1);
  EXPECT_TRUE(metadata.resultValid);
  // A failure: no call.
  Calls failed;
  const std::string rootPath = root.string();
  const _qeString folder = text(rootPath.c_str());
  EXPECT_FALSE(api->saveAs(engine, d, nullptr, &folder, record, &failed));
  EXPECT_EQ(failed.count, 0);
  Calls saved;
  ASSERT_TRUE(api->save(engine, d, record, &saved)) << std::hex << qeGetError(engine);
  EXPECT_EQ(saved.count, 1);
  EXPECT_EQ(saved.command, QE_DOCUMENT_SAVE);
  EXPECT_TRUE(unzipTest((root / "a.mirra").string()));
  EXPECT_EQ(api->isModified(engine, d), 0);
  char buffer[256] = {};
  _qeString out{buffer, sizeof buffer};
  ASSERT_TRUE(api->getPathname(engine, d, nullptr, &out));
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(out.byteCount)), (root / "a.mirra").string());
  // Entries of parts not there yet refuse.
  EXPECT_EQ(api->cloneAndDetachPage(engine, d, 0), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION);
}

TEST_F(DocumentApiTest, ObjectsThroughTheTable) {
  _qeReference* d = open((root / "a.mirra").string());
  ASSERT_NE(d, nullptr);
  const _qeString url = text("photo.jpg");
  QeBlob blob{const_cast<char*>("abc"), 3};
  ASSERT_TRUE(api->addObjectFromMemory(engine, d, nullptr, &url, &blob));
  char buffer[8] = {};
  QeBlob out{buffer, sizeof buffer};
  ASSERT_TRUE(api->extractObjectToMemory(engine, d, nullptr, &url, &out));
  EXPECT_EQ(std::string(buffer, out.size), "abc");
  const _qeString missing = text("missing.jpg");
  EXPECT_FALSE(api->extractObjectToMemory(engine, d, nullptr, &missing, &out));
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(message(), "The url does not reference any object in the target document");
  const std::string destination = (root / "out" / "photo.jpg").string();
  const _qeString to = text(destination.c_str());
  ASSERT_TRUE(api->extractObjectTo2(engine, d, nullptr, &url, &to)) << std::hex << qeGetError(engine);
  EXPECT_EQ(slurp(destination), "abc");
  EXPECT_TRUE(api->removeObject(engine, d, nullptr, &url));
  EXPECT_EQ(api->containsObject(engine, d, nullptr, &url), 0);
}

void recordStyle(_qeReference*, int32_t command, bool, QeDocumentAsyncCommandResult result, void* user) {
  const auto* text = reinterpret_cast<const _qeString*>(result);
  *static_cast<std::string*>(user) = std::to_string(command) + ":" + std::string(text->bytes, static_cast<size_t>(text->byteCount));
}

TEST_F(DocumentApiTest, StyleSheetsFromTextAndFileAreKeptAndSaved) {
  const std::string path = (root / "style.mirra").string();
  _qeReference* d = open(path);
  ASSERT_NE(d, nullptr);
  char buffer[64] = {};
  _qeString out{buffer, sizeof buffer};
  ASSERT_TRUE(api->getStyleSheet2(engine, d, nullptr, &out));
  EXPECT_EQ(out.byteCount, 0);
  ASSERT_TRUE(api->save2(engine, d));
  EXPECT_EQ(api->isModified(engine, d), 0);
  const _qeString sheet = text("page { color: red }");
  ASSERT_TRUE(api->setStyleSheetFromString2(engine, d, nullptr, &sheet));
  EXPECT_EQ(api->isModified(engine, d), 1);
  out = {buffer, sizeof buffer};
  ASSERT_TRUE(api->getStyleSheet2(engine, d, nullptr, &out));
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(out.byteCount)), "page { color: red }");
  std::string seen;
  ASSERT_TRUE(api->getStyleSheet(engine, d, recordStyle, &seen));
  EXPECT_EQ(seen, std::to_string(QE_DOCUMENT_GET_STYLE) + ":page { color: red }");
  ASSERT_TRUE(api->save2(engine, d));
  EXPECT_EQ(api->isModified(engine, d), 0);
  const std::string file = (root / "sheet.css").string();
  spit(file, "ink { width: 2 }");
  const _qeString from = text(file.c_str());
  ASSERT_TRUE(api->setStyleSheetFromFile2(engine, d, nullptr, &from));
  ASSERT_TRUE(api->save2(engine, d));
  uint32_t size = 0;
  const std::string member = "zip://" + path + "!/style.css";
  void* stream = qeServices(context)->files->open(context, fileSystem, member.c_str(), QE_OPEN_READ);
  ASSERT_NE(stream, nullptr);
  size = static_cast<uint32_t>(qeServices(context)->files->read(context, stream, buffer, sizeof buffer));
  dropObject(stream);
  EXPECT_EQ(std::string(buffer, size), "ink { width: 2 }");
  const std::string missingPath = (root / "missing.css").string();
  const _qeString missing = text(missingPath.c_str());
  EXPECT_FALSE(api->setStyleSheetFromFile2(engine, d, nullptr, &missing));
}

TEST_F(DocumentApiTest, PackagesOfTheThreeKindsOpenThroughLoadObjectFromFile) {
  // A package saved once, under each kind's extension.
  for (const char* extension : {".qorvi", ".mirra", ".notes"}) {
    const std::string path = (root / (std::string("book") + extension)).string();
    _qeReference* made = open(path);
    ASSERT_NE(made, nullptr);
    QeBlob blob{const_cast<char*>("abc"), 3};
    const _qeString url = text("img.png");
    ASSERT_TRUE(api->addObjectFromMemory(engine, made, nullptr, &url, &blob));
    ASSERT_TRUE(api->save2(engine, made)) << std::hex << qeGetError(engine);
    const _qeString name = text(path.c_str());
    _qeReference* loaded = qeLoadObjectFromFile(engine, nullptr, &name, nullptr);
    ASSERT_NE(loaded, nullptr) << extension << " " << std::hex << qeGetError(engine) << " " << message();
    EXPECT_EQ(api->getPageCount(engine, loaded), 0) << extension;
    EXPECT_EQ(api->containsObject(engine, loaded, nullptr, &url), 1) << extension;
    qeReleaseObject(engine, loaded);
  }
  // By media type, whatever the name.
  const std::string other = (root / "other.bin").string();
  fs::copy_file(root / "book.notes", other);
  const _qeString name = text(other.c_str());
  const _qeString type = text("application/vnd.velinor.notes");
  _qeReference* loaded = qeLoadObjectFromFile(engine, nullptr, &name, &type);
  ASSERT_NE(loaded, nullptr) << std::hex << qeGetError(engine) << " " << message();
  qeReleaseObject(engine, loaded);
  const std::string unknown = (root / "book.unknown").string();
  fs::copy_file(root / "book.notes", unknown);
  const _qeString unknownName = text(unknown.c_str());
  EXPECT_EQ(qeLoadObjectFromFile(engine, nullptr, &unknownName, nullptr), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_UNSUPPORTED_SERIALIZATION);
}

}  // namespace
}  // namespace doctest

// The document object over the real core: new documents and their first save, opening, the index's
// pages and objects, metadata, the temporary folder and discarding changes.
#include <algorithm>

#include "doc_engine.h"
#include "package/document.h"
#include "qe/dom.h"

namespace doctest {
namespace {

using doc::document::DocumentMethods;

class DocumentTest : public DocEngineTest {
 protected:
  void TearDown() override {
    for (_qeReference* reference : references) qeReleaseObject(engine, reference);
    DocEngineTest::TearDown();
  }
  // The kit's 24-byte form.
  void* create(const std::string& path, const std::string& temporary, bool createParents = false,
               bool truncate = false) {
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), createParents ? uint8_t{1} : uint8_t{0},
                                          truncate ? uint8_t{1} : uint8_t{0}};
    _qeReference* reference = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
    if (!reference) return nullptr;
    references.push_back(reference);
    return qeServices(context)->references->resolveReference(context, reference);
  }
  void* createNew() {
    _qeReference* reference = qeCreateObject(engine, QE_Document);
    if (!reference) return nullptr;
    references.push_back(reference);
    return qeServices(context)->references->resolveReference(context, reference);
  }
  // A new document without a path whose temporary folder is the test's own.
  void* createUnnamed() { return create("", (root / "t").string()); }
  static const DocumentMethods* m(void* d) {
    return static_cast<const DocumentMethods*>(static_cast<const QeObjectHeader*>(d)->methods);
  }
  static auto* doc(void* d) { return static_cast<doc::document::Document*>(d); }
  std::vector<std::string> members(const std::string& package) const {
    std::vector<std::string> found;
    const std::string url = "zip://" + package + "!/";
    const QeFindParameters all{1, 0xFFFFFFFFu, QE_FIND_REG, {0, 0, 0, 0}};
    qeServices(context)->files->find(
        context, fileSystem, url.c_str(), &all,
        [](const void* path, void* user) {
          static_cast<std::vector<std::string>*>(user)->push_back(static_cast<const char*>(path));
          return true;
        },
        &found);
    for (std::string& name : found) name = name.substr(url.size());
    std::sort(found.begin(), found.end());
    return found;
  }
  // A package written by hand: an index with `pages` page ids and the given namespace.
  void writePackage(const std::string& path, const std::vector<std::string>& pages,
                    const std::string& ns = doc::document::kIndexNamespace,
                    const std::vector<std::pair<std::string, std::string>>& extra = {},
                    const std::string& objects = "") const {
    std::string xml = "<document xmlns=\"" + ns + "\"><pages>";
    for (const std::string& id : pages) xml += "<page id=\"" + id + "\"/>";
    xml += "</pages><objects>" + objects + "</objects></document>";
    void* archive = qeServices(context)->files->openArchive(context, fileSystem, path.c_str());
    ASSERT_NE(archive, nullptr);
    const std::string source = (root / "index.src").string();
    spit(source, xml);
    ASSERT_TRUE(qeServices(context)->files->copy(context, archive, source.c_str(), "index.xml"));
    spit(source, R"({"format-version": "4.0"})");
    ASSERT_TRUE(qeServices(context)->files->copy(context, archive, source.c_str(), "meta.json"));
    for (const auto& [name, body] : extra) {
      spit(source, body);
      ASSERT_TRUE(qeServices(context)->files->copy(context, archive, source.c_str(), name.c_str()));
    }
    ASSERT_TRUE(qeServices(context)->files->commitArchive(context, archive));
    qeServices(context)->holds->releaseObject(context, archive);
    fs::remove(source);
  }
  std::vector<std::string> pageIds(void* d) {
    std::vector<std::string> ids;
    const int32_t count = m(d)->getPageCount(context, doc(d));
    for (int32_t i = 0; i < count; ++i) {
      const char* id = m(d)->getPageIdAt(context, doc(d), i);
      ids.push_back(id ? id : "?");
    }
    return ids;
  }

  std::vector<_qeReference*> references;
};

TEST_F(DocumentTest, ABlockOfNoFormIsRefused) {
  const char bytes[64] = {};
  for (const int32_t size : {0, 4, 12, 63}) {
    EXPECT_EQ(qeCreateObjectEx(engine, QE_Document, bytes, size), nullptr) << size;
    EXPECT_EQ(qeGetError(engine), QE_NO_SUCH_CONSTRUCTOR) << size;
  }
}

TEST_F(DocumentTest, InterfacesAndProperties) {
  void* d = create((root / "a.mirra").string(), (root / "t").string(), true);
  ASSERT_NE(d, nullptr) << std::hex << qeGetError(engine);
  const QeClassRecord* record = qeServices(context)->types->lookupType(context, QE_Document)->classRecord;
  EXPECT_NE(record->getInterface(context, QE_IVersionable), nullptr);
  EXPECT_NE(record->getInterface(context, QE_IUserObjectHost), nullptr);
  EXPECT_EQ(record->getInterface(context, QE_IDocumentPriv), QE_INTERFACE_API_TABLE);
  EXPECT_EQ(record->getInterface(context, QE_IPage), nullptr);
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  ASSERT_TRUE(qeServices(context)->objects->getProperty(context, d, QE_DOCUMENT_PROPERTY_AUTO_CLEANUP, &descriptor,
                                                        &holder));
  const uint8_t off = 0;
  descriptor->set(context, holder, &off);
  uint8_t value = 9;
  descriptor->get(context, holder, &value);
  EXPECT_EQ(value, 0);
  descriptor->set(context, holder, nullptr);
  descriptor->get(context, holder, &value);
  EXPECT_EQ(value, 1);
  // The store's keys reach the store.
  for (const int32_t key : {QE_DOCUMENT_PROPERTY_AUTO_SAVE, QE_DOCUMENT_PROPERTY_STORAGE_POLICY,
                            QE_DOCUMENT_PROPERTY_STORAGE_ENCODING_POLICY}) {
    ASSERT_TRUE(qeServices(context)->objects->getProperty(context, d, key, &descriptor, &holder)) << key;
    EXPECT_EQ(holder, m(d)->getFileStore(context, doc(d))) << key;
  }
}

TEST_F(DocumentTest, ANewDocumentIsSavedAsExactlyItsIndexMetadataAndRelations) {
  void* plain = createNew();
  ASSERT_NE(plain, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(m(plain)->getPageCount(context, doc(plain)), 0);
  EXPECT_EQ(m(plain)->isModified(context, doc(plain)), 1);
  if (!m(plain)->getTemporaryDirectory(context, doc(plain))) {
    clearError();
    EXPECT_FALSE(m(plain)->addObjectFromMemory(context, doc(plain), "img.png", "abc", 3, 1));
    EXPECT_EQ(error(), QE_INVALID_STATE);
  }
  void* d = createUnnamed();
  ASSERT_NE(d, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(m(d)->getPageCount(context, doc(d)), 0);
  EXPECT_EQ(m(d)->isModified(context, doc(d)), 1);
  const std::string path = (root / "new.mirra").string();
  ASSERT_TRUE(m(d)->saveAs(context, doc(d), path.c_str())) << std::hex << error();
  EXPECT_TRUE(unzipTest(path));
  EXPECT_EQ(members(path), (std::vector<std::string>{"index.xml", "meta.json", "rel.json"}));
  const auto* ijson = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
  for (const auto& [name, text] : {std::pair<const char*, const char*>{"meta.json", R"({"format-version": "4.0"})"},
                                   {"rel.json", "{}"}}) {
    void* expected = json(text);
    void* stored = qeServices(context)->media->load(context, mediaManager, ("zip://" + path + "!/" + name).c_str(),
                                                    "application/json", nullptr);
    ASSERT_NE(stored, nullptr) << name;
    _qeReference* a = qeServices(context)->references->newReference(context, expected, 0);
    _qeReference* b = qeServices(context)->references->newReference(context, stored, 0);
    EXPECT_EQ(ijson->equals(engine, a, b), 1) << name;
    qeReleaseObject(engine, a);
    qeReleaseObject(engine, b);
    dropObject(expected);
    dropObject(stored);
  }
  EXPECT_FALSE(fs::exists(path + "-files"));
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_EQ(m(d)->isModified(context, doc(d)), 0);
  EXPECT_STREQ(m(d)->getPathname(context, doc(d)), path.c_str());

  // Opened again: the same empty notebook, not modified.
  void* again = create(path, (root / "t").string());
  ASSERT_NE(again, nullptr) << std::hex << qeGetError(engine) << " " << qeGetErrorMessage(engine);
  EXPECT_EQ(m(again)->getPageCount(context, doc(again)), 0);
  EXPECT_EQ(m(again)->isModified(context, doc(again)), 0);
}

TEST_F(DocumentTest, SaveAsOverAFolderIsRefusedAndOverAFileReplacesItWhole) {
  void* d = createUnnamed();
  ASSERT_NE(d, nullptr);
  const fs::path folder = root / "folder.mirra";
  spit(folder / "keep.txt", "mine");
  clearError();
  EXPECT_FALSE(m(d)->saveAs(context, doc(d), folder.c_str()));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(slurp(folder / "keep.txt"), "mine");

  const std::string file = (root / "old.mirra").string();
  ASSERT_NO_FATAL_FAILURE(writePackage(file, {"aaaaaaaa", "bbbbbbbb"}));
  ASSERT_TRUE(m(d)->saveAs(context, doc(d), file.c_str())) << std::hex << error();
  EXPECT_EQ(members(file), (std::vector<std::string>{"index.xml", "meta.json", "rel.json"}));
  void* reopened = create(file, (root / "t").string());
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(m(reopened)->getPageCount(context, doc(reopened)), 0);
}

TEST_F(DocumentTest, AnIndexOfAnotherNamespaceIsRefusedAndTheFilesStayAsTheyAre) {
  const std::string path = (root / "foreign.mirra").string();
  ASSERT_NO_FATAL_FAILURE(writePackage(path, {"aaaaaaaa"}, "http://example.org/other"));
  const std::string before = slurp(path);
  EXPECT_EQ(create(path, (root / "t").string()), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_IO_FAILURE);
  EXPECT_EQ(slurp(path), before);
  EXPECT_EQ(listFiles(root / "t"), std::vector<std::string>{});
}

TEST_F(DocumentTest, TheKitsFormMakesParentFoldersOnlyWhenAskedAndTruncateStartsEmpty) {
  const std::string deep = (root / "missing" / "folder" / "a.mirra").string();
  EXPECT_EQ(create(deep, (root / "t").string()), nullptr);
  EXPECT_EQ(qeGetError(engine), QE_IO_FAILURE);
  EXPECT_FALSE(fs::exists(root / "missing"));
  void* d = create(deep, (root / "t").string(), true);
  ASSERT_NE(d, nullptr) << std::hex << qeGetError(engine);
  EXPECT_TRUE(fs::is_directory(root / "missing" / "folder"));

  const std::string path = (root / "full.mirra").string();
  ASSERT_NO_FATAL_FAILURE(writePackage(path, {"aaaaaaaa", "bbbbbbbb"}));
  void* truncated = create(path, (root / "t").string(), false, true);
  ASSERT_NE(truncated, nullptr);
  EXPECT_EQ(m(truncated)->getPageCount(context, doc(truncated)), 0);
}

TEST_F(DocumentTest, PagesOfTheIndexMoveAndGo) {
  const std::string path = (root / "five.mirra").string();
  ASSERT_NO_FATAL_FAILURE(writePackage(path, {"aaaaaaaa", "bbbbbbbb", "cccccccc", "dddddddd", "eeeeeeee"}));
  void* d = create(path, (root / "t").string());
  ASSERT_NE(d, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(m(d)->isModified(context, doc(d)), 0);
  ASSERT_TRUE(m(d)->movePage(context, doc(d), 2, 0));
  EXPECT_EQ(pageIds(d), (std::vector<std::string>{"cccccccc", "aaaaaaaa", "bbbbbbbb", "dddddddd", "eeeeeeee"}));
  ASSERT_TRUE(m(d)->movePage(context, doc(d), 0, 4));
  EXPECT_EQ(pageIds(d), (std::vector<std::string>{"aaaaaaaa", "bbbbbbbb", "dddddddd", "eeeeeeee", "cccccccc"}));
  ASSERT_TRUE(m(d)->movePage(context, doc(d), 1, 1));
  EXPECT_EQ(pageIds(d), (std::vector<std::string>{"aaaaaaaa", "bbbbbbbb", "dddddddd", "eeeeeeee", "cccccccc"}));
  ASSERT_TRUE(m(d)->removePage(context, doc(d), 1));
  EXPECT_EQ(pageIds(d), (std::vector<std::string>{"aaaaaaaa", "dddddddd", "eeeeeeee", "cccccccc"}));
  clearError();
  EXPECT_FALSE(m(d)->movePage(context, doc(d), 4, 0));
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(m(d)->getPageIdAt(context, doc(d), 4), nullptr);
  EXPECT_EQ(m(d)->isModified(context, doc(d)), 1);
  ASSERT_TRUE(m(d)->save(context, doc(d))) << std::hex << error();
  EXPECT_EQ(m(d)->isModified(context, doc(d)), 0);
  void* again = create(path, (root / "t").string());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(pageIds(again), (std::vector<std::string>{"aaaaaaaa", "dddddddd", "eeeeeeee", "cccccccc"}));
}

TEST_F(DocumentTest, ObjectsAreHashedIndexedOnceAndRefusedWhereTheyDoNotBelong) {
  const std::string path = (root / "objects.mirra").string();
  void* d = create(path, (root / "t").string());
  ASSERT_NE(d, nullptr) << std::hex << qeGetError(engine);
  ASSERT_TRUE(m(d)->addObjectFromMemory(context, doc(d), "img.png", "abc", 3, 1)) << std::hex << error();
  const std::string source = (root / "file.bin").string();
  spit(source, "abc");
  ASSERT_TRUE(m(d)->addObject(context, doc(d), "img.png", source.c_str())) << std::hex << error();
  EXPECT_EQ(m(d)->containsObject(context, doc(d), "img.png"), 1);
  EXPECT_EQ(m(d)->containsObject(context, doc(d), "other.png"), 0);
  clearError();
  EXPECT_FALSE(m(d)->addObject(context, doc(d), "events/x", source.c_str()));
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_STREQ(qeGetErrorMessage(engine), "The url is not authorized");
  char buffer[8] = {};
  uint32_t size = sizeof buffer;
  ASSERT_TRUE(m(d)->extractObjectToMemory(context, doc(d), "img.png", buffer, &size));
  EXPECT_EQ(std::string(buffer, size), "abc");
  ASSERT_TRUE(m(d)->save(context, doc(d))) << std::hex << error();
  // One object element with the engine's hash of "abc".
  void* archiveIndex = qeServices(context)->media->load(context, mediaManager, ("zip://" + path + "!/index.xml").c_str(),
                                                        nullptr, nullptr);
  ASSERT_NE(archiveIndex, nullptr);
  const QeDomServices* dom = qeServices(context)->dom;
  QeDomNode* objects = dom->firstChildElement(
      context, dom->firstChildElement(context, dom->documentNode(context, archiveIndex), "document"), "objects");
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(dom->countChildElements(context, objects, "object"), 1);
  QeDomNode* object = dom->childElementAt(context, objects, "object", 0);
  EXPECT_EQ(dom->getInt64Attribute(context, object, "hash", -1), 852579327);
  dropObject(archiveIndex);

  // An indexed url whose file is gone.
  ASSERT_TRUE(m(d)->addObjectFromMemory(context, doc(d), "gone.png", "x", 1, 1));
  void* store = m(d)->getFileStore(context, doc(d));
  ASSERT_TRUE(DocEngineTest::store(store)->remove(context, store, "objects/gone.png", nullptr));
  clearError();
  size = sizeof buffer;
  EXPECT_FALSE(m(d)->extractObjectToMemory(context, doc(d), "gone.png", buffer, &size));
  EXPECT_STREQ(qeGetErrorMessage(engine), "The url does not reference any object in the target document");
  // Removing twice is no failure.
  EXPECT_TRUE(m(d)->removeObject(context, doc(d), "gone.png"));
  EXPECT_TRUE(m(d)->removeObject(context, doc(d), "gone.png"));
  EXPECT_EQ(m(d)->containsObject(context, doc(d), "gone.png"), 0);
}

TEST_F(DocumentTest, TheTemporaryFolderAndDiscardingChanges) {
  const std::string path = (root / "t.mirra").string();
  const std::string temporary = (root / "t").string();
  void* d = create(path, temporary);
  ASSERT_NE(d, nullptr) << std::hex << qeGetError(engine);
  EXPECT_TRUE(m(d)->setTemporaryDirectory(context, doc(d), temporary.c_str()));
  ASSERT_TRUE(m(d)->addObjectFromMemory(context, doc(d), "img.png", "abc", 3, 1));
  clearError();
  EXPECT_FALSE(m(d)->setTemporaryDirectory(context, doc(d), (root / "elsewhere").c_str()));
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_STREQ(m(d)->getTemporaryDirectory(context, doc(d)), temporary.c_str());
  const fs::path working = fs::path(temporary) / "t.mirra-files";
  EXPECT_TRUE(fs::exists(working));
  ASSERT_TRUE(m(d)->discardChanges(context, doc(d), 1)) << std::hex << error();
  EXPECT_FALSE(fs::exists(working));
  EXPECT_EQ(m(d)->isModified(context, doc(d)), 0);
}

TEST_F(DocumentTest, FilesTheIndexDoesNotKnowAreGoneAfterTheNextSave) {
  const std::string path = (root / "orphans.mirra").string();
  ASSERT_NO_FATAL_FAILURE(writePackage(
      path, {"aaaaaaaa"}, doc::document::kIndexNamespace,
      {{"objects/kept.png", "k"}, {"objects/orphan.png", "o"}, {"events/e1", "e"}, {"pages/aaaaaaaa/page.xml", "<page/>"},
       {"pages/zzzzzzzz/page.xml", "<page/>"}, {"pages/aaaaaaaa/f1.index", "i"}, {"rel.json",
        R"({"pages": {"aaaaaaaa": {"version": 4}, "zzzzzzzz": {"version": 4}},
            "objects": {"kept.png": {"aaaaaaaa": {"refCount": 1}, "zzzzzzzz": {"refCount": 3}}}})"}},
      R"(<object url="kept.png" hash="1"/>)"));
  void* d = create(path, (root / "t").string());
  ASSERT_NE(d, nullptr) << std::hex << qeGetError(engine);
  ASSERT_TRUE(m(d)->save(context, doc(d))) << std::hex << error();
  EXPECT_EQ(members(path), (std::vector<std::string>{"index.xml", "meta.json", "objects/kept.png",
                                                     "pages/aaaaaaaa/page.xml", "rel.json"}));
  void* relations = qeServices(context)->media->load(context, mediaManager, ("zip://" + path + "!/rel.json").c_str(),
                                                     "application/json", nullptr);
  void* expected = json(R"({"pages": {"aaaaaaaa": {"version": 4}}, "objects": {"kept.png": {"aaaaaaaa": {"refCount": 1}}}})");
  const auto* ijson = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
  _qeReference* a = qeServices(context)->references->newReference(context, relations, 0);
  _qeReference* b = qeServices(context)->references->newReference(context, expected, 0);
  EXPECT_EQ(ijson->equals(engine, a, b), 1);
  qeReleaseObject(engine, a);
  qeReleaseObject(engine, b);
  dropObject(relations);
  dropObject(expected);
}

TEST_F(DocumentTest, ObjectReferencesAndPageRecordsOfTheRelationCache) {
  void* d = create((root / "rel.mirra").string(), (root / "t").string());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(m(d)->addObjectReference(context, doc(d), "aaaaaaaa", "img.png"));
  ASSERT_TRUE(m(d)->addObjectReference(context, doc(d), "aaaaaaaa", "img.png"));
  ASSERT_TRUE(m(d)->setPageRelationVersion(context, doc(d), "aaaaaaaa", 5));
  ASSERT_TRUE(m(d)->markPageRemoved(context, doc(d), "aaaaaaaa"));
  ASSERT_TRUE(m(d)->markPageRemoved(context, doc(d), "unknownn"));
  ASSERT_TRUE(m(d)->saveToTemp(context, doc(d)));
  const std::string saved = (root / "t" / "rel.mirra-files" / "rel.json").string();
  void* relations = qeServices(context)->media->load(context, mediaManager, saved.c_str(), "application/json", nullptr);
  void* expected =
      json(R"({"objects": {"img.png": {"aaaaaaaa": {"refCount": 2}}}, "pages": {"aaaaaaaa": {"version": 5, "removed": 1}}})");
  const auto* ijson = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
  _qeReference* a = qeServices(context)->references->newReference(context, relations, 0);
  _qeReference* b = qeServices(context)->references->newReference(context, expected, 0);
  EXPECT_EQ(ijson->equals(engine, a, b), 1) << slurp(saved);
  qeReleaseObject(engine, a);
  qeReleaseObject(engine, b);
  dropObject(relations);
  dropObject(expected);
  // Down to none: the page's record and then the url go.
  ASSERT_TRUE(m(d)->removeObjectReference(context, doc(d), "aaaaaaaa", "img.png"));
  ASSERT_TRUE(m(d)->removeObjectReference(context, doc(d), "aaaaaaaa", "img.png"));
  ASSERT_TRUE(m(d)->removeObjectReference(context, doc(d), "aaaaaaaa", "img.png"));
  const char* urls[] = {"x.png", "y.png", "x.png"};
  ASSERT_TRUE(m(d)->setPageObjectReferences(context, doc(d), "bbbbbbbb", urls, 3));
  ASSERT_TRUE(m(d)->saveToTemp(context, doc(d)));
  relations = qeServices(context)->media->load(context, mediaManager, saved.c_str(), "application/json", nullptr);
  expected = json(R"({"objects": {"x.png": {"bbbbbbbb": {"refCount": 2}}, "y.png": {"bbbbbbbb": {"refCount": 1}}},
                      "pages": {"aaaaaaaa": {"version": 5, "removed": 1}}})");
  a = qeServices(context)->references->newReference(context, relations, 0);
  b = qeServices(context)->references->newReference(context, expected, 0);
  EXPECT_EQ(ijson->equals(engine, a, b), 1) << slurp(saved);
  qeReleaseObject(engine, a);
  qeReleaseObject(engine, b);
  dropObject(relations);
  dropObject(expected);
}

TEST_F(DocumentTest, PageElementsKeepTheirRelationRecords) {
  void* d = create((root / "listen.mirra").string(), (root / "t").string());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(m(d)->getPageCount(context, doc(d)), 0);
  // A page element appended as a page addition does it.
  void* store = m(d)->getFileStore(context, doc(d));
  void* index = nullptr;
  ASSERT_TRUE(DocEngineTest::store(store)->getObject(context, store, "index.[xml|bdom]", nullptr, nullptr, 1, &index));
  const QeDomServices* dom = qeServices(context)->dom;
  QeDomNode* pages = dom->firstChildElement(
      context, dom->firstChildElement(context, dom->documentNode(context, index), "document"), "pages");
  ASSERT_NE(pages, nullptr);
  for (const char* id : {"ffffffff", "gggggggg"}) {
    QeDomNode* page = dom->createElement(context, index, "page");
    ASSERT_TRUE(dom->setTextAttribute(context, page, "id", id));
    ASSERT_TRUE(dom->appendChild(context, pages, page));
  }
  EXPECT_EQ(pageIds(d), (std::vector<std::string>{"ffffffff", "gggggggg"}));
  ASSERT_TRUE(m(d)->removePage(context, doc(d), 0));
  ASSERT_TRUE(m(d)->saveToTemp(context, doc(d)));
  const std::string saved = (root / "t" / "listen.mirra-files" / "rel.json").string();
  void* relations = qeServices(context)->media->load(context, mediaManager, saved.c_str(), "application/json", nullptr);
  void* expected = json(R"({"pages": {"ffffffff": {"version": 5, "removed": 1}, "gggggggg": {"version": 5}}})");
  const auto* ijson = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
  _qeReference* a = qeServices(context)->references->newReference(context, relations, 0);
  _qeReference* b = qeServices(context)->references->newReference(context, expected, 0);
  EXPECT_EQ(ijson->equals(engine, a, b), 1) << slurp(saved);
  qeReleaseObject(engine, a);
  qeReleaseObject(engine, b);
  dropObject(relations);
  dropObject(expected);
}

TEST_F(DocumentTest, ObjectsTakenFromAnotherDocumentKeepTheirHashAndGiveWayToAnother) {
  void* a = create((root / "a.mirra").string(), (root / "ta").string());
  void* b = create((root / "b.mirra").string(), (root / "tb").string());
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(m(a)->addObjectFromMemory(context, doc(a), "img.png", "abc", 3, 1));
  ASSERT_TRUE(m(b)->addObjectFromMemory(context, doc(b), "img.png", "xyz", 3, 1));
  ASSERT_TRUE(m(b)->importObject(context, doc(b), "img.png", doc(a), "img.png")) << std::hex << error();
  // "abc" hashes to 852579327: it comes in under those digits.
  EXPECT_EQ(m(b)->containsObject(context, doc(b), "852579327img.png"), 1);
  char buffer[8] = {};
  uint32_t size = sizeof buffer;
  ASSERT_TRUE(m(b)->extractObjectToMemory(context, doc(b), "852579327img.png", buffer, &size));
  EXPECT_EQ(std::string(buffer, size), "abc");
  size = sizeof buffer;
  ASSERT_TRUE(m(b)->extractObjectToMemory(context, doc(b), "img.png", buffer, &size));
  EXPECT_EQ(std::string(buffer, size), "xyz");
  // The same bytes again: nothing to copy. An object the source does not list: nothing to do.
  ASSERT_TRUE(m(a)->importObject(context, doc(a), "img.png", doc(a), "img.png"));
  ASSERT_TRUE(m(b)->importObject(context, doc(b), "none.png", doc(a), "none.png"));
  EXPECT_EQ(m(b)->containsObject(context, doc(b), "none.png"), 0);
}

TEST_F(DocumentTest, ReferenceCountsComeFromRecordsOfVersionFourOrMore) {
  void* d = create((root / "count.mirra").string(), (root / "t").string());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(m(d)->addObjectFromMemory(context, doc(d), "img.png", "abc", 3, 1));
  void* store = m(d)->getFileStore(context, doc(d));
  void* index = nullptr;
  ASSERT_TRUE(DocEngineTest::store(store)->getObject(context, store, "index.[xml|bdom]", nullptr, nullptr, 1, &index));
  const QeDomServices* dom = qeServices(context)->dom;
  QeDomNode* pages = dom->firstChildElement(
      context, dom->firstChildElement(context, dom->documentNode(context, index), "document"), "pages");
  for (const char* id : {"aaaaaaaa", "bbbbbbbb"}) {
    QeDomNode* page = dom->createElement(context, index, "page");
    ASSERT_TRUE(dom->setTextAttribute(context, page, "id", id));
    ASSERT_TRUE(dom->appendChild(context, pages, page));
  }
  ASSERT_TRUE(m(d)->addObjectReference(context, doc(d), "aaaaaaaa", "img.png"));
  ASSERT_TRUE(m(d)->addObjectReference(context, doc(d), "aaaaaaaa", "img.png"));
  ASSERT_TRUE(m(d)->addObjectReference(context, doc(d), "bbbbbbbb", "img.png"));
  int32_t count = -1;
  ASSERT_TRUE(m(d)->getObjectLayoutReferenceCount(context, doc(d), "img.png", 0, &count));
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(m(d)->getObjectLayoutReferenceCount(context, doc(d), "img.png", -1, &count));
  EXPECT_EQ(count, 3);
  ASSERT_TRUE(m(d)->getObjectLayoutReferenceCount(context, doc(d), "other.png", -1, &count));
  EXPECT_EQ(count, 0);
  // A page whose record is older cannot be counted from the cache: the pages' layouts are counted, and
  // neither of these new pages references the object.
  ASSERT_TRUE(m(d)->setPageRelationVersion(context, doc(d), "bbbbbbbb", 3));
  ASSERT_TRUE(m(d)->getObjectLayoutReferenceCount(context, doc(d), "img.png", -1, &count));
  EXPECT_EQ(count, 0);
  // Page 0 alone is still counted from its trusted record.
  ASSERT_TRUE(m(d)->getObjectLayoutReferenceCount(context, doc(d), "img.png", 0, &count));
  EXPECT_EQ(count, 2);
}

TEST_F(DocumentTest, SaveAsTakesTheWorkingFilesAlongAndLeavesNoneBehind) {
  const std::string temporary = (root / "t").string();
  const QeDocumentParameters parameters{0, nullptr, 0, temporary.c_str(), static_cast<int32_t>(temporary.size()), 0, 0};
  _qeReference* reference = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
  ASSERT_NE(reference, nullptr) << std::hex << qeGetError(engine);
  references.push_back(reference);
  void* d = qeServices(context)->references->resolveReference(context, reference);
  ASSERT_TRUE(m(d)->addObjectFromMemory(context, doc(d), "img.png", "abc", 3, 1)) << std::hex << error();
  EXPECT_TRUE(fs::exists(fs::path(temporary) / "document-files" / "objects" / "img.png"));
  const std::string path = (root / "named.mirra").string();
  ASSERT_TRUE(m(d)->saveAs(context, doc(d), path.c_str())) << std::hex << error();
  EXPECT_FALSE(fs::exists(fs::path(temporary) / "document-files"));
  EXPECT_EQ(members(path), (std::vector<std::string>{"index.xml", "meta.json", "objects/img.png", "rel.json"}));
  EXPECT_EQ(listFiles(temporary), std::vector<std::string>{});
}

TEST_F(DocumentTest, TheCodecNamesTheThreeKindsAndOpensPackages) {
  void* codec = qeServices(context)->types->createObject(context, QE_DocumentCodec);
  ASSERT_NE(codec, nullptr) << std::hex << error();
  qeServices(context)->holds->retainObject(context, codec);
  const auto* c = static_cast<const QeDocumentCodecMethods*>(static_cast<const QeObjectHeader*>(codec)->methods);
  EXPECT_STREQ(c->getInfo(context, codec)->mediaType, "application/vnd.velinor.qorvi");
  EXPECT_STREQ(c->getInfo(context, codec)->extension, ".qorvi");
  EXPECT_EQ(c->word3(context, codec), 0);
  EXPECT_EQ(c->producedType(context, codec), QE_Document);
  EXPECT_EQ(c->furtherKindCount(context, codec), 2);
  struct Kind {
    int32_t n;
    const char* description;
    const char* extension;
  };
  for (const Kind k : {Kind{0, "Velinor Mirra Document", ".mirra"}, Kind{1, "Velinor Notes Document", ".notes"}}) {
    void* other = c->codecForKind(context, codec, k.n);
    ASSERT_NE(other, nullptr) << k.n;
    qeServices(context)->holds->retainObject(context, other);
    EXPECT_STREQ(c->getInfo(context, other)->name, k.description);
    EXPECT_STREQ(c->getInfo(context, other)->extension, k.extension);
    dropObject(other);
  }
  clearError();
  EXPECT_EQ(c->codecForKind(context, codec, 2), nullptr);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);

  const std::string path = (root / "opened.notes").string();
  ASSERT_NO_FATAL_FAILURE(writePackage(path, {"aaaaaaaa", "bbbbbbbb"}));
  void* d = c->open(context, codec, path.c_str(), mediaManager);
  ASSERT_NE(d, nullptr) << std::hex << error();
  qeServices(context)->holds->retainObject(context, d);
  EXPECT_EQ(pageIds(d), (std::vector<std::string>{"aaaaaaaa", "bbbbbbbb"}));
  dropObject(d);
  // Word 12 opens through the codec it is given.
  void* again = c->openWith(context, codec, codec, path.c_str(), mediaManager);
  ASSERT_NE(again, nullptr) << std::hex << error();
  qeServices(context)->holds->retainObject(context, again);
  EXPECT_EQ(pageIds(again), (std::vector<std::string>{"aaaaaaaa", "bbbbbbbb"}));
  dropObject(again);
  clearError();
  EXPECT_EQ(c->openWith(context, codec, mediaManager, path.c_str(), mediaManager), nullptr);
  EXPECT_EQ(error(), 0x01020003);
  clearError();
  EXPECT_EQ(c->open(context, codec, (root / "none.notes").c_str(), mediaManager), nullptr);
  EXPECT_NE(error(), 0);
  dropObject(codec);
}

TEST_F(DocumentTest, TheIndexSchemaGivesTheRootItsClassAndPagesTheirIdentifier) {
  void* d = create((root / "schema.mirra").string(), (root / "t").string());
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(m(d)->getPageCount(context, doc(d)), 0);
  void* store = m(d)->getFileStore(context, doc(d));
  void* index = nullptr;
  ASSERT_TRUE(DocEngineTest::store(store)->getObject(context, store, "index.[xml|bdom]", nullptr, nullptr, 1, &index));
  const QeDomServices* dom = qeServices(context)->dom;
  QeDomNode* top = dom->firstChildElement(context, dom->documentNode(context, index), "document");
  void* schema = nullptr;
  const QeDomElementClass* rootClass = dom->elementClass(context, top, &schema);
  ASSERT_NE(rootClass, nullptr);
  EXPECT_STREQ(rootClass->name, "document");
  EXPECT_TRUE(qeServices(context)->objects->isInstanceOf(context, schema, QE_DocumentIndexSchema));
  QeDomNode* pages = dom->firstChildElement(context, top, "pages");
  QeDomNode* page = dom->createElement(context, index, "page");
  ASSERT_TRUE(dom->setTextAttribute(context, page, "id", "aaaaaaaa"));
  ASSERT_TRUE(dom->setTextAttribute(context, page, "url", "x"));
  ASSERT_TRUE(dom->appendChild(context, pages, page));
  EXPECT_NE(dom->isIdentifier(context, dom->getAttributeNode(context, page, "id")), 0);
  EXPECT_EQ(dom->isIdentifier(context, dom->getAttributeNode(context, page, "url")), 0);
}

}  // namespace
}  // namespace doctest

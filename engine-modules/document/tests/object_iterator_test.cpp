// The object iterator through QE_IObjectIterator, and the reference counts it reports: from the relation
// records when they can be trusted, else counted in the pages' layouts.
#include <cstring>
#include <string>

#include "doc_engine.h"
#include "package/document.h"
#include "qe/dom.h"

namespace doctest {
namespace {

_qeString text(const char* bytes) { return {bytes, static_cast<int32_t>(std::strlen(bytes))}; }

class ObjectIteratorTest : public DocEngineTest {
 protected:
  void SetUp() override {
    DocEngineTest::SetUp();
    docs = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
    pages = static_cast<const QeIPage*>(qeGetInterface(engine, QE_IPage));
    iterators = static_cast<const QeIObjectIterator*>(qeGetInterface(engine, QE_IObjectIterator));
    ASSERT_NE(iterators, nullptr);
    const std::string path = (root / "a.mirra").string(), temporary = (root / "t").string();
    const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                          static_cast<int32_t>(temporary.size()), 1, 0};
    d = keep(qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters));
    ASSERT_NE(d, nullptr);
    document = static_cast<doc::document::Document*>(qeServices(context)->references->resolveReference(context, d));
    methods = static_cast<const doc::document::DocumentMethods*>(
        static_cast<const QeObjectHeader*>(static_cast<void*>(document))->methods);
  }
  void TearDown() override {
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) qeReleaseObject(engine, *it);
    DocEngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* reference) {
    if (reference) owned.push_back(reference);
    return reference;
  }
  std::string message() const { return qeGetErrorMessage(engine) ? qeGetErrorMessage(engine) : ""; }
  void addObject(const char* url) {
    const _qeString u = text(url);
    QeBlob blob{const_cast<char*>("abc"), 3};
    ASSERT_TRUE(docs->addObjectFromMemory(engine, d, nullptr, &u, &blob)) << message();
  }
  std::vector<std::string> urls(_qeReference* iterator, std::vector<int32_t>* counts = nullptr) {
    std::vector<std::string> found;
    while (iterators->isAtEnd(engine, iterator) == 0) {
      char bytes[128];
      _qeString out{bytes, sizeof bytes};
      if (!iterators->getUrl(engine, iterator, nullptr, &out)) break;
      found.emplace_back(bytes, static_cast<size_t>(out.byteCount));
      if (counts) counts->push_back(iterators->getReferenceCount(engine, iterator));
      if (!iterators->next(engine, iterator)) break;
    }
    return found;
  }
  // An "object" element with this url in the page's first layer.
  void reference(_qeReference* page, const char* url) {
    _qeReference* layout = keep(pages->getLayout2(engine, page));
    ASSERT_NE(layout, nullptr) << message();
    const QeDomServices* dom = qeServices(context)->dom;
    QeDomNode* node = dom->nodeOfObject(context, qeServices(context)->references->resolveReference(context, layout));
    void* tree = dom->ownerTree(context, node);
    QeDomNode* layers = dom->getOrCreateChild(context, node, "layers", 1);
    QeDomNode* layer = dom->getOrCreateChild(context, layers, "layer", 1);
    QeDomNode* object = dom->createElement(context, tree, "object");
    ASSERT_TRUE(object && dom->setTextAttribute(context, object, "url", url) && dom->appendChild(context, layer, object));
  }

  const QeIDocumentPriv* docs = nullptr;
  const QeIPage* pages = nullptr;
  const QeIObjectIterator* iterators = nullptr;
  _qeReference* d = nullptr;
  doc::document::Document* document = nullptr;
  const doc::document::DocumentMethods* methods = nullptr;
  std::vector<_qeReference*> owned;
};

TEST_F(ObjectIteratorTest, AnEmptyIndexIsAtItsEndAtOnce) {
  _qeReference* it = keep(docs->getObjects2(engine, d, true));
  ASSERT_NE(it, nullptr) << message();
  EXPECT_EQ(iterators->isAtEnd(engine, it), 1);
  EXPECT_EQ(iterators->next(engine, it), 0);
  EXPECT_EQ(qeGetError(engine), 0x01020006);
  EXPECT_EQ(iterators->getReferenceCount(engine, it), -1);
  EXPECT_EQ(message(), "iteration ended");
  // Two iterators at their end are equal; not iterators at all are refused.
  _qeReference* other = keep(docs->getObjects(engine, d));
  EXPECT_EQ(iterators->equals(engine, it, other), 1);
  EXPECT_EQ(iterators->equals(engine, it, d), -1);
  EXPECT_EQ(qeGetError(engine), 0x01020003);
  EXPECT_EQ(iterators->getReferenceCount(engine, d), -1);
  EXPECT_EQ(message(), "target is not a qeObjectIterator");
}

TEST_F(ObjectIteratorTest, ObjectsInIndexOrderAndALiveIteratorEndsOnChange) {
  addObject("objects/a.png");
  addObject("objects/b.png");
  _qeReference* it = keep(docs->getObjects(engine, d));
  ASSERT_NE(it, nullptr) << message();
  std::vector<int32_t> counts;
  EXPECT_EQ(urls(it, &counts), (std::vector<std::string>{"objects/a.png", "objects/b.png"}));
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 0}));

  _qeReference* live = keep(docs->getObjects(engine, d));
  _qeReference* second = keep(docs->getObjects(engine, d));
  ASSERT_EQ(iterators->isAtEnd(engine, live), 0);
  EXPECT_EQ(iterators->equals(engine, live, second), 1);
  ASSERT_TRUE(iterators->next(engine, second));
  EXPECT_EQ(iterators->equals(engine, live, second), 0);
  addObject("objects/c.png");
  EXPECT_EQ(iterators->isAtEnd(engine, live), 1);
}

TEST_F(ObjectIteratorTest, PageFiltersCountReferences) {
  _qeReference* first = keep(docs->addPage(engine, d));
  _qeReference* second = keep(docs->addPage(engine, d));
  ASSERT_NE(second, nullptr) << message();
  addObject("objects/a.png");
  addObject("objects/b.png");
  reference(first, "objects/a.png");
  reference(first, "objects/a.png");
  reference(second, "objects/b.png");

  EXPECT_EQ(docs->getObjectsInPage(engine, d, -1), nullptr);
  EXPECT_EQ(message(), "invalid page index -1, not in range [0, 1]");
  EXPECT_EQ(docs->getObjectsInPage(engine, d, 2), nullptr);
  EXPECT_EQ(qeGetError(engine), 0x01020002);

  // Relation records of version 5: the layout's object elements were counted as they came in.
  std::vector<int32_t> counted;
  _qeReference* inserted = keep(docs->getObjectsInPage(engine, d, 0));
  ASSERT_NE(inserted, nullptr) << message();
  EXPECT_EQ(urls(inserted, &counted), std::vector<std::string>{"objects/a.png"});
  EXPECT_EQ(counted, std::vector<int32_t>{2});

  // Records that cannot be trusted (below version 4): the pages' layouts are counted.
  char id[16] = {};
  _qeString out{id, sizeof id};
  ASSERT_TRUE(pages->getId(engine, first, nullptr, &out));
  ASSERT_TRUE(methods->setPageRelationVersion(context, document, id, 3));
  std::vector<int32_t> counts;
  _qeReference* onFirst = keep(docs->getObjectsInPage(engine, d, 0));
  ASSERT_NE(onFirst, nullptr) << message();
  EXPECT_EQ(urls(onFirst, &counts), std::vector<std::string>{"objects/a.png"});
  EXPECT_EQ(counts, std::vector<int32_t>{2});
  // The second page's records are trusted.
  _qeReference* onSecond = keep(docs->getObjectsInPage(engine, d, 1));
  EXPECT_EQ(urls(onSecond), std::vector<std::string>{"objects/b.png"});
  int32_t total = -1;
  ASSERT_TRUE(methods->getObjectLayoutReferenceCount(context, document, "objects/a.png", -1, &total));
  EXPECT_EQ(total, 2);

  // Trusted records count their references.
  ASSERT_TRUE(methods->setPageRelationVersion(context, document, id, 5));
  ASSERT_TRUE(methods->addObjectReference(context, document, id, "objects/b.png"));
  counts.clear();
  _qeReference* recorded = keep(docs->getObjectsInPage(engine, d, 0));
  EXPECT_EQ(urls(recorded, &counts), (std::vector<std::string>{"objects/a.png", "objects/b.png"}));
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 1}));

  // A layer leaving the layout takes its objects' references with it.
  _qeReference* layout = keep(pages->getLayout2(engine, first));
  const QeDomServices* dom = qeServices(context)->dom;
  QeDomNode* node = dom->nodeOfObject(context, qeServices(context)->references->resolveReference(context, layout));
  QeDomNode* layers = dom->firstChildElement(context, node, "layers");
  ASSERT_TRUE(dom->detach(context, dom->firstChildElement(context, layers, "layer")));
  _qeReference* left = keep(docs->getObjectsInPage(engine, d, 0));
  EXPECT_EQ(urls(left), std::vector<std::string>{"objects/b.png"});
}

}  // namespace
}  // namespace doctest

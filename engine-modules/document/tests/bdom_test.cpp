// The core's ".bdom" form of DOM trees, as the package index and pages use it under storage policy 1:
// typed attributes and namespace declarations kept, damaged or foreign bytes refused.
#include "doc_engine.h"
#include "package/document.h"
#include "qe/dom.h"

namespace doctest {
namespace {

class BdomTest : public DocEngineTest {
 protected:
  const QeDomServices* dom() const { return qeServices(context)->dom; }
  void* load(const std::string& path) const {
    return qeServices(context)->media->load(context, mediaManager, path.c_str(), nullptr, nullptr);
  }
  std::string xmlOf(void* tree) const {
    uint32_t length = 0;
    char* text = dom()->writeXml(context, tree, dom()->documentNode(context, tree), &length);
    std::string copy = text ? std::string(text, length) : "";
    qeServices(context)->memory->freeMemory(context, text);
    return copy;
  }
};

TEST_F(BdomTest, TreesComeBackWithTheirTypedAttributesAndNamespaces) {
  void* tree = qeServices(context)->types->createObject(context, QE_DomTree);
  ASSERT_NE(tree, nullptr);
  qeServices(context)->holds->retainObject(context, tree);
  QeDomNode* top = dom()->createElement(context, tree, "document");
  ASSERT_TRUE(dom()->appendChild(context, dom()->documentNode(context, tree), top));
  ASSERT_TRUE(dom()->setTextAttribute(context, top, "xmlns", "http://example.org/ns"));
  ASSERT_TRUE(dom()->setTextAttribute(context, top, "xmlns:x", "http://example.org/x"));
  QeDomNode* object = dom()->createElement(context, tree, "object");
  ASSERT_TRUE(dom()->appendChild(context, top, object));
  QeDomValue hash{};
  hash.valueType = QE_DOM_VALUE_UINT32;
  hash.value.uint32Value = 852579327u;
  ASSERT_TRUE(dom()->setAttribute(context, object, "hash", &hash));
  ASSERT_TRUE(dom()->setInt64Attribute(context, object, "big", -1234567890123ll));
  ASSERT_TRUE(dom()->setDoubleAttribute(context, object, "ratio", 0.1));
  ASSERT_TRUE(dom()->setFloatAttribute(context, object, "width", 2.5f));
  ASSERT_TRUE(dom()->setBoolAttribute(context, object, "on", 1));
  ASSERT_TRUE(dom()->setTextAttribute(context, object, "url", "img \"1\".png"));
  ASSERT_TRUE(dom()->appendChild(context, object, dom()->createText(context, tree, "some text")));
  const std::string path = (root / "tree.bdom").string();
  ASSERT_TRUE(qeServices(context)->media->store(context, mediaManager, tree, path.c_str(), nullptr, nullptr))
      << std::hex << error();
  EXPECT_EQ(slurp(path).substr(0, 4), "QBDM");
  void* back = load(path);
  ASSERT_NE(back, nullptr) << std::hex << error();
  EXPECT_EQ(xmlOf(back), xmlOf(tree));
  QeDomNode* copy = dom()->firstChildElement(
      context, dom()->firstChildElement(context, dom()->documentNode(context, back), "document"), "object");
  ASSERT_NE(copy, nullptr);
  const QeDomValue* value = dom()->getAttribute(context, copy, "hash");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->valueType, static_cast<uint32_t>(QE_DOM_VALUE_UINT32));
  EXPECT_EQ(value->value.uint32Value, 852579327u);
  EXPECT_EQ(dom()->getInt64Attribute(context, copy, "big", 0), -1234567890123ll);
  EXPECT_EQ(dom()->getDoubleAttribute(context, copy, "ratio", 0), 0.1);
  EXPECT_EQ(dom()->getAttribute(context, copy, "width")->value.floatValue, 2.5f);
  EXPECT_EQ(dom()->getBoolAttribute(context, copy, "on", 0), 1);
  dropObject(back);
  dropObject(tree);
}

TEST_F(BdomTest, DamagedAndForeignBytesAreRefused) {
  // A valid one to cut down.
  void* tree = qeServices(context)->types->createObject(context, QE_DomTree);
  qeServices(context)->holds->retainObject(context, tree);
  QeDomNode* top = dom()->createElement(context, tree, "a");
  ASSERT_TRUE(dom()->appendChild(context, dom()->documentNode(context, tree), top));
  ASSERT_TRUE(dom()->setTextAttribute(context, top, "k", "v"));
  const std::string good = (root / "good.bdom").string();
  ASSERT_TRUE(qeServices(context)->media->store(context, mediaManager, tree, good.c_str(), nullptr, nullptr));
  dropObject(tree);
  const std::string bytes = slurp(good);
  std::string hugeCount = bytes;
  hugeCount[8] = '\xff';  // the document node's child count
  std::string deep = std::string("QBDM") + std::string("\x01\0\0\0\x01\0\0\0", 8);
  for (int i = 0; i < 600; ++i) deep += std::string("\x01\x01\0\0\0a\0\0\0\0\x01\0\0\0", 14);
  const std::pair<const char*, std::string> cases[] = {
      {"truncated", bytes.substr(0, bytes.size() - 3)},
      {"a count larger than the bytes", hugeCount},
      {"another maker's form", "BDOM" + bytes.substr(4)},
      {"another version", bytes.substr(0, 4) + std::string("\x02\0\0\0", 4) + bytes.substr(8)},
      {"trailing bytes", bytes + "x"},
      {"nested past 512 levels", deep},
  };
  for (const auto& [name, body] : cases) {
    const std::string path = (root / "bad.bdom").string();
    spit(path, body);
    clearError();
    void* loaded = load(path);
    EXPECT_EQ(loaded, nullptr) << name;
    EXPECT_EQ(error(), QE_IO_FAILURE) << name;
    dropObject(loaded);
  }
}

TEST_F(BdomTest, UnderPolicyOneTheIndexIsStoredAndReadBackAsBdom) {
  const std::string path = (root / "fast.mirra").string();
  const std::string temporary = (root / "t").string();
  const QeDocumentParameters parameters{0, path.c_str(), static_cast<int32_t>(path.size()), temporary.c_str(),
                                        static_cast<int32_t>(temporary.size()), 0, 0};
  _qeReference* reference = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
  ASSERT_NE(reference, nullptr);
  const auto* api = static_cast<const QeIDocumentPriv*>(qeGetInterface(engine, QE_IDocumentPriv));
  void* d = qeServices(context)->references->resolveReference(context, reference);
  int32_t one = 1;
  const QePropertyDescriptor* descriptor = nullptr;
  void* holder = nullptr;
  ASSERT_TRUE(qeServices(context)->objects->getProperty(context, d, QE_DOCUMENT_PROPERTY_STORAGE_POLICY, &descriptor,
                                                        &holder));
  descriptor->set(context, holder, &one);
  QeBlob blob{const_cast<char*>("abc"), 3};
  const _qeString url{"img.png", 7};
  ASSERT_TRUE(api->addObjectFromMemory(engine, reference, nullptr, &url, &blob));
  ASSERT_TRUE(api->save2(engine, reference)) << std::hex << qeGetError(engine) << " " << qeGetErrorMessage(engine);
  qeReleaseObject(engine, reference);
  EXPECT_TRUE(unzipTest(path));
  EXPECT_EQ(qeServices(context)->files->exists(context, fileSystem, ("zip://" + path + "!/index.bdom").c_str()), 1);
  EXPECT_EQ(qeServices(context)->files->exists(context, fileSystem, ("zip://" + path + "!/index.xml").c_str()), 0);
  reference = qeCreateObjectEx(engine, QE_Document, &parameters, sizeof parameters);
  ASSERT_NE(reference, nullptr) << std::hex << qeGetError(engine);
  EXPECT_EQ(api->containsObject(engine, reference, nullptr, &url), 1);
  qeReleaseObject(engine, reference);
}

TEST_F(BdomTest, NohistLoadsTreesWithoutAHistoryOfTheirOwn) {
  void* tree = qeServices(context)->types->createObject(context, QE_DomTree);
  qeServices(context)->holds->retainObject(context, tree);
  QeDomNode* top = dom()->createElement(context, tree, "a");
  ASSERT_TRUE(dom()->appendChild(context, dom()->documentNode(context, tree), top));
  for (const char* name : {"t.xml", "t.bdom"}) {
    const std::string path = (root / name).string();
    ASSERT_TRUE(qeServices(context)->media->store(context, mediaManager, tree, path.c_str(), nullptr, nullptr));
    const std::string type = std::string(std::string(name) == "t.xml" ? "application/xml" : "application/vnd.velinor.bdom");
    for (const bool nohist : {false, true}) {
      void* loaded = qeServices(context)->media->load(context, mediaManager, path.c_str(),
                                                      (type + (nohist ? ";nohist" : "")).c_str(), nullptr);
      ASSERT_NE(loaded, nullptr) << name;
      void* history = qeServices(context)->history->historyOf(context, loaded);
      clearError();
      EXPECT_EQ(history == nullptr, nohist) << name;
      dropObject(loaded);
    }
  }
  dropObject(tree);
}

}  // namespace
}  // namespace doctest

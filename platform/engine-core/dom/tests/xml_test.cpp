// XML written by the DOM and read back.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "qe/dom.h"

namespace {

QeModuleContext* gContext = nullptr;

int32_t registerNothing(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return 1;
}
int32_t enumerate(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
const QeModuleDescriptor kContextModule = {QE_MODULE_MAGIC, "XmlContext", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                           enumerate,       nullptr,      registerNothing,   {0, 0}};

class Xml : public ::testing::Test {
 protected:
  void SetUp() override {
    const QeModuleDescriptor* modules[] = {&kContextModule};
    QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr);
    services = qeServices(gContext);
    dom = services->dom;
  }
  void TearDown() override {
    for (void* tree : trees) services->holds->releaseObject(gContext, tree);
    qeDestroyEngine(engine);
  }
  void* newTree() {
    QeDomTreeParameters block{0, 0};
    void* tree = services->types->createObjectWithParams(gContext, QE_DomTree, &block, sizeof block);
    trees.push_back(services->holds->holdNewObject(gContext, tree));
    return tree;
  }
  std::string write(void* tree) {
    uint32_t length = 0;
    char* text = dom->writeXml(gContext, tree, dom->documentNode(gContext, tree), &length);
    EXPECT_NE(text, nullptr) << qeGetErrorMessage(engine);
    std::string out(text ? text : "", length);
    services->memory->freeMemory(gContext, text);
    return out;
  }

  _qeReference* engine = nullptr;
  const QeServiceDirectory* services = nullptr;
  const QeDomServices* dom = nullptr;
  std::vector<void*> trees;
};

TEST_F(Xml, WrittenTreeReadsBackEqual) {
  const std::string value = "a<b&c\"d'e\x01" "f\tg\nh>";
  void* tree = newTree();
  QeDomNode* page = dom->createElement(gContext, tree, "page");
  ASSERT_EQ(dom->appendChild(gContext, dom->documentNode(gContext, tree), page), 1);
  ASSERT_EQ(dom->setTextAttribute(gContext, page, "note", value.c_str()), 1);
  ASSERT_EQ(dom->setInt64Attribute(gContext, page, "version", 5), 1);
  QeDomNode* text = dom->createElement(gContext, tree, "text");
  ASSERT_EQ(dom->appendChild(gContext, page, text), 1);
  ASSERT_EQ(dom->appendChild(gContext, text, dom->createText(gContext, tree, value.c_str())), 1);
  ASSERT_EQ(dom->appendChild(gContext, page, dom->createElement(gContext, tree, "empty")), 1);

  const std::string xml = write(tree);
  EXPECT_EQ(xml.find('\x01'), std::string::npos) << xml;
  // The exact form stored files hold: white space other than the blank survives in attributes as references.
  EXPECT_EQ(xml, "<page note=\"a&lt;b&amp;c&quot;d'e&#x1;f&#x9;g&#xA;h&gt;\" version=\"5\">"
                 "<text>a&lt;b&amp;c\"d'e&#x1;f\tg\nh&gt;</text><empty/></page>");

  void* copy = newTree();
  ASSERT_EQ(dom->parseXml(gContext, copy, xml.data(), static_cast<uint32_t>(xml.size())), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(write(copy), xml);
  QeDomNode* readPage = dom->firstChildElement(gContext, dom->documentNode(gContext, copy), "page");
  ASSERT_NE(readPage, nullptr);
  EXPECT_EQ(std::string(dom->getAttribute(gContext, readPage, "note")->value.text), value);
  EXPECT_EQ(dom->getInt64Attribute(gContext, readPage, "version", 0), 5);
  QeDomNode* readText = dom->firstChildElement(gContext, readPage, "text");
  EXPECT_EQ(std::string(dom->nodeText(gContext, dom->firstChild(gContext, readText))), value);
}

TEST_F(Xml, MalformedTextIsRefusedAndLeavesTheTree) {
  void* tree = newTree();
  const std::string good = "<page><a/></page>";
  ASSERT_EQ(dom->parseXml(gContext, tree, good.data(), static_cast<uint32_t>(good.size())), 1);
  const std::string bad = "<page><a></page>";
  EXPECT_EQ(dom->parseXml(gContext, tree, bad.data(), static_cast<uint32_t>(bad.size())), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(write(tree), good);
}

std::string nested(size_t depth) {
  std::string xml;
  for (size_t i = 0; i < depth; ++i) xml += "<e a=\"1\">";
  xml += "x";
  for (size_t i = 0; i < depth; ++i) xml += "</e>";
  return xml;
}

// The reader refuses nesting past 512 levels; the writer, the copy and the teardown of a tree as deep as
// the limit need no stack per level.
TEST_F(Xml, NestingIsLimitedTo512Levels) {
  void* tree = newTree();
  const std::string deepest = nested(512);
  ASSERT_EQ(dom->parseXml(gContext, tree, deepest.data(), static_cast<uint32_t>(deepest.size())), 1)
      << qeGetErrorMessage(engine);
  EXPECT_EQ(write(tree), deepest);
  QeDomNode* copy = dom->importNode(gContext, tree, dom->firstChild(gContext, dom->documentNode(gContext, tree)), 1);
  ASSERT_NE(copy, nullptr);
  void* other = newTree();
  ASSERT_EQ(dom->appendChild(gContext, dom->documentNode(gContext, other),
                             dom->importNode(gContext, other, dom->firstChild(gContext, dom->documentNode(gContext, tree)), 1)),
            1);
  EXPECT_EQ(write(other), deepest);

  for (size_t depth : {size_t{513}, size_t{100000}}) {
    const std::string deeper = nested(depth);
    EXPECT_EQ(dom->parseXml(gContext, tree, deeper.data(), static_cast<uint32_t>(deeper.size())), 0) << depth;
    EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
    EXPECT_STREQ(qeGetErrorMessage(engine), "XML nesting deeper than 512 levels");
    EXPECT_EQ(write(tree), deepest) << "a refused text leaves the tree";
  }
}

// Built through the interface, a tree has no nesting limit; writing and tearing it down must still work.
TEST_F(Xml, ATreeDeeperThanTheReaderAllowsIsWrittenAndFreed) {
  void* tree = newTree();
  QeDomNode* parent = dom->documentNode(gContext, tree);
  for (int i = 0; i < 100000; ++i) {
    QeDomNode* child = dom->createElement(gContext, tree, "e");
    ASSERT_EQ(dom->appendChild(gContext, parent, child), 1);
    parent = child;
  }
  ASSERT_EQ(dom->setTextAttribute(gContext, parent, "k", "v"), 1);
  const std::string xml = write(tree);
  EXPECT_EQ(xml.size(), 100000u * 7 - 3 + 6);
  // Searches walk it without a stack per level too.
  EXPECT_EQ(dom->findByAttribute(gContext, dom->documentNode(gContext, tree), "k", "v"), parent);
  EXPECT_EQ(dom->findByAttribute(gContext, dom->documentNode(gContext, tree), "k", "w"), nullptr);
}

}  // namespace

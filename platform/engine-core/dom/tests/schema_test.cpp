// Schemas over the real core: classes found by namespace and nesting, identifiers, and the types and
// tables that element nodes answer through their class.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dom_module_fixture.h"

namespace {

using namespace schematest;

using SchemaTest = DomModuleTest;

std::string document(const char* ns, const char* body) {
  return std::string("<document xmlns=\"") + ns + "\">" + body + "</document>";
}

TEST_F(SchemaTest, IndexClassesFollowTheRootAndItsChildRules) {
  ASSERT_NE(parse(document(kIndexNamespace, "<pages><page id=\"p1\" url=\"u\" hash=\"h\"/></pages><objects/>"
                                            "<page id=\"stray\"/>")),
            nullptr);
  void* schema = nullptr;
  EXPECT_EQ(className("/document", &schema), "document");
  ASSERT_NE(schema, nullptr);
  EXPECT_EQ(services->objects->getType(context, schema), kIndexSchema);
  EXPECT_EQ(className("/document/pages"), "pages");
  EXPECT_EQ(className("/document/pages/page"), "page");
  // No class declared, or a class out of its place: none, and no error.
  EXPECT_EQ(className("/document/objects"), "");
  EXPECT_EQ(className("/document/page"), "");
  EXPECT_EQ(services->memory->getErrorCode(context), 0);
}

TEST_F(SchemaTest, OnlyTheIdOfAPageIsItsIdentifier) {
  ASSERT_NE(parse(document(kIndexNamespace, "<pages><page id=\"p1\" url=\"u\" hash=\"h\" field=\"f\"/></pages>")),
            nullptr);
  QeDomNode* page = at("/document/pages/page");
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* attribute;
    int32_t identifier;
  };
  for (const Case& c : {Case{"id", 1}, Case{"url", 0}, Case{"hash", 0}, Case{"field", 0}})
    EXPECT_EQ(dom->isIdentifier(context, dom->getAttributeNode(context, page, c.attribute)), c.identifier)
        << c.attribute;
}

TEST_F(SchemaTest, ARootInAnotherNamespaceHasNoClass) {
  ASSERT_NE(parse(document("http://example.test/ns/other", "<pages/>")), nullptr);
  void* schema = &schema;
  EXPECT_EQ(className("/document", &schema), "");
  EXPECT_EQ(schema, nullptr);
  ASSERT_NE(parse("<document><pages/></document>"), nullptr);
  EXPECT_EQ(className("/document"), "");
}

TEST_F(SchemaTest, ElementNodesAnswerTheTablesAndTypesOfTheirClass) {
  ASSERT_NE(parse(std::string("<page xmlns=\"") + kPageNamespace +
                  "\"><content><drawingField id=\"d\"/><mathField id=\"m\"><mathResult/></mathField><input/>"
                  "</content><layout/></page>"),
            nullptr);
  struct Case {
    const char* path;
    int32_t interfaceId;
    const void* table;
  };
  const Case cases[] = {
      {"/page/content", kContentInterface, &kContentTable},
      {"/page/content", kAttributeInterface, &kAnyElementTable},
      {"/page/content", kFieldInterface, nullptr},
      {"/page/content/drawingField", kFieldInterface, &kFieldTable},
      {"/page/content/mathField", kFieldInterface, &kFieldTable},  // from the extension
      {"/page/content/mathField", kAttributeInterface, &kAnyElementTable},
      {"/page/content/input", kAttributeInterface, &kAnyElementTable},
      {"/page/content/input", kContentInterface, nullptr},
      {"/page/content/input", kFieldInterface, nullptr},
      {"/page/content/mathField/mathResult", kFieldInterface, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(table(c.path, c.interfaceId), c.table) << c.path << " " << c.interfaceId;
  // The node's own interfaces come first.
  EXPECT_NE(table("/page/content", QE_IDomNode), nullptr);

  EXPECT_EQ(instanceOf("/page/content", kContentElement), 1);
  EXPECT_EQ(instanceOf("/page/content", QE_DomNode), 1);
  EXPECT_EQ(instanceOf("/page/layout", kContentElement), 0);
  EXPECT_EQ(instanceOf("/page/content/mathField", kFieldElement), 1);
  EXPECT_EQ(instanceOf("/page/content/mathField/mathResult", kFieldElement), 0);
  EXPECT_EQ(className("/page/content/mathField/mathResult"), "mathResult");
  EXPECT_EQ(services->objects->getType(context, object("/page/content")), QE_DomNode);
}

TEST_F(SchemaTest, ClientsSeeTheReportedTypeOfAnElementHandle) {
  ASSERT_NE(parse(std::string("<page xmlns=\"") + kPageNamespace + "\"><content/><layout/></page>"), nullptr);
  void* content = object("/page/content");
  _qeReference* reference = services->references->newReference(context, content, 0);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(qeGetType(engine, reference), kContentElement);
  _qeReference* layout = services->references->newReference(context, object("/page/layout"), 0);
  EXPECT_EQ(qeGetType(engine, layout), QE_DomNode);
  EXPECT_EQ(qeIsSame(engine, reference, layout), 0);
  qeReleaseObject(engine, layout);
  qeReleaseObject(engine, reference);
}

TEST_F(SchemaTest, ANodeObjectIsTheNodesOneHandle) {
  ASSERT_NE(parse("<page><content/></page>"), nullptr);
  void* first = object("/page/content");
  void* second = object("/page/content");
  EXPECT_EQ(first, second);
  EXPECT_NE(first, object("/page"));
}

}  // namespace

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "test_engine.h"
#include "velinor/engine/dom.h"
#include "wrapped_tables.h"

namespace {

using namespace velinor::dom;
using velinor::engine::Context;

struct Fixture {
  std::shared_ptr<Context> context = test_engine::context();
  DomTree tree;
};

TEST(DomBinding, BuildReadAndRemove) {
  Fixture f;
  DomNode page = f.tree.parse_("<page><content/></page>").get();
  EXPECT_EQ(page.getType(), DomNodeType::ELEMENT_NODE);
  DomNode layout = f.tree.createElement("layout");
  page.appendChild(layout);
  layout.addAttribute(f.tree.createAttribute("id", "L1"));
  layout.appendChild(f.tree.createTextNode("hello"));
  EXPECT_EQ(page.getLastChild().getName(), "layout");
  EXPECT_EQ(layout.getAttribute("id").getValue(), "L1");
  EXPECT_TRUE(layout.getAttribute("missing").isNull());
  EXPECT_EQ(layout.getFirstChild().getValue(), "hello");
  EXPECT_EQ(layout.getFirstChild().getType(), DomNodeType::TEXT_NODE);
  EXPECT_EQ(layout.getParent().getName(), "page");
  EXPECT_EQ(page.getFirstChild().getNextSibling().getAttribute("id").getValue(), "L1");
  EXPECT_TRUE(page.getOwnerTree() == f.tree);
  EXPECT_EQ(f.tree.getRootNode().getName(), "page");
  EXPECT_TRUE(page.getPreviousSibling_().get().isNull());

  DomNode copy = f.tree.cloneNode(layout, true);
  page.getFirstChild().insertBefore_(copy).get();
  EXPECT_EQ(page.evaluateQuery_(QueryType::NODE, nullptr, nullptr, "layout").get(), 2);
  copy.remove();
  EXPECT_EQ(page.evaluateQuery_(QueryType::NODE, nullptr, nullptr, "layout").get(), 1);
}

TEST(DomBinding, HandlesOnOneNodeAreTheSameObject) {
  Fixture f;
  DomNode page = f.tree.parse_("<page><content/><layout/></page>").get();
  DomNode content = page.getFirstChild();
  EXPECT_TRUE(content == page.getLastChild().getPreviousSibling_().get());
  EXPECT_TRUE(content.getParent() == page);
  EXPECT_TRUE(f.tree.getRootNode() == page);
  EXPECT_FALSE(content == page.getLastChild());
  EXPECT_FALSE(content == f.tree.createElement("content"));
  DomQueryIterator layouts = page.getQueryIterator("layout");
  EXPECT_TRUE(layouts.get_().get() == page.getLastChild());
}

TEST(DomBinding, LeafHasAValidNullFirstChild) {
  Fixture f;
  DomNode leaf = f.tree.parse_("<leaf/>").get();
  const auto child = leaf.getFirstChild_();
  EXPECT_TRUE(child.valid);
  EXPECT_TRUE(child.value.isNull());
  EXPECT_NO_THROW(EXPECT_TRUE(leaf.getFirstChild().isNull()));
}

TEST(DomBinding, NamesLongerThanTheFirstTryTakeTwoCalls) {
  Fixture f;
  struct Case {
    std::string name;
    int calls;
  };
  for (const Case& c : {Case{std::string(32, 'n'), 1}, Case{std::string(33, 'n'), 2}, Case{"short", 1}}) {
    DomNode element = f.tree.createElement(c.name);
    const int before = wrapped_tables::calls().getName;
    EXPECT_EQ(element.getName(), c.name);
    EXPECT_EQ(wrapped_tables::calls().getName - before, c.calls) << c.name.size();
  }
}

TEST(DomBinding, InvalidNodeTypeIsAFailure) {
  Fixture f;
  DomNode element = f.tree.createElement("e");
  wrapped_tables::calls().typeZero = true;
  const auto type = element.getType_();
  wrapped_tables::calls().typeZero = false;
  EXPECT_FALSE(type.valid);
  EXPECT_EQ(type.value, DomNodeType::INVALID_NODE);
  wrapped_tables::calls().typeZero = true;
  EXPECT_THROW(element.getType(), velinor::engine::EngineError);
  wrapped_tables::calls().typeZero = false;
}

void throwingCallback(int32_t, QueryType, QueryValue, void* user, int32_t*) {
  ++*static_cast<int*>(user);
  throw std::runtime_error("callback failed");
}

TEST(DomBinding, ThrowingQueryCallbackDoesNotFailTheQuery) {
  Fixture f;
  DomNode page = f.tree.parse_("<page><a/><a/><a/></page>").get();
  int seen = 0;
  const auto result = f.tree.evaluateQuery_(QueryType::NODE, throwingCallback, &seen, "/page/a");
  ASSERT_TRUE(result.valid) << result.engineError.what();
  EXPECT_EQ(result.value, 3);
  EXPECT_GE(seen, 1);
}

void collectIds(int32_t, QueryType type, QueryValue value, void* user, int32_t*) {
  if (type != QueryType::NODE) return;
  DomNode node = velinor::engine::acquire<DomNode>(value.nodeValue);
  static_cast<std::vector<std::string>*>(user)->push_back(node.getAttribute("id").getValue());
}

TEST(DomBinding, QuotedValueMatchesExactlyItsOwnPen) {
  Fixture f;
  f.tree.parse_("<page><layout><pens><pen id=\"a&quot;b'c\"/><pen id=\"a'b&quot;c\"/><pen id=\"abc\"/></pens>"
                "</layout></page>")
      .get();
  std::vector<std::string> ids;
  const std::string both = "a\"b'c";
  EXPECT_EQ(f.tree.evaluateQuery_(QueryType::NODE, collectIds, &ids, "/page/layout/pens/pen[@id=%s]", both.c_str())
                .get(),
            1);
  EXPECT_EQ(ids, std::vector<std::string>{both});

  DomQueryIterator it = f.tree.getQueryIterator("//pen");
  std::vector<int32_t> indices;
  while (!it.isAtEnd_().get()) {
    indices.push_back(it.getIndex_().get());
    EXPECT_EQ(it.get_().get().getName(), "pen");
    it.next_().get();
  }
  EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2}));
}

TEST(DomBinding, RolledBackAdditionLeavesNothingBehind) {
  Fixture f;
  DomNode page = f.tree.parse_("<page/>").get();
  auto history = f.tree.getHistoryManager_().get();
  history.startTransaction_().get();
  DomNode layers = f.tree.createElement("layers");
  page.appendChild(layers);
  layers.appendChild(f.tree.createElement("layer"));
  history.rollback_().get();
  EXPECT_EQ(f.tree.evaluateQuery_(QueryType::NODE, nullptr, nullptr, "//layers").get(), 0);
  EXPECT_EQ(f.tree.evaluateQuery_(QueryType::NODE, nullptr, nullptr, "//layer").get(), 0);
}

TEST(DomBinding, EnumerationTexts) {
  EXPECT_EQ(to_string(DomNodeType::DOCUMENT_NODE), "DomNodeType::DOCUMENT_NODE");
  EXPECT_EQ(to_string(DomNodeType::ATTRIBUTE_NODE), "DomNodeType::ATTRIBUTE_NODE");
  EXPECT_EQ(to_string(static_cast<DomNodeType>(4)), "Failure is not an option, yet here we are.");
  EXPECT_EQ(to_string(QueryType::STRING), "QueryType::STRING");
  EXPECT_EQ(to_string(static_cast<QueryType>(9)), "Failure is not an option, yet here we are.");
}

}  // namespace

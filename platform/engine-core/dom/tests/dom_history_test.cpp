// DOM trees over the real core: edits undone by rollback and undo, queries, XML in and out.
#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qe/dom.h"
#include "qe/history.h"

namespace {

_qeString text(const std::string& s) { return _qeString{s.data(), static_cast<int32_t>(s.size())}; }

class DomTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    treeApi = static_cast<const QeIDomTree*>(qeGetInterface(engine, QE_IDomTree));
    nodeApi = static_cast<const QeIDomNode*>(qeGetInterface(engine, QE_IDomNode));
    queryApi = static_cast<const QeIDomQuery*>(qeGetInterface(engine, QE_IDomQuery));
    historyApi = static_cast<const QeIHistoryManager*>(qeGetInterface(engine, QE_IHistoryManager));
    versionable = static_cast<const QeIVersionable*>(qeGetInterface(engine, QE_IVersionable));
    ASSERT_TRUE(treeApi && nodeApi && queryApi && historyApi && versionable);
    tree = qeCreateObject(engine, QE_DomTree);
    ASSERT_NE(tree, nullptr) << message();
    history = versionable->getHistoryManager(engine, tree);
    ASSERT_NE(history, nullptr) << message();
  }
  void TearDown() override {
    for (_qeReference* r : held) qeReleaseObject(engine, r);
    qeReleaseObject(engine, history);
    qeReleaseObject(engine, tree);
    EngineTest::TearDown();
  }
  _qeReference* keep(_qeReference* r) {
    if (r) held.push_back(r);
    return r;
  }
  _qeReference* parse(const std::string& xml) {
    _qeString s = text(xml);
    return keep(treeApi->parse(engine, tree, nullptr, &s));
  }
  _qeReference* element(const std::string& name) {
    _qeString s = text(name);
    return keep(treeApi->createElement(engine, tree, nullptr, &s));
  }
  int32_t count(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t n = queryApi->evaluateQueryV(engine, tree, QE_QUERY_NODE, nullptr, nullptr, format, arguments);
    va_end(arguments);
    return n;
  }
  // One result of the given type into *out (a std::string for strings, a double for numbers).
  int32_t evaluate(QeQueryType type, void* out, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t n = queryApi->evaluateQueryV(
        engine, tree, type,
        [](_qeReference*, int32_t, QeQueryType type, QeQueryValue value, void* user, int32_t*) {
          if (type == QE_QUERY_STRING) *static_cast<std::string*>(user) = value.stringValue;
          if (type == QE_QUERY_DOUBLE) *static_cast<double*>(user) = value.doubleValue;
        },
        out, format, arguments);
    va_end(arguments);
    return n;
  }
  std::string nameOf(_qeReference* node) {
    std::string buffer(64, '\0');
    _qeString out{buffer.data(), 64};
    if (!nodeApi->getName(engine, node, nullptr, &out)) return "?";
    return buffer.substr(0, static_cast<size_t>(out.byteCount));
  }

  const QeIDomTree* treeApi = nullptr;
  const QeIDomNode* nodeApi = nullptr;
  const QeIDomQuery* queryApi = nullptr;
  const QeIHistoryManager* historyApi = nullptr;
  const QeIVersionable* versionable = nullptr;
  _qeReference* tree = nullptr;
  _qeReference* history = nullptr;
  std::vector<_qeReference*> held;
};

TEST_F(DomTest, RollbackRemovesTheElementAndTheParentItCreated) {
  _qeReference* page = parse("<page><layout/></page>");
  ASSERT_NE(page, nullptr) << message();
  _qeReference* layout = keep(nodeApi->getFirstChild(engine, page));
  const int32_t depth = historyApi->getUndoStackDepth(engine, history);
  ASSERT_EQ(historyApi->startTransaction(engine, history), 1);
  _qeReference* layers = element("layers");
  _qeReference* layer = element("layer");
  ASSERT_EQ(nodeApi->appendChild(engine, layout, layers), 1);
  ASSERT_EQ(nodeApi->appendChild(engine, layers, layer), 1);
  EXPECT_EQ(count("/page/layout/layers/layer"), 1);
  ASSERT_EQ(historyApi->rollback(engine, history), 1) << message();
  EXPECT_EQ(count("/page/layout/layers"), 0);
  EXPECT_EQ(count("//layer"), 0);
  EXPECT_EQ(historyApi->getUndoStackDepth(engine, history), depth);
}

TEST_F(DomTest, CommittedEditIsUndoneAndRedone) {
  _qeReference* page = parse("<page/>");
  ASSERT_NE(page, nullptr);
  const int32_t before = historyApi->getUndoStackDepth(engine, history);
  ASSERT_EQ(historyApi->startTransaction(engine, history), 1);
  ASSERT_EQ(nodeApi->appendChild(engine, page, element("content")), 1);
  ASSERT_EQ(historyApi->commitEx(engine, history, QE_HISTORY_FLAG_GHOST, 7), 1);
  ASSERT_EQ(historyApi->getUndoStackDepth(engine, history), before + 1);
  QeHistoryCommitInfo info[8]{};
  const int32_t n = historyApi->getUndoInfo(engine, history, nullptr, 0);
  ASSERT_EQ(n, before + 1);
  ASSERT_EQ(historyApi->getUndoInfo(engine, history, info, n), n);
  EXPECT_EQ(info[n - 1].flags, QE_HISTORY_FLAG_GHOST);
  EXPECT_EQ(info[n - 1].tag, 7);
  ASSERT_EQ(historyApi->undo(engine, history), 1) << message();
  EXPECT_EQ(count("/page/content"), 0);
  ASSERT_EQ(historyApi->redo(engine, history), 1) << message();
  EXPECT_EQ(count("/page/content"), 1);
}

TEST_F(DomTest, OneNodeHasOneHandleWhileItLives) {
  _qeReference* page = parse("<page><content/><layout/></page>");
  ASSERT_NE(page, nullptr);
  _qeReference* first = nodeApi->getFirstChild(engine, page);
  _qeReference* again = keep(nodeApi->getPreviousSibling(engine, keep(nodeApi->getLastChild(engine, page))));
  EXPECT_EQ(qeIsSame(engine, first, again), 1);
  EXPECT_NE(first, again);  // each is a reference of its own, released on its own
  EXPECT_EQ(qeIsSame(engine, first, page), 0);
  ASSERT_TRUE(qeReleaseObject(engine, first));
  EXPECT_FALSE(qeReleaseObject(engine, first));
  EXPECT_EQ(nameOf(again), "content");
  // Once every reference went, the next handle is a new object for the same node.
  _qeReference* parent = keep(nodeApi->getParent(engine, again));
  EXPECT_EQ(qeIsSame(engine, parent, page), 1);
}

TEST_F(DomTest, QuotedValueMatchesExactlyItsOwnElement) {
  const std::string tricky = "a\"b'c";
  ASSERT_NE(parse("<page><layout><pens><pen id=\"a&quot;b'c\"/><pen id=\"ab'c\"/><pen id=\"x\"/></pens></layout>"
                  "</page>"),
            nullptr);
  EXPECT_EQ(count("/page/layout/pens/pen[@id=%s]", tricky.c_str()), 1);
  EXPECT_EQ(count("/page/layout/pens/pen[@id=%s]", "x\"] | //*[\""), 0);
  EXPECT_EQ(count("//pen[@id]"), 3);
  EXPECT_EQ(count("/page/layout/pens/pen[2]"), 1);
  EXPECT_EQ(count("//*[self::pen or self::pens]"), 4);
}

// Numbers of queries as strings and from node texts, in every locale; a huge number once made the
// string form overflow an integer conversion.
TEST_F(DomTest, QueryNumbersAsStringsAndFromTexts) {
  ASSERT_NE(parse("<page><n>2.5</n><n> 7 </n><n>x</n></page>"), nullptr);
  const struct {
    const char* query;
    const char* text;
  } strings[] = {
      {"count(//n)", "3"},
      {"66666866666666866668666686666866", "6.666686666666687e+31"},
  };
  for (const auto& c : strings) {
    std::string got = "<none>";
    ASSERT_EQ(evaluate(QE_QUERY_STRING, &got, c.query), 1) << c.query << ": " << message();
    EXPECT_EQ(got, c.text) << c.query;
  }
  const struct {
    const char* query;
    double number;
  } numbers[] = {{"//n[1]", 2.5}, {"//n[2]", 7}, {"//n[3]", std::nan("")}};
  for (const auto& c : numbers) {
    double got = -1;
    ASSERT_EQ(evaluate(QE_QUERY_DOUBLE, &got, c.query), 1) << c.query << ": " << message();
    if (std::isnan(c.number)) {
      EXPECT_TRUE(std::isnan(got)) << c.query;
    } else {
      EXPECT_EQ(got, c.number) << c.query;
    }
  }
}

// Character data outside the root element is not kept, so what is written reads back the same.
TEST_F(DomTest, TextOutsideTheRootIsNotKept) {
  ASSERT_NE(parse("<![CDATA[<raw>]]><page>in</page>"), nullptr);
  EXPECT_EQ(count("/page"), 1);
  EXPECT_EQ(count("/text()"), 0);
}

TEST_F(DomTest, WrittenXmlReadsBackEqualWithEscapedValues) {
  const std::string value = "<&\"'\x01 end";
  _qeReference* page = parse("<page/>");
  ASSERT_NE(page, nullptr);
  const std::string attributeName = "v";
  _qeString name = text(attributeName), v = text(value);
  _qeReference* attribute = keep(treeApi->createAttribute(engine, tree, nullptr, &name, &v));
  ASSERT_EQ(nodeApi->addAttribute(engine, page, attribute), 1) << message();

  std::string buffer(256, '\0');
  _qeReference* found = keep(nodeApi->getAttribute(engine, page, nullptr, &name));
  _qeString out{buffer.data(), 256};
  ASSERT_EQ(nodeApi->getValue(engine, found, nullptr, &out), 1);
  EXPECT_EQ(buffer.substr(0, static_cast<size_t>(out.byteCount)), value);
}

TEST_F(DomTest, LeafHasANullFirstChildWithoutError) {
  _qeReference* page = parse("<page/>");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(nodeApi->getFirstChild(engine, page), nullptr);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(nameOf(page), "page");
}

}  // namespace

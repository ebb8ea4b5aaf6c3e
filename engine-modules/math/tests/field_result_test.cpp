// The symbol index of a stored result over a real ink whose tags cover the result's elements, and the
// field state.
#include <string>
#include <vector>

#include "context.h"
#include "math_engine.h"
#include "qe/document.h"
#include "qe/dom.h"
#include "qe/ink.h"

namespace mathtest {
namespace {

class MathFieldResultTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    ink = keep(qeCreateObject(engine, QE_Ink));
    ASSERT_NE(ink, nullptr) << qeGetErrorMessage(engine);
    const auto* formats = api<QeZOreStrokeFormatBuilderApi>(QE_ZOreStrokeFormatBuilder);
    _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    for (const char* channel : {"X", "Y"}) {
      const _qeString name = text(channel);
      ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name));
    }
    format = keep(formats->createStrokeFormat(engine, formatBuilder));
    release(formatBuilder);
    ASSERT_NE(format, nullptr) << qeGetErrorMessage(engine);
  }
  _qeReference* keep(_qeReference* r) {
    if (r) owned.push_back(r);
    return r;
  }
  // A stroke from one corner of the box to the other, tagged alone; answers the tag id.
  int64_t taggedStroke(float x0, float y0, float x1, float y1) {
    const QeInkStrokeBuilderParameters parameters{format};
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
    const auto* builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
    builders->addSampleXY(engine, builder, x0, y0);
    builders->addSampleXY(engine, builder, x1, y1);
    _qeReference* stroke = builders->createStroke(engine, builder);
    release(builder);
    const auto* inks = api<QeZOrePrivApi>(QE_ZOrePriv);
    EXPECT_TRUE(inks->addStroke(engine, ink, stroke));
    QeInkInterval interval{};
    EXPECT_TRUE(inks->getStrokeInterval(engine, ink, stroke, &interval)) << qeGetErrorMessage(engine);
    release(stroke);
    const InkSegment range = {
        {QE_INK_START_INCLUSIVE, 0, static_cast<uint16_t>(interval.firstPoint), static_cast<uint32_t>(interval.firstStroke)},
        {QE_INK_END_INCLUSIVE, 255, static_cast<uint16_t>(interval.lastPoint), static_cast<uint32_t>(interval.lastStroke)}};
    const QeInkSegmentParameters block{object(ink), &range, 1, 0};
    _qeReference* segment = qeCreateObjectEx(engine, QE_InkSegment, &block, sizeof block);
    EXPECT_NE(segment, nullptr) << qeGetErrorMessage(engine);
    const _qeString name = text("MATH_SYMBOL");
    const int64_t tag = inks->addTag(engine, ink, nullptr, &name, segment, nullptr);
    release(segment);
    return tag;
  }
  // The page's "mathField" element as a node handle, from XML with the tags filled in.
  void* field(const std::string& xml) {
    tree = keep(qeCreateObject(engine, QE_DomTree));
    const _qeString text_ = {xml.c_str(), static_cast<int32_t>(xml.size())};
    _qeReference* page = keep(api<QeIDomTree>(QE_IDomTree)->parse(engine, tree, nullptr, &text_));
    EXPECT_NE(page, nullptr) << qeGetErrorMessage(engine);
    return keep(api<QeIDomNode>(QE_IDomNode)->getFirstChild(engine, page)) ? object(owned.back()) : nullptr;
  }
  void* result(void* fieldHandle) {
    const QeMathFieldResultParameters block{object(tree), object(ink), fieldHandle};
    _qeReference* r = keep(qeCreateObjectEx(engine, QE_MathFieldResult, &block, sizeof block));
    EXPECT_NE(r, nullptr) << qeGetErrorMessage(engine);
    return r ? object(r) : nullptr;
  }
  static const QeMathFieldResultMethods* methods(void* r) { return math::methodsOf<QeMathFieldResultMethods>(r); }

  _qeReference* ink = nullptr;
  _qeReference* format = nullptr;
  _qeReference* tree = nullptr;
};

std::string page(const std::string& inner) {
  return "<page xmlns=\"" QE_PAGE_NAMESPACE "\"><mathField id=\"f\"><input/>" + inner + "</mathField></page>";
}

TEST_F(MathFieldResultTest, ARootGivesTwoRecordsForOneSign) {
  const int64_t x = taggedStroke(0, 0, 4, 4), two = taggedStroke(5, -3, 7, 0), sign = taggedStroke(10, 0, 20, 10),
                y = taggedStroke(14, 2, 19, 8);
  const std::string xml = page(
      "<mathResult><symbolSegmentList>"
      "<symbolSegment range=\"a\"><symbolCandidate><char tag=\"" + std::to_string(x) + "\">x</char><char tag=\"" +
      std::to_string(two) + "\">2</char></symbolCandidate></symbolSegment>"
      "<symbolSegment range=\"b\"><symbolCandidate>y</symbolCandidate></symbolSegment>"
      "</symbolSegmentList>"
      "<mathNonTerminalNode selected=\"0\"><mathRuleNode name=\"horizontal pair\">"
      "<mathTerminalNode tag=\"" + std::to_string(x) + "\" ref=\"a\" selected=\"0\"/>"
      "<mathNonTerminalNode selected=\"0\"><mathRuleNode name=\"sqrt\">"
      "<mathTerminalNode name=\"radical\" tag=\"" + std::to_string(sign) + "\" ref=\"c\" selected=\"0\"/>"
      "<mathNonTerminalNode selected=\"0\" tag=\"" + std::to_string(y) + "\"><mathRuleNode name=\"identity\">"
      "<mathTerminalNode tag=\"" + std::to_string(y) + "\" ref=\"b\" selected=\"0\"/></mathRuleNode>"
      "</mathNonTerminalNode></mathRuleNode></mathNonTerminalNode>"
      "<none/></mathRuleNode></mathNonTerminalNode></mathResult>");
  void* r = result(field(xml));
  ASSERT_NE(r, nullptr);
  auto* index = static_cast<QeMathFieldResult*>(r);
  EXPECT_EQ(index->stale, 1);
  EXPECT_EQ(methods(r)->hitTest(context, r, 1, 1), -1);
  ASSERT_EQ(methods(r)->buildIndex(context, r), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(index->stale, 0);
  ASSERT_EQ(index->recordCount, 5u);
  EXPECT_STREQ(index->records[0].label, "x");
  EXPECT_EQ(index->records[0].character, 0);
  EXPECT_EQ(index->records[1].character, 1);
  EXPECT_EQ(index->records[1].box.minY, -3.0f);
  const QeMathIndexRecord &first = index->records[2], &second = index->records[3], &radicand = index->records[4];
  EXPECT_EQ(first.flags, 0x01u);
  EXPECT_EQ(second.flags, 0x01u);
  EXPECT_EQ(first.box.minX, 10.0f);
  EXPECT_EQ(first.box.maxX, 14.0f);  // up to the radicand
  EXPECT_EQ(second.box.minX, 14.0f);
  EXPECT_EQ(second.box.minY, -1.0f);  // the bar above the radicand, moved up by half its height
  EXPECT_EQ(second.box.maxY, 1.0f);
  EXPECT_STREQ(radicand.label, "y");
  EXPECT_EQ(radicand.character, -1);
  EXPECT_EQ(methods(r)->hitTest(context, r, 15, 5), 4);  // the later of overlapping records
  EXPECT_EQ(methods(r)->hitTest(context, r, 12, 5), 2);
  EXPECT_EQ(methods(r)->hitTest(context, r, 100, 100), -1);
}

TEST_F(MathFieldResultTest, ANonTerminalWithoutSelectedFailsAndTheFlagIsCleared) {
  const int64_t x = taggedStroke(0, 0, 4, 4);
  const std::string xml = page(
      "<mathResult><symbolSegmentList><symbolSegment range=\"a\"><symbolCandidate>x</symbolCandidate></symbolSegment>"
      "</symbolSegmentList><mathNonTerminalNode><mathRuleNode name=\"identity\"><mathTerminalNode tag=\"" +
      std::to_string(x) + "\" ref=\"a\" selected=\"0\"/></mathRuleNode></mathNonTerminalNode></mathResult>");
  void* r = result(field(xml));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(methods(r)->buildIndex(context, r), 0);
  EXPECT_EQ(static_cast<QeMathFieldResult*>(r)->stale, 0);  // the inspector does not spin on it
}

TEST_F(MathFieldResultTest, NoResultIsAnEmptyIndex) {
  void* r = result(field(page("")));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(methods(r)->buildIndex(context, r), 1);
  EXPECT_EQ(static_cast<QeMathFieldResult*>(r)->recordCount, 0u);
  EXPECT_EQ(methods(r)->hitTest(context, r, 0, 0), -1);
  const QeMathFieldResultParameters wrong{object(tree), object(ink), object(ink)};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_MathFieldResult, &wrong, sizeof wrong), nullptr);
}

TEST_F(MathFieldResultTest, AFieldStateHoldsADocumentAndResetsIt) {
  _qeReference* s = keep(qeCreateObject(engine, QE_MathFieldState));
  ASSERT_NE(s, nullptr) << qeGetErrorMessage(engine);
  auto* state = object<QeMathFieldState>(s);
  ASSERT_NE(state->document, nullptr);
  const float xs[] = {0, 1}, ys[] = {0, 1};
  ASSERT_EQ(math::methodsOf<Qe2DDocumentMethods>(state->document)->addStroke(context, state->document, xs, 4, ys, 4, 2), 1);
  state->rebuild = 1;
  const auto* functions =
      static_cast<const QeMathFieldStateFunctions*>(qeServices(context)->types->getFunctionTable(context, QE_MathFieldState));
  ASSERT_EQ(functions->reset(context, state, 0), 1);
  EXPECT_EQ(state->rebuild, 0);
  EXPECT_EQ(static_cast<QeMathDocument*>(state->document)->base.componentCount, 0u);
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

// A stored result nested deeper than any walk may go never reaches the module: the page is refused
// when it is read, with nothing made.
TEST_F(MathFieldResultTest, DeeplyNestedResultsAreRefusedWhenThePageIsRead) {
  std::string nested;
  for (int i = 0; i < 1000; ++i) nested += "<mathNonTerminalNode selected=\"0\"><mathRuleNode name=\"identity\">";
  for (int i = 0; i < 1000; ++i) nested += "</mathRuleNode></mathNonTerminalNode>";
  const std::string xml = page("<mathResult><symbolSegmentList/>" + nested + "</mathResult>");
  tree = keep(qeCreateObject(engine, QE_DomTree));
  const _qeString text_ = {xml.c_str(), static_cast<int32_t>(xml.size())};
  EXPECT_EQ(api<QeIDomTree>(QE_IDomTree)->parse(engine, tree, nullptr, &text_), nullptr);
  EXPECT_NE(std::string(qeGetErrorMessage(engine)).find("nesting"), std::string::npos) << qeGetErrorMessage(engine);
}

}  // namespace
}  // namespace mathtest

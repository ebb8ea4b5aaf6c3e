// Glyphs made from the core's input characters, their C interface, and what stroke handles answer for their items.
#include <cmath>
#include <string>
#include <vector>

#include "ink_engine.h"
#include "qe/alloc_walk.h"
#include "qe/input.h"
#include "tables.h"

namespace inktest {
namespace {

class GlyphTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    glyphs = api<QeIGlyphApi>(QE_IGlyph);
    primitives = api<QeIPrimitiveApi>(QE_IPrimitive);
    characters = api<QeIInputCharacterPriv>(QE_IInputCharacterPriv);
    ASSERT_TRUE(glyphs && primitives && characters);
    character = qeCreateObject(engine, QE_InputCharacter);
    ASSERT_NE(character, nullptr) << message();
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    release(character);
    InkEngineTest::TearDown();
  }
  void alternates(std::initializer_list<std::pair<const char*, float>> labels) {
    for (const auto& [label, score] : labels) {
      const _qeString text = inktest::text(label);
      ASSERT_TRUE(characters->addAlternate(engine, character, nullptr, &text, score)) << message();
    }
  }
  template <typename Block>
  _qeReference* make(const Block& block) {
    return qeCreateObjectEx(engine, QE_Glyph, &block, sizeof block);
  }
  std::string label(_qeReference* glyph) {
    char buffer[64];
    _qeString out{buffer, sizeof buffer};
    if (!glyphs->getLabel(engine, glyph, nullptr, &out)) return "<none>";
    return std::string(out.bytes, static_cast<size_t>(out.byteCount));
  }
  const ink::ItemServices* services() const {
    return static_cast<const ink::ItemServices*>(
        static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotItems]);
  }
  const QeIGlyphApi* glyphs = nullptr;
  const QeIPrimitiveApi* primitives = nullptr;
  const QeIInputCharacterPriv* characters = nullptr;
  _qeReference* character = nullptr;
};

TEST_F(GlyphTest, FromAnExtentAndItsLabels) {
  alternates({{"a", 0.2f}, {"b", 0.7f}, {"c", 0.7f}});
  const QeGlyphExtentParameters block{character, {0, 0, 10, 20}, 0, nullptr, 0};
  _qeReference* glyph = make(block);
  ASSERT_NE(glyph, nullptr) << message();
  EXPECT_EQ(qeGetType(engine, glyph), QE_Glyph);
  QeParallelogram p{};
  ASSERT_EQ(glyphs->getParallelogram(engine, glyph, &p), 1);
  EXPECT_EQ(std::vector<float>({p.x, p.y, p.ux, p.uy, p.vx, p.vy}), std::vector<float>({0, 0, 10, 0, 0, 20}));
  const auto* strokes = api<QeZOreStrokeApi>(QE_ZOreStroke);
  EXPECT_EQ(strokes->getSampleCount(engine, glyph), 4);
  EXPECT_EQ(label(glyph), "b") << "the first of the best scores";
  EXPECT_EQ(glyphs->getAlternateCount(engine, glyph), 3);
  float score = 0;
  char buffer[64];
  _qeString out{buffer, sizeof buffer};
  ASSERT_EQ(glyphs->getAlternateAt(engine, glyph, 2, &score, nullptr, &out), 1);
  EXPECT_EQ(std::string(out.bytes, static_cast<size_t>(out.byteCount)), "c");
  EXPECT_FLOAT_EQ(score, 0.7f);
  for (int32_t index : {-1, 3}) {
    EXPECT_EQ(glyphs->getAlternateAt(engine, glyph, index, &score, nullptr, &out), 0);
    EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  }
  QeGlyphLines lines{{7, 7}};
  qeSetError(engine, 0);
  EXPECT_EQ(glyphs->getLines(engine, glyph, &lines), 0);
  EXPECT_EQ(error(), 0) << "no lines is not an error";
  EXPECT_EQ(glyphs->hasLines(engine, glyph), 0);
  QeGlyphSlices slices{};
  EXPECT_EQ(glyphs->getSlices(engine, glyph, &slices), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(glyphs->getParallelogram(engine, glyph, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  release(glyph);

  // Without a score above 0 the label is the first alternate's.
  release(character);
  character = qeCreateObject(engine, QE_InputCharacter);
  alternates({{"x", 0}, {"y", 0}});
  _qeReference* unsure = make(QeGlyphParameters{character, {1, 2, 3, 0, 0, 4}, 0, nullptr, 0});
  ASSERT_NE(unsure, nullptr) << message();
  EXPECT_EQ(label(unsure), "x");
  QeInkPoint corners[4];
  ASSERT_TRUE(strokes->getPoints(engine, unsure, 0, 4, corners));
  EXPECT_EQ(corners[2].x, 4);
  EXPECT_EQ(corners[2].y, 6);
  release(unsure);
}

TEST_F(GlyphTest, InvalidMetricsAndBounds) {
  alternates({{"a", 1}});
  struct Case {
    QeGlyphLinesSlicesParameters block;
    const char* message;
  };
  const QeParallelogram box{0, 0, 1, 0, 0, 1};
  const float inf = INFINITY;
  for (const Case& c : {Case{{character, box, {{5, -1}}, {{0, 0, 0, 0}}, 0, nullptr, 0}, "lines have float values that are invalid"},
                        Case{{character, box, {{NAN, 1}}, {{0, 0, 0, 0}}, 0, nullptr, 0}, "lines have float values that are invalid"},
                        Case{{character, box, {{5, 1}}, {{0, inf, 0, 0}}, 0, nullptr, 0}, "slices have float values that are invalid"},
                        Case{{character, {0, 0, inf, 0, 0, 1}, {{5, 1}}, {{0, 0, 0, 0}}, 0, nullptr, 0}, "glyph has invalid bounds"}}) {
    EXPECT_EQ(make(c.block), nullptr);
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
    EXPECT_EQ(message(), c.message);
  }
  _qeReference* good = make(QeGlyphLinesSlicesParameters{character, box, {{5, 0}}, {{1, 2, 3, 4}}, 0, nullptr, 0});
  ASSERT_NE(good, nullptr) << message();
  QeGlyphSlices slices{};
  ASSERT_EQ(glyphs->getSlices(engine, good, &slices), 1);
  EXPECT_EQ(slices.values[3], 4);
  EXPECT_EQ(glyphs->hasLines(engine, good), 1);
  release(good);

  const char other[12] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_Glyph, other, sizeof other), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  _qeReference* notACharacter = qeCreateObject(engine, QE_Ink);
  EXPECT_EQ(make(QeGlyphParameters{notACharacter, box, 0, nullptr, 0}), nullptr);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  release(notACharacter);
}

TEST_F(GlyphTest, ViewsOfGlyphsAndOfOtherItems) {
  alternates({{"g", 0.9f}});
  _qeReference* glyph = make(QeGlyphParameters{character, {0, 0, 2, 0, 0, 3}, 0, nullptr, 0});
  ASSERT_NE(glyph, nullptr);
  void* item = object(glyph);
  const double move[6] = {1, 0, 10, 0, 1, 0};
  void* moved = qeServices(context)->holds->retainObject(context, services()->transformItem(context, item, move, nullptr));
  ASSERT_NE(moved, nullptr);
  _qeReference* view = qeServices(context)->references->newReference(context, moved, 0);
  EXPECT_EQ(qeGetType(engine, view), QE_Glyph) << "a view reports its source's type";
  EXPECT_EQ(label(view), "g") << "from the source glyph";
  QeParallelogram p{};
  ASSERT_EQ(glyphs->getParallelogram(engine, view, &p), 1);
  EXPECT_EQ(p.x, 10);
  // A stand-alone copy of the view is a glyph at the moved place with the same labels.
  void* copy = services()->copyItem(context, moved, 1);
  ASSERT_NE(copy, nullptr) << message();
  _qeReference* copied = qeServices(context)->references->newReference(context, copy, 0);
  EXPECT_EQ(qeGetType(engine, copied), QE_Glyph);
  EXPECT_EQ(label(copied), "g");
  ASSERT_EQ(glyphs->getParallelogram(engine, copied, &p), 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.vy, 3);
  release(copied);
  release(view);
  qeServices(context)->holds->releaseObject(context, moved);

  // A deriving of a glyph takes it whole.
  QeInkItemRange part{1, 2, 0, 0, 1, 1};
  void* whole = qeServices(context)->holds->retainObject(context, services()->deriveItem(context, item, &part, nullptr));
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(ink::itemMethods(whole)->stroke.getSampleCount(context, whole), 4u);
  qeServices(context)->holds->releaseObject(context, whole);

  // A plain item has no label and no alternates.
  const float origin[2] = {0, 0};
  const QePointPrimitiveStoredParameters stored{1, origin, nullptr};
  _qeReference* point = qeCreateObjectEx(engine, QE_PointPrimitive, &stored, sizeof stored);
  EXPECT_EQ(services()->getLabel(context, object(point)), nullptr);
  EXPECT_EQ(services()->getAlternateCount(context, object(point)), -1);
  EXPECT_EQ(glyphs->getAlternateCount(engine, point), -1);
  release(point);
  release(glyph);
}

TEST_F(GlyphTest, StrokeHandlesAnswerForTheirItems) {
  alternates({{"h", 1}});
  _qeReference* glyph = make(QeGlyphParameters{character, {0, 0, 2, 0, 0, 3}, 0, nullptr, 0});
  const QeArcPrimitiveParameters arcBlock{{0, 0, 1, 1, 0, 0, 1.5707964f}, 0, 1, 0, nullptr, 0};
  _qeReference* arc = qeCreateObjectEx(engine, QE_ArcPrimitive, &arcBlock, sizeof arcBlock);
  const float origin[2] = {0, 0};
  const QePointPrimitiveStoredParameters pointBlock{1, origin, nullptr};
  _qeReference* point = qeCreateObjectEx(engine, QE_PointPrimitive, &pointBlock, sizeof pointBlock);
  ASSERT_TRUE(glyph && arc && point);
  const auto* builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
  _qeReference* format = makeFormat({"X", "Y"});
  _qeReference* builder = makeBuilder(format);
  builders->addSampleXY(engine, builder, 0, 0);
  builders->addSampleXY(engine, builder, 1, 1);
  _qeReference* plain = builders->createStroke(engine, builder);
  ASSERT_NE(plain, nullptr);

  auto handle = [&](_qeReference* of) {
    const QeInkStrokeParameters parameters{object(of)};
    return qeCreateObjectEx(engine, QE_InkStroke, &parameters, sizeof parameters);
  };
  _qeReference* onGlyph = handle(glyph);
  _qeReference* onArc = handle(arc);
  _qeReference* onPoint = handle(point);
  ASSERT_TRUE(onGlyph && onArc && onPoint);
  EXPECT_EQ(glyphs->getAlternateCount(engine, plain), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION) << "a plain stroke is no glyph";
  float data[7];
  EXPECT_EQ(primitives->getData(engine, plain, data, 28), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(glyphs->getAlternateCount(engine, onGlyph), 1);
  EXPECT_EQ(label(onGlyph), "h");
  EXPECT_EQ(glyphs->getAlternateCount(engine, onArc), -1);
  ASSERT_EQ(primitives->getData(engine, onArc, data, 28), 1);
  EXPECT_EQ(data[2], 1);
  EXPECT_EQ(primitives->getFirstDecoration(engine, onArc), 0);
  EXPECT_EQ(primitives->getLastDecoration(engine, onArc), 1);
  EXPECT_EQ(primitives->getData(engine, onPoint, data, 8), 0) << "a handle on a point is no primitive";
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  ASSERT_EQ(primitives->getData(engine, point, data, 8), 1) << "the point itself is";
  EXPECT_EQ(primitives->getData(engine, arc, nullptr, 28), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(primitives->getFirstTangentAngle(engine, plain, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER) << "the buffer is checked before the interface";

  // Handles on one item stand for each other and for the item; a copy is another stroke.
  _qeReference* again = handle(arc);
  const auto* equality = static_cast<const QeEqualityImpl*>(
      qeServices(context)->objects->queryInterface(context, object(onArc), QE_IEquality));
  ASSERT_NE(equality, nullptr);
  EXPECT_TRUE(equality->equals(context, object(onArc), object(again)));
  EXPECT_TRUE(equality->equals(context, object(again), object(onArc)));
  EXPECT_TRUE(equality->equals(context, object(onArc), object(arc)));
  const auto* functions = static_cast<const ink::StrokeFunctions*>(
      qeServices(context)->types->getFunctionTable(context, QE_InkStroke));
  void* copy = functions->copy(context, object(onArc));
  ASSERT_NE(copy, nullptr) << message();
  EXPECT_FALSE(equality->equals(context, object(onArc), copy));
  qeServices(context)->types->discardObject(context, copy);

  for (_qeReference* r : {again, onGlyph, onArc, onPoint, plain, builder, format, glyph, arc, point}) release(r);
}

TEST_F(GlyphTest, AllocationFailures) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  alternates({{"first", 0.5f}, {"second", 0.25f}});
  const QeGlyphLinesParameters block{character, {0, 0, 1, 0, 0, 1}, {{1, 0}}, 0, "mm", 2};
  _qeReference* glyph = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] { qeSetError(engine, 0); }, [&] { return (glyph = make(block)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        } else {
          EXPECT_FALSE(ok) << failAt;
          EXPECT_EQ(error(), QE_OUT_OF_MEMORY) << failAt;
        }
        release(glyph);
        glyph = nullptr;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
}

}  // namespace
}  // namespace inktest

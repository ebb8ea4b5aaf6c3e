// The numeric model's stored form, loaded and stored in the private engine context where the element stage
// keeps its types: bytes written by hand for the older versions, through store for the current one.
#include <vector>

#include "math_engine.h"

namespace mathtest {
namespace {

// A body written by hand, with the model's padding to the next multiple of 4 and runs of counting floats.
struct Body : ByteWriter {
  Body& u8(uint8_t v) { return static_cast<Body&>(ByteWriter::u8(v)); }
  Body& u16(uint16_t v) { return static_cast<Body&>(ByteWriter::u16(v)); }
  Body& u32(uint32_t v) { return static_cast<Body&>(ByteWriter::u32(v)); }
  Body& f32(float f) { return static_cast<Body&>(ByteWriter::f32(f)); }
  Body& floats(int n, float first = 1.0f) {
    for (int i = 0; i < n; ++i) f32(first + static_cast<float>(i));
    return *this;
  }
  Body& pad() {
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
};

// Glyph tables over n = 2 characters (arrays of 5): rows {10, 20, 0}, two classes with codes 3 and 12.
struct Glyphs {
  std::vector<int8_t> rowOfChar = {0, 0, -1, 1, -1};
  std::vector<int8_t> first = {0, 0, 1, -1, -1};
  std::vector<int8_t> second = {-1, 1, 1, -1, -1};
  int8_t rowCount = 3;
  int8_t classCount = 2;
};

void writeGlyphs(Body& body, uint16_t tableVersion, const Glyphs& g) {
  body.u16(tableVersion).u16(2);
  body.u8(static_cast<uint8_t>(g.rowCount)).pad();
  const uint32_t rows[] = {10, 20, 0};
  for (int i = 0; i < g.rowCount && i < 3; ++i) body.u32(rows[i]);
  for (int i = 3; i < g.rowCount; ++i) body.u32(30);
  for (int8_t r : g.rowOfChar) body.u8(static_cast<uint8_t>(r));
  body.u8(static_cast<uint8_t>(g.classCount)).pad();
  const uint32_t codes[] = {3, 12};
  for (int i = 0; i < g.classCount && i < 2; ++i) body.u32(codes[i]);
  for (int8_t c : g.first) body.u8(static_cast<uint8_t>(c));
  for (int8_t c : g.second) body.u8(static_cast<uint8_t>(c));
  if (tableVersion >= 512)
    for (int k = 0; k < g.classCount; ++k) body.f32(0.25f).f32(0.75f).f32(0.0f).u8(k == 0 ? 1 : 0);
  if (tableVersion >= 274 && tableVersion <= 512)
    for (int i = 0; i < 4 * 5; ++i) body.u8(0xEE);
}

// The fields after the glyph tables (version > 256 forms).
void writeSection(Body& body, uint32_t version) {
  body.f32(0.5f).f32(0.25f).u8(1);  // box and nest weights, layout switch
  if (version > 256) body.f32(2.0f).f32(0.75f);
  else body.f32(9.0f).f32(9.0f);    // read and dropped
  body.f32(4.0f);                    // layout cost cap
  if (version > 260) body.u32(7);
  body.f32(1.5f).f32(2.5f).f32(3.5f);
  if (version > 256) body.f32(0.6f);
  body.floats(36, 10.0f).f32(0.125f).u8(1).f32(1.25f).f32(1.75f).u32(11).u32(12).u32(13).u32(14);
}

// A whole model body of the version; `glyphs` null writes no glyph section (from 258 on).
std::vector<uint8_t> modelBody(uint32_t version, const Glyphs* glyphs, uint16_t tableVersion = 300) {
  Body body;
  body.floats(4, 1.0f);
  if (version >= 262) body.u8(1).u8(0).u8(1);
  else if (version >= 259) body.u8(1);
  body.floats(6, 5.0f);
  if (version > 259) body.u8(9).f32(4.5f);
  if (version >= 258) body.u8(glyphs ? 1 : 0);
  if (glyphs || version < 258) {
    const Glyphs plain;
    writeGlyphs(body, tableVersion, glyphs ? *glyphs : plain);
    writeSection(body, version);
  }
  if (version > 262) body.u8(0);  // no classifier
  if (version > 263) body.u8(0);  // no auxiliary object
  return body.b;
}

class NumericModelTest : public MathEngineTest {
 protected:
  void SetUp() override {
    MathEngineTest::SetUp();
    const QeServiceDirectory* s = qeServices(context);
    const auto* stage =
        static_cast<const QeMathElementStageFunctions*>(s->types->getFunctionTable(context, QE_MathElementStage));
    ASSERT_NE(stage, nullptr);
    own = s->engine->createPrivateContext(context);
    ASSERT_NE(own, nullptr);
    for (uint32_t i = 0; i < stage->privateTypeCount; ++i) ASSERT_EQ(s->types->registerType(own, stage->privateTypes[i]), 1);
    // The engine the module serves does not know them.
    EXPECT_EQ(s->types->lookupType(context, QE_MathNumericModel), nullptr);
  }
  void TearDown() override {
    for (void* m : models) qeServices(own)->holds->releaseObject(own, m);
    qeServices(context)->engine->destroyPrivateContext(own);
    MathEngineTest::TearDown();
  }
  // Loads a body of the version as a stored object; null when it is refused.
  QeMathNumericModel* loadBody(uint32_t version, const std::vector<uint8_t>& body) {
    Body file;
    file.u8('Q').u8('E').u8('S').u8('O').u32(1).u32(QE_MathNumericModel).u32(version).u32(
        static_cast<uint32_t>(body.size()));
    file.b.insert(file.b.end(), body.begin(), body.end());
    void* m = qeServices(own)->stored->loadFromMemory(own, file.b.data(), static_cast<uint32_t>(file.b.size()));
    if (m) models.push_back(m);
    return static_cast<QeMathNumericModel*>(m);
  }
  std::vector<uint8_t> storeModel(void* m) {
    uint32_t n = 0;
    unsigned char* bytes = qeServices(own)->stored->storeToMemory(own, m, &n);
    std::vector<uint8_t> out(bytes, bytes + (bytes ? n : 0));
    if (bytes) qeServices(own)->memory->freeMemory(own, bytes);
    return out;
  }
  QeMathNumericModel* reload(const std::vector<uint8_t>& file) {
    void* m = qeServices(own)->stored->loadFromMemory(own, file.data(), static_cast<uint32_t>(file.size()));
    if (m) models.push_back(m);
    return static_cast<QeMathNumericModel*>(m);
  }
  QeModuleContext* own = nullptr;
  std::vector<void*> models;
};

TEST_F(NumericModelTest, VersionDefaults) {
  QeMathNumericModel* m = loadBody(256, modelBody(256, nullptr));
  ASSERT_NE(m, nullptr) << qeGetErrorMessage(engine);
  const QeMathNumericModelParameters& p = m->parameters;
  EXPECT_EQ(p.layoutCostScale, 1.0f);
  EXPECT_EQ(p.layoutCostBias, 0.5f);
  EXPECT_EQ(p.boundaryGapCentre, 0.4f);
  EXPECT_EQ(p.splitCount, 6);
  EXPECT_EQ(p.splitScale, 3.53f);
  EXPECT_EQ(std::vector<int>(p.splitSwitches, p.splitSwitches + 3), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(p.layoutOption, 0);
  ASSERT_NE(p.glyphTables, nullptr);  // always present before 258
  EXPECT_EQ(p.hasClassifier, 0);
  EXPECT_EQ(p.gapProfiles[35], 45.0f);
  EXPECT_EQ(p.profileCostCap, 14);

  // 262 reads the three switches, the split count and scale; no glyph section.
  m = loadBody(262, modelBody(262, nullptr));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::vector<int>(m->parameters.splitSwitches, m->parameters.splitSwitches + 3), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(m->parameters.splitCount, 9);
  EXPECT_EQ(m->parameters.glyphTables, nullptr);
  // Without glyph tables the size query (word 2) answers 0.
  using SizeFn = uint32_t (*)(QeModuleContext*, void*);
  const void* const* words = static_cast<const void* const*>(m->header.methods);
  EXPECT_EQ(reinterpret_cast<SizeFn>(const_cast<void*>(words[2]))(own, m), 0u);

  // 263 has the classifier flag but no auxiliary flag: a model without a classifier loads.
  m = loadBody(263, modelBody(263, nullptr));
  ASSERT_NE(m, nullptr) << qeGetErrorMessage(engine);
  // A classifier without its type (532) in the context: refused cleanly.
  std::vector<uint8_t> withClassifier = modelBody(263, nullptr);
  withClassifier.back() = 1;
  Body rest;
  rest.u32(3);
  withClassifier.insert(withClassifier.end(), rest.b.begin(), rest.b.end());
  EXPECT_EQ(loadBody(263, withClassifier), nullptr);
}

TEST_F(NumericModelTest, GlyphTablesAndTheirPairs) {
  const Glyphs g;
  // Version 300 tables drop 4 x (n + 3) bytes and take the built-in layouts of codes 3 and 12.
  QeMathNumericModel* m = loadBody(264, modelBody(264, &g, 300));
  ASSERT_NE(m, nullptr) << qeGetErrorMessage(engine);
  const QeMathGlyphTables* t = m->parameters.glyphTables;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::vector<float>(t->classLayout, t->classLayout + 6), (std::vector<float>{1, 3, 0, 0.5f, 0.75f, 0}));
  EXPECT_EQ(std::vector<int>(t->classIsFull, t->classIsFull + 2), (std::vector<int>{1, 0}));
  // Pairs in order of first use; m = 2 leading rows, so the free row is 2. Characters 0 and 1 share
  // (row 0, class 0); character 3 has no class, character 2 no row: -1 for the first two only.
  EXPECT_EQ(std::vector<int>(t->pairOfCharFirst, t->pairOfCharFirst + 5), (std::vector<int>{0, 0, -1, -1, -1}));
  EXPECT_EQ(std::vector<int>(t->pairOfCharSecond, t->pairOfCharSecond + 5), (std::vector<int>{-1, 2, -1, -1, -1}));
  EXPECT_EQ(std::vector<int>(t->pairOfCharFreeFirst, t->pairOfCharFreeFirst + 5), (std::vector<int>{1, 1, 3, -1, -1}));
  EXPECT_EQ(std::vector<int>(t->pairOfCharFreeSecond, t->pairOfCharFreeSecond + 5), (std::vector<int>{-1, 3, 3, -1, -1}));
  ASSERT_EQ(t->pairCount, 4);
  EXPECT_EQ(std::vector<int>(t->pairRowValue, t->pairRowValue + 4), (std::vector<int>{10, 0, 10, 0}));
  EXPECT_EQ(std::vector<int>(t->pairClass, t->pairClass + 4), (std::vector<int>{0, 0, 1, 1}));

  // Version 513 reads the layouts and drops nothing.
  m = loadBody(264, modelBody(264, &g, 513));
  ASSERT_NE(m, nullptr) << qeGetErrorMessage(engine);
  EXPECT_EQ(m->parameters.glyphTables->classLayout[1], 0.75f);
  EXPECT_EQ(m->parameters.glyphTables->classIsFull[1], 0);

  // Stored (version 264, tables 513) and loaded again: the same fields and the same bytes.
  const std::vector<uint8_t> stored = storeModel(m);
  ASSERT_FALSE(stored.empty()) << qeGetErrorMessage(engine);
  QeMathNumericModel* again = reload(stored);
  ASSERT_NE(again, nullptr) << qeGetErrorMessage(engine);
  EXPECT_EQ(again->parameters.layoutOption, 7);
  EXPECT_EQ(again->parameters.glyphTables->pairCount, 4);
  EXPECT_EQ(storeModel(again), stored);
}

TEST_F(NumericModelTest, HostileTablesAreRefused) {
  struct Case {
    const char* what;
    Glyphs glyphs;
  };
  std::vector<Case> cases(4);
  cases[0].what = "row 7";
  cases[0].glyphs.rowCount = 8;
  cases[0].glyphs.rowOfChar[0] = 7;
  cases[1].what = "class 64";
  cases[1].glyphs.first[0] = 64;
  cases[2].what = "a negative count";
  cases[2].glyphs.classCount = -1;
  cases[3].what = "a class past the count";
  cases[3].glyphs.second[1] = 2;
  for (const Case& c : cases) EXPECT_EQ(loadBody(264, modelBody(264, &c.glyphs, 513)), nullptr) << c.what;
  // A body cut short anywhere is refused.
  const Glyphs plain;
  const std::vector<uint8_t> whole = modelBody(264, &plain, 513);
  for (size_t cut : {size_t{3}, size_t{20}, whole.size() / 2, whole.size() - 1})
    EXPECT_EQ(loadBody(264, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))),
              nullptr)
        << cut;
}

// The abstract type's function table answers the boundary features.
TEST_F(NumericModelTest, TheBaseTypeAnswersBoundaryFeatures) {
  const auto* base = static_cast<const QeMathNumericModelBaseFunctions*>(
      qeServices(own)->types->getFunctionTable(own, QE_MathNumericModelBase));
  ASSERT_NE(base, nullptr);
  ASSERT_NE(base->computeBoundaryFeatures, nullptr);
  Qe2DPoint points[] = {{0, 0}, {0, 10}, {5, 0}, {5, 10}};
  int32_t ends[] = {2, 4};
  const QeStrokePointList ink = {points, 4, ends, 2, 2};
  std::vector<float> features(86, 7.0f);
  // No third stroke: 45 to 84 are 0, the result 1.
  EXPECT_EQ(base->computeBoundaryFeatures(own, &ink, 1, features.data(), 0.0f, 10.0f, 85, 0), 1);
  EXPECT_EQ(features[45], 0.0f);
  EXPECT_EQ(features[84], 0.0f);
  EXPECT_EQ(features[42], 0.0f);  // a vertical stroke's slope
}

// A copy shares the glyph tables; the source may go first.
TEST_F(NumericModelTest, ACopySharesItsTables) {
  const Glyphs g;
  QeMathNumericModel* m = loadBody(264, modelBody(264, &g, 513));
  ASSERT_NE(m, nullptr);
  void* copy = qeServices(own)->objects->cloneObject(own, m);
  ASSERT_NE(copy, nullptr) << qeGetErrorMessage(engine);
  copy = qeServices(own)->holds->holdNewObject(own, copy);
  auto* c = static_cast<QeMathNumericModel*>(copy);
  EXPECT_EQ(c->parameters.glyphTables, m->parameters.glyphTables);
  EXPECT_EQ(m->parameters.glyphTables->references, 2u);
  qeServices(own)->holds->releaseObject(own, m);
  models.clear();
  EXPECT_EQ(c->parameters.glyphTables->references, 1u);
  EXPECT_EQ(c->parameters.glyphTables->pairCount, 4);
  models.push_back(copy);
}

}  // namespace
}  // namespace mathtest

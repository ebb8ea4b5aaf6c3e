// The scale stages: the ink scale over strokes and typed items, its older stored forms, and the refinement
// from a recognition pass's segments.
#include <cfloat>
#include <vector>

#include "math_engine.h"

namespace mathtest {
namespace {

class StagesTest : public MathEngineTest {
 protected:
  void* make(int32_t type, const void* block, int32_t size) {
    _qeReference* r = qeCreateObjectEx(engine, type, block, size);
    if (!r) return nullptr;
    owned.push_back(r);
    return object(r);
  }
  void* inkStage(float q1, float meanWeight = 0) {
    struct {
      float f[6];
      uint32_t measure;
    } block{{q1, 0.1f, 1.1f, meanWeight, 0.7f, 1.4f}, 2};
    return make(QE_MathInkScaleStage, &block, sizeof block);
  }
  static const Qe2DInputStageMethods* methods(void* stage) {
    return static_cast<const Qe2DInputStageMethods*>(static_cast<QeObjectHeader*>(stage)->methods);
  }
  // Strokes as one point list.
  struct Ink {
    std::vector<Qe2DPoint> points;
    std::vector<int32_t> ends;
    QeStrokePointList list{};
    void add(std::vector<Qe2DPoint> stroke) {
      points.insert(points.end(), stroke.begin(), stroke.end());
      ends.push_back(static_cast<int32_t>(points.size()));
      list = {points.data(), static_cast<uint32_t>(points.size()), ends.data(), static_cast<uint32_t>(ends.size()),
              static_cast<int32_t>(ends.size())};
    }
  };
  float run(void* stage, Ink& ink, std::vector<QeBoundingBox> typed = {}) {
    QeRecognitionInput input{};
    input.strokes = &ink.list;
    input.typedBoxes = typed.data();
    input.typedCount = static_cast<uint32_t>(typed.size());
    EXPECT_EQ(methods(stage)->run(context, stage, nullptr, nullptr, nullptr, &input), 1);
    return input.initialScale;
  }
  void* loadBody(int32_t type, int32_t version, std::vector<uint8_t> body) {
    std::vector<uint8_t> bytes = {'Q', 'E', 'S', 'O', 1, 0, 0, 0};
    for (uint32_t v : {static_cast<uint32_t>(type), static_cast<uint32_t>(version), static_cast<uint32_t>(body.size())})
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    bytes.insert(bytes.end(), body.begin(), body.end());
    void* o = qeServices(context)->stored->loadFromMemory(context, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (o) loaded.push_back(o);
    return o;
  }
  void TearDown() override {
    for (void* o : loaded) qeServices(context)->holds->releaseObject(context, o);
    MathEngineTest::TearDown();
  }
  std::vector<void*> loaded;
};

std::vector<uint8_t> floats(std::initializer_list<float> values) {
  std::vector<uint8_t> out;
  for (float f : values) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  return out;
}

TEST_F(StagesTest, InkScale) {
  void* stage = inkStage(0.5f);
  ASSERT_NE(stage, nullptr);
  Ink none;
  EXPECT_EQ(run(stage, none), 1.0f);

  // One typed item: its size is the only value, whatever the quantile.
  for (float q : {0.0f, 0.5f, 1.0f}) {
    Ink empty;
    EXPECT_FLOAT_EQ(run(inkStage(q), empty, {{0, 0, 4, 7}}), 7.0f * 1.4f) << q;
  }
  // Two items far apart: twice the gap wins over the sizes.
  Ink far;
  EXPECT_FLOAT_EQ(run(stage, far, {{0, 0, 4, 4}, {104, 0, 108, 4}}), 200.0f);
  // Five items: no gap value.
  Ink five;
  EXPECT_FLOAT_EQ(run(stage, five, {{0, 0, 4, 4}, {104, 0, 108, 4}, {204, 0, 208, 4}, {304, 0, 308, 4},
                                    {404, 0, 408, 4}}),
                  4.0f * 1.4f);
  // A stroke going down and up: its turning points measure its swing.
  Ink vee;
  vee.add({{0, 0}, {5, 10}, {10, 0}});
  EXPECT_FLOAT_EQ(run(inkStage(0.5f), vee), 10.0f * 1.4f);
}

TEST_F(StagesTest, OlderStoredFormsTakeTheirDefaults) {
  auto* ink = static_cast<const float*>(loadBody(QE_MathInkScaleStage, 256, floats({0.3f})));
  ASSERT_NE(ink, nullptr) << qeGetErrorMessage(engine);
  // After the header: q1, share, swing, mean weight, q2, final factor, measure.
  const float* f = reinterpret_cast<const float*>(reinterpret_cast<const char*>(ink) + sizeof(QeObjectHeader));
  EXPECT_FLOAT_EQ(f[0], 0.3f);
  EXPECT_FLOAT_EQ(f[1], 0.1f);
  EXPECT_FLOAT_EQ(f[2], 1.1f);
  EXPECT_FLOAT_EQ(f[3], 0.0f);
  EXPECT_FLOAT_EQ(f[4], 0.7f);
  EXPECT_FLOAT_EQ(f[5], 1.4f);
  uint16_t measure;
  std::memcpy(&measure, f + 6, 2);
  EXPECT_EQ(measure, 2);

  std::vector<uint8_t> refinement = {3};
  const std::vector<uint8_t> weight = floats({0.5f});
  refinement.insert(refinement.end(), weight.begin(), weight.end());
  void* r = loadBody(QE_MathScaleRefinementStage, 256, refinement);
  ASSERT_NE(r, nullptr) << qeGetErrorMessage(engine);
  const char* base = static_cast<const char*>(r) + sizeof(QeObjectHeader);
  int32_t limit;
  float tolerance;
  std::memcpy(&limit, base + 8, 4);
  std::memcpy(&tolerance, base + 12, 4);
  EXPECT_EQ(limit, 30);
  EXPECT_FLOAT_EQ(tolerance, 1.2f);

  // The current forms store and reload the same bytes.
  uint32_t n = 0;
  unsigned char* stored = qeServices(context)->stored->storeToMemory(context, inkStage(0.25f), &n);
  ASSERT_NE(stored, nullptr);
  std::vector<uint8_t> body(stored + 20, stored + n);
  qeServices(context)->memory->freeMemory(context, stored);
  EXPECT_EQ(body.size(), 26u);
  EXPECT_NE(loadBody(QE_MathInkScaleStage, 260, body), nullptr);
}

TEST_F(StagesTest, Refinement) {
  struct {
    uint32_t candidates;
    float atypical;
    int32_t limit;
    float tolerance;
  } block{2, 0.5f, 30, 1.2f};
  void* stage = make(QE_MathScaleRefinementStage, &block, sizeof block);
  ASSERT_NE(stage, nullptr);
  // A knowledge whose label 0 has class 0 of typical height ratio 1 (through its stored form is heavier:
  // the record is filled by hand).
  _qeReference* kref = qeCreateObjectEx(engine, QE_MathAlphabetKnowledge, nullptr, 0);
  owned.push_back(kref);
  auto* k = object<Qe2DKnowledge>(kref);
  float ratio = 1.0f;
  uint8_t classes[2] = {0, 0xFF};
  QeTextBuffer label{const_cast<char*>("a"), 1, 1};
  Qe2DKnowledge saved = *k;
  k->labels = &label;
  k->labelCount = 1;
  k->sizeClasses = classes;
  k->heightRatios = &ratio;
  k->classCount = 1;

  _qeReference* gref = qeCreateObject(engine, QE_MathGrammar);
  owned.push_back(gref);
  void* grammar = object(gref);
  const auto* hooks = static_cast<const Qe2DGrammarRecognitionMethods*>(static_cast<QeObjectHeader*>(grammar)->methods);
  const int32_t node = hooks->newNode(context, grammar);
  const QeBoundingBox box{0, 0, 10, 20};
  const float metrics[2] = {0, 1};
  hooks->initLeafNode(context, grammar, node, &box, 0, 0, metrics, 0);

  QeListEntry entries[2] = {{0.0f, node, 0, 0, {0, 0}}, {FLT_MAX, node, 0, 0, {0, 0}}};
  QeListHeader lists[2] = {{{0, 0}, 1, 0}, {{0, 0}, 1, 1}};
  QeParseChart chart{};
  chart.listEntries = entries;
  chart.lists = lists;
  auto refine = [&](int32_t segment, uint32_t segments, float current, uint8_t revised, float* after) {
    std::vector<int32_t> ids(segments, segment);
    QeRecognitionInput input{};
    input.segments = ids.data();
    input.segmentCount = segments;
    input.initialScale = 7;
    input.currentScale = current;
    input.scaleRevised = revised;
    EXPECT_EQ(methods(stage)->run(context, stage, grammar, &chart, k, &input), 1);
    *after = input.currentScale;
    return input.scaleRevised;
  };
  float scale = 0;
  // Infinite costs only: nothing contributes, the estimate is the initial scale.
  EXPECT_EQ(refine(1, 1, 7.0f, 1, &scale), 0);
  EXPECT_EQ(scale, 7.0f);
  // One segment 20 high: estimate 20. Within the band the scale stays; outside it moves and is marked.
  EXPECT_EQ(refine(0, 1, 18.0f, 0, &scale), 0);
  EXPECT_EQ(scale, 18.0f);
  EXPECT_EQ(refine(0, 1, 10.0f, 0, &scale), 1);
  EXPECT_EQ(scale, 20.0f);
  // With 30 segments a big change is ignored.
  EXPECT_EQ(refine(0, 30, 10.0f, 0, &scale), 0);
  EXPECT_EQ(scale, 10.0f);
  *k = saved;
}


// The segmentation stage's stored form: a byte telling whether it has a model of its own, then the model as
// an embedded object; version 256 has neither.
TEST_F(StagesTest, SegmentationStoredForms) {
  _qeReference* alphabet = alphabetOf({"a"});
  ASSERT_NE(alphabet, nullptr);
  void* model = object(alphabet);
  void* own = make(QE_MathSegmentationStage, &model, sizeof model);
  ASSERT_NE(own, nullptr) << qeGetErrorMessage(engine);
  _qeReference* plainRef = qeCreateObject(engine, QE_MathSegmentationStage);
  ASSERT_NE(plainRef, nullptr);
  owned.push_back(plainRef);
  void* plain = object(plainRef);
  uint32_t n = 0;
  unsigned char* stored = qeServices(context)->stored->storeToMemory(context, plain, &n);
  ASSERT_NE(stored, nullptr);
  std::vector<uint8_t> body(stored + 20, stored + n);
  qeServices(context)->memory->freeMemory(context, stored);
  EXPECT_EQ(body, (std::vector<uint8_t>{0}));
  stored = qeServices(context)->stored->storeToMemory(context, own, &n);
  ASSERT_NE(stored, nullptr) << qeGetErrorMessage(engine);
  std::vector<uint8_t> withModel(stored + 20, stored + n);
  qeServices(context)->memory->freeMemory(context, stored);
  ASSERT_GT(withModel.size(), 1u);
  EXPECT_EQ(withModel[0], 1);
  EXPECT_NE(loadBody(QE_MathSegmentationStage, 257, withModel), nullptr) << qeGetErrorMessage(engine);
  EXPECT_NE(loadBody(QE_MathSegmentationStage, 256, {}), nullptr);
  EXPECT_EQ(loadBody(QE_MathSegmentationStage, 257, {}), nullptr);  // cut short
  EXPECT_EQ(make(QE_MathSegmentationStage, &model, 3), nullptr);    // a block of another size
}

}  // namespace
}  // namespace mathtest

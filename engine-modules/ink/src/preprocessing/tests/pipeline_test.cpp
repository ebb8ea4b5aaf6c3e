// The pipeline type as the ink module registers it, created by the engine from JSON descriptions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "ink_object.h"
#include "pipeline.h"
#include "qe/alloc_walk.h"
#include "qe/ink.h"
#include "qe/json.h"
#include "test_engine.h"

using namespace preprocessing;

namespace {

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QeModuleDescriptor* modules[] = {&pretest::kProbe};
    QeEngineParameters parameters{INK_MODULE_DIR, modules, 1, 0};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
    context = pretest::probedContext();
    json = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
  }
  void TearDown() override {
    freeInk(context, ink);
    freeTensor(context, &tensor);
    for (_qeReference* r : made) qeReleaseObject(engine, r);
    qeDestroyEngine(engine);
  }
  _qeReference* pipeline(const std::string& description) {
    const _qeString text{description.data(), static_cast<int32_t>(description.size())};
    _qeReference* value = json->parse(engine, nullptr, &text);
    EXPECT_NE(value, nullptr) << description;
    const PipelineParameters block{value};
    _qeReference* p = qeCreateObjectEx(engine, QE_PreprocessingPipeline, &block, sizeof block);
    lastMessage = qeGetErrorMessage(engine);  // the release below clears it
    qeReleaseObject(engine, value);
    if (p) made.push_back(p);
    return p;
  }
  PipelineObject* object(_qeReference* r) {
    return static_cast<PipelineObject*>(qeServices(context)->references->resolveReference(context, r));
  }
  const PipelineMethods* methods(PipelineObject* p) { return static_cast<const PipelineMethods*>(p->header.methods); }
  void strokes(const std::vector<std::vector<QeInkPoint>>& list) {
    freeInk(context, ink);
    for (const auto& s : list) ASSERT_TRUE(addStroke(context, ink, s.data(), static_cast<uint32_t>(s.size())));
  }
  std::string message() const { return qeGetErrorMessage(engine); }
  std::string lastMessage;

  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QeIJson* json = nullptr;
  std::vector<_qeReference*> made;
  InkStrokes ink;
  FeatureTensor tensor{};
};

const char* const kFull =
    R"({"input_processing_pipeline": {"preprocessor_array": [{"resampler": {"resampling": 2, "min_resampling_count": 3}},)"
    R"( {"scaler_group_extrema": {"quantil": 0.5}}, {"normalizer": {}}], "features": {"scheme": "text13", "concat": 2}}})";

TEST_F(PipelineTest, DescriptionsAreCheckedAndReportedByName) {
  struct Case {
    std::string features;  // the body of "input_processing_pipeline", or a whole description when it starts with '!'
    bool ok;
    std::string message;   // empty: any
  };
  const Case cases[] = {
      {"!{\"input_processing_pipeline\": {\"preprocessor_array\": []}, \"x\": 1}", false, ""},
      {"!{\"other\": {\"preprocessor_array\": []}}", false, ""},
      {"!{\"input_processing_pipeline\": {}}", false, ""},
      {R"("features": {})", false, ""},
      {R"("preprocessor_array": [])", true, ""},
      {R"("features": {"scheme": "text9"})", false, "ill formed pipeline: features scheme not recognized: text9"},
      {R"("features": {"scheme": 3})", false, "ill formed pipeline: features scheme is not a string"},
      {R"("features": {"concat": "2"})", false, "ill formed pipeline: optional features concat is not a number"},
      {R"("features": {"concat": -1})", false, "ill formed pipeline: optional features concat is out of range"},
      {R"("features": {"concat": 1e12})", false, "ill formed pipeline: optional features concat is out of range"},
      {R"("features": {"scheme": "text13", "concat": 200000000})", false,
       "ill formed pipeline: optional features concat is out of range"},
      {R"("features": {"size": 2})", false, "ill formed pipeline: features has unknown entry size"},
      {R"("features": 3)", false, "ill formed pipeline: features is not a json object"},
      {R"("preprocessor_array": {})", false, "ill formed pipeline: preprocessors must be filled as a json array"},
      {R"("stages": [])", false, "ill formed pipeline: unknown element stages"},
      {R"("preprocessor_array": [{"foo": {}}])", false, "unknown Preprocessor foo"},
      {R"("preprocessor_array": [{}])", false, ""},
      {R"("preprocessor_array": [{"scaler_group_extrema": {}}])", false, "could not read mandatory param quantil"},
      {R"("preprocessor_array": [{"resampler": {"resampling": 0, "min_resampling_count": 3}}])", false,
       "configuration error for preprocessor Resampler"},
      {R"("preprocessor_array": [{"normalizer": {}}, {"scaler_group_extrema": {"quantil": 0.5}}])", false, ""},
      {R"("preprocessor_array": [{"scaler_group_extrema": {"quantil": 0.5}}, {"normalizer": {}}])", true, ""},
      {R"("preprocessor_array": [{"scaler_group_extrema": {"quantil": 0.5}}, {"scaler_group_extrema": {"quantil": 0.5}}])",
       false, ""},
      {R"("preprocessor_array": [{"scaler_group_extrema": {"quantil": 0.5}, "stroke_reorder": {}}])", true, ""},
      {R"("preprocessor_array": [{"resampler": {"resampling": 0.0001, "min_resampling_count": 1}}])", true, ""},
  };
  for (const Case& c : cases) {
    const std::string text =
        c.features[0] == '!' ? c.features.substr(1) : "{\"input_processing_pipeline\": {" + c.features + "}}";
    _qeReference* p = pipeline(text);
    EXPECT_EQ(p != nullptr, c.ok) << text;
    if (!c.ok && !c.message.empty()) {
      EXPECT_EQ(lastMessage, c.message) << text;
    }
  }
  _qeReference* chain = made.back();
  EXPECT_EQ(object(chain)->count, 1u);
  const PipelineParameters none{nullptr};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_PreprocessingPipeline, &none, sizeof none), nullptr);
  EXPECT_EQ(message(), "pipelineDescription is NULL");
}

TEST_F(PipelineTest, FramesJoinConsecutivePointsAndThinTheMapping) {
  PipelineObject* p = object(pipeline(R"({"input_processing_pipeline": {"features": {"scheme": "text13", "concat": 3}}})"));
  ASSERT_NE(p, nullptr) << message();
  strokes({{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 5}, {1, 5}, {2, 5}}});
  void* given = qeServices(context)->types->createObject(context, QE_InkMapping);
  ASSERT_NE(given, nullptr);
  qeServices(context)->holds->retainObject(context, given);
  void* mapping = given;
  ASSERT_EQ(methods(p)->process(context, p, &ink, &mapping, &tensor), 1) << message();
  EXPECT_EQ(tensor.dimensions[0], 3);
  EXPECT_EQ(tensor.dimensions[1], 1);
  EXPECT_EQ(tensor.dimensions[2], 39);
  const float* data = static_cast<const float*>(tensor.data);
  for (int i = 3 * 39 - 26; i < 3 * 39; ++i) EXPECT_EQ(data[i], 0) << i;
  const Mapping& m = static_cast<MappingObject*>(given)->m;
  ASSERT_EQ(m.positions.count, 3u);
  EXPECT_EQ(m.positions.items[0].sampleIndex, 0);
  EXPECT_EQ(m.positions.items[1].sampleIndex, 3);
  EXPECT_EQ(m.positions.items[2].rawIndex, 1u);
  EXPECT_EQ(m.positions.items[2].sampleIndex, 2);
  ASSERT_EQ(m.strokeEnds.count, 2u);
  EXPECT_EQ(m.strokeEnds.items[0], 2u);
  EXPECT_EQ(m.strokeEnds.items[1], 3u);
  // The mapping's API: frame 1 covers points 3 and 4 of the first stroke... up to its end.
  const auto* api = static_cast<const InkMappingFunctions*>(qeServices(context)->types->getFunctionTable(context, QE_InkMapping));
  ASSERT_NE(api, nullptr);
  Array<InkSegment> out;
  EXPECT_EQ(api->toInkIntervals(context, given, 0, 3, &out), 1);
  EXPECT_EQ(out.count, 2u);
  freeArray(context, out);
  qeServices(context)->holds->releaseObject(context, given);

  // concat 2 without a mapping makes none.
  PipelineObject* two = object(pipeline(R"({"input_processing_pipeline": {"features": {"scheme": "text7", "concat": 2}}})"));
  void* none = nullptr;
  ASSERT_EQ(methods(two)->process(context, two, &ink, &none, &tensor), 1);
  EXPECT_EQ(none, nullptr);

  // Scheme 0: an all-zero tensor of floats.
  PipelineObject* zero = object(pipeline(R"({"input_processing_pipeline": {"preprocessor_array": []}})"));
  void* made = nullptr;
  ASSERT_EQ(methods(zero)->process(context, zero, &ink, &made, &tensor), 1);
  EXPECT_EQ(tensor.elementType, 7u);
  EXPECT_EQ(tensor.data, nullptr);
  EXPECT_EQ(tensor.dimensionCount, 0);
  ASSERT_NE(made, nullptr) << "a mapping made for the caller";
  EXPECT_EQ(static_cast<MappingObject*>(made)->m.positions.count, 7u);
  qeServices(context)->holds->releaseObject(context, made);
}

TEST_F(PipelineTest, ACopyHasSchemeAndConcatButNoPreprocessors) {
  _qeReference* original = pipeline(kFull);
  ASSERT_NE(original, nullptr) << message();
  _qeReference* copy = qeCloneObject(engine, original);
  ASSERT_NE(copy, nullptr) << message();
  made.push_back(copy);
  EXPECT_EQ(object(copy)->scheme, 2u);
  EXPECT_EQ(object(copy)->concat, 2u);
  EXPECT_EQ(object(copy)->count, 0u);
  EXPECT_EQ(object(original)->count, 3u);
}

TEST_F(PipelineTest, AStoredPipelineLoadsBackAndProcessesAlike) {
  _qeReference* original = pipeline(kFull);
  ASSERT_NE(original, nullptr) << message();
  const std::string path = (std::filesystem::temp_directory_path() / ("pipeline-" + std::to_string(getpid()) + ".qeo")).string();
  const _qeString name{path.data(), static_cast<int32_t>(path.size())};
  ASSERT_TRUE(qeStoreObjectToFile(engine, original, nullptr, &name, nullptr)) << message();
  _qeReference* loaded = qeLoadObjectFromFile(engine, nullptr, &name, nullptr);
  ASSERT_NE(loaded, nullptr) << message();
  made.push_back(loaded);
  std::filesystem::remove(path);
  EXPECT_EQ(object(loaded)->count, 3u);

  // Stored again, the loaded one gives the same bytes.
  uint32_t firstSize = 0, secondSize = 0;
  unsigned char* first = qeServices(context)->stored->storeToMemory(context, object(original), &firstSize);
  unsigned char* second = qeServices(context)->stored->storeToMemory(context, object(loaded), &secondSize);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first), firstSize), std::string(reinterpret_cast<char*>(second), secondSize));
  freeBytes(context, first);
  freeBytes(context, second);

  auto run = [&](_qeReference* r, std::vector<float>& out) {
    strokes({{{0, 0}, {3, 9}, {6, 0}, {9, 9}, {12, 0}}, {{20, 3}, {21, 4}}});
    PipelineObject* p = object(r);
    void* mapping = nullptr;
    ASSERT_EQ(methods(p)->process(context, p, &ink, &mapping, &tensor), 1) << message();
    if (mapping) qeServices(context)->holds->releaseObject(context, mapping);
    const float* d = static_cast<const float*>(tensor.data);
    out.assign(d, d + tensor.dimensions[0] * tensor.dimensions[2]);
  };
  std::vector<float> a, b;
  run(original, a);
  run(loaded, b);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);

  // A pipeline without a description cannot be stored.
  _qeReference* bare = qeCreateObject(engine, QE_PreprocessingPipeline);
  made.push_back(bare);
  EXPECT_FALSE(qeStoreObjectToFile(engine, bare, nullptr, &name, nullptr));
  EXPECT_EQ(message(), "pipelineDescription is NULL");
}

TEST_F(PipelineTest, HostileInkIsProcessedWithoutCrashing) {
  PipelineObject* p = object(pipeline(kFull));
  ASSERT_NE(p, nullptr) << message();
  const float nan = std::nanf(""), inf = INFINITY;
  const std::vector<std::vector<std::vector<QeInkPoint>>> inks = {
      {{{nan, 0}, {1, nan}, {2, 2}}},
      {{{0, 0}, {inf, 1}, {-inf, 2}}},
      {{}, {{1, 1}}, {}},
      {},
  };
  for (const auto& strokesOf : inks) {
    strokes(strokesOf);
    void* mapping = nullptr;
    methods(p)->process(context, p, &ink, &mapping, &tensor);
    if (mapping) qeServices(context)->holds->releaseObject(context, mapping);
  }
}

TEST_F(PipelineTest, ParameterReadersAndWritersOfThePreprocessorBase) {
  const auto* api = static_cast<const QePreprocessorApi*>(qeServices(context)->types->getFunctionTable(context, QE_Preprocessor));
  ASSERT_NE(api, nullptr);
  auto value = [&](const std::string& text) {
    const _qeString t{text.data(), static_cast<int32_t>(text.size())};
    _qeReference* r = json->parse(engine, nullptr, &t);
    made.push_back(r);
    return qeServices(context)->references->resolveReference(context, r);
  };
  void* empty = value("{}");
  float f = 7;
  EXPECT_EQ(api->readFloat(context, empty, "quantil", &f), 0);
  EXPECT_EQ(qeGetError(engine), QE_INTERNAL_ERROR);
  EXPECT_EQ(message(), "could not read mandatory param quantil");
  EXPECT_EQ(f, 7) << "not written";
  int32_t join = 0;
  EXPECT_EQ(api->readIntOr(context, empty, "snippet_join", &join, 3), 1);
  EXPECT_EQ(join, 3);
  join = 0;
  EXPECT_EQ(api->readIntOr(context, value("[1]"), "snippet_join", &join, 3), 0);
  EXPECT_EQ(join, 3);
  uint8_t flag = 0;
  EXPECT_EQ(api->readBool(context, value(R"({"on": 1})"), "on", &flag), 1);
  EXPECT_EQ(flag, 1);
  void* full = value(R"({"Scale": 2.0, "quantil": 0.5})");
  const PreprocessorParameter scale{"Scale", QE_PARAMETER_FLOAT, {}};
  EXPECT_EQ(api->hasAllParameters(context, full, &scale, 1), 1);
  EXPECT_EQ(api->hasAllParameters(context, empty, &scale, 1), 0);
  EXPECT_EQ(api->hasAllParameters(context, empty, nullptr, 0), 1);
  PreprocessorParameter declared{"Scale", QE_PARAMETER_FLOAT, {}};
  declared.value.real = 1.0f;
  EXPECT_EQ(api->declareParameters(context, full, &declared, 1), 0);
  EXPECT_EQ(api->readFloat(context, full, "Scale", &f), 1);
  EXPECT_EQ(f, 2.0f) << "kept";
  EXPECT_EQ(api->declareParameters(context, empty, &declared, 1), 1);
  EXPECT_EQ(api->readFloat(context, empty, "Scale", &f), 1);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(api->writeInt(context, empty, "count", 5), 1);
  EXPECT_EQ(api->readInt(context, empty, "count", &join), 1);
  EXPECT_EQ(join, 5);
}

TEST_F(PipelineTest, EveryAllocationFailureOfBuildingStoringAndLoadingIsReported) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  const std::string description = kFull;
  const _qeString text{description.data(), static_cast<int32_t>(description.size())};
  _qeReference* value = json->parse(engine, nullptr, &text);
  ASSERT_NE(value, nullptr);
  const PipelineParameters block{value};
  _qeReference* built = nullptr;
  qe::AllocWalk walk = qe::walkAllocations(
      [] {}, [&] { return (built = qeCreateObjectEx(engine, QE_PreprocessingPipeline, &block, sizeof block)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else {
          EXPECT_FALSE(ok) << failAt;
          EXPECT_EQ(qeGetError(engine), QE_OUT_OF_MEMORY) << failAt;
        }
        if (built) qeReleaseObject(engine, built);
        built = nullptr;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);

  built = qeCreateObjectEx(engine, QE_PreprocessingPipeline, &block, sizeof block);
  ASSERT_NE(built, nullptr);
  made.push_back(built);
  qeReleaseObject(engine, value);
  void* object = qeServices(context)->references->resolveReference(context, built);
  uint32_t size = 0;
  unsigned char* bytes = nullptr;
  walk = qe::walkAllocations(
      [] {}, [&] { return (bytes = qeServices(context)->stored->storeToMemory(context, object, &size)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else EXPECT_FALSE(ok) << failAt;
        if (bytes) freeBytes(context, bytes);
        bytes = nullptr;
      });
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  bytes = qeServices(context)->stored->storeToMemory(context, object, &size);
  ASSERT_NE(bytes, nullptr);
  void* loaded = nullptr;
  walk = qe::walkAllocations(
      [] {}, [&] { return (loaded = qeServices(context)->stored->loadFromMemory(context, bytes, size)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else {
          EXPECT_FALSE(ok) << failAt;
          EXPECT_EQ(qeGetError(engine), QE_OUT_OF_MEMORY) << failAt;
        }
        if (loaded) qeServices(context)->holds->releaseObject(context, loaded);
        loaded = nullptr;
      });
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  freeBytes(context, bytes);
}

TEST_F(PipelineTest, PreprocessorsAreEngineTypesWithTheirParameterBlocks) {
  const unsigned char resampler[12] = {1, 0, 0, 0, 3, 0, 0, 0, 0x00, 0x00, 0x00, 0x40};  // true, 3, 2.0f
  _qeReference* r = qeCreateObjectEx(engine, QE_Resampler, resampler, sizeof resampler);
  ASSERT_NE(r, nullptr) << message();
  made.push_back(r);
  EXPECT_EQ(qeCreateObjectEx(engine, QE_Resampler, resampler, 8), nullptr) << "a block of another size";
  const unsigned char quantil[4] = {0x00, 0x00, 0x00, 0x3F};  // 0.5f
  EXPECT_EQ(qeCreateObjectEx(engine, QE_Normalizer, quantil, 4), nullptr) << "the normalizer takes no block";
  _qeReference* copy = qeCloneObject(engine, r);
  ASSERT_NE(copy, nullptr);
  made.push_back(copy);
  void* object = qeServices(context)->references->resolveReference(context, copy);
  EXPECT_EQ(qeServices(context)->objects->isInstanceOf(context, object, QE_Preprocessor), 1);
  const auto* m = static_cast<const PreprocessorMethods*>(static_cast<QeObjectHeader*>(object)->methods);
  ASSERT_EQ(m->validate(context, object), 1);
  const std::string empty = "{}";
  const _qeString t{empty.data(), 2};
  _qeReference* out = json->parse(engine, nullptr, &t);
  made.push_back(out);
  void* value = qeServices(context)->references->resolveReference(context, out);
  ASSERT_EQ(m->writeParameters(context, object, value), 1) << message();
  const auto* api = static_cast<const QePreprocessorApi*>(qeServices(context)->types->getFunctionTable(context, QE_Preprocessor));
  int32_t count = 0;
  float step = 0;
  uint8_t inter = 0;
  EXPECT_EQ(api->readInt(context, value, "min_resampling_count", &count), 1);
  EXPECT_EQ(api->readFloat(context, value, "resampling", &step), 1);
  EXPECT_EQ(api->readBool(context, value, "has_interstrokes", &inter), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(step, 2.0f);
  EXPECT_EQ(inter, 1);
  // What it wrote configures another one alike.
  _qeReference* other = qeCreateObject(engine, QE_Resampler);
  made.push_back(other);
  void* second = qeServices(context)->references->resolveReference(context, other);
  ASSERT_EQ(m->configure(context, second, value), 1);
  EXPECT_EQ(static_cast<PreprocessorObject*>(second)->p.resampling, 2.0f);
}

TEST_F(PipelineTest, AnInkOfTheModuleIsReadStrokeByStroke) {
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  const auto* formats = static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  ASSERT_TRUE(inks && builders && formats);
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  made.push_back(formatBuilder);
  for (const char* channel : {"X", "Y"}) {
    const _qeString name{channel, 1};
    ASSERT_TRUE(formats->addChannel(engine, formatBuilder, nullptr, &name)) << message();
  }
  _qeReference* format = formats->createStrokeFormat(engine, formatBuilder);
  ASSERT_NE(format, nullptr) << message();
  made.push_back(format);
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  made.push_back(ink);
  for (const std::vector<QeInkPoint>& points : std::vector<std::vector<QeInkPoint>>{{{0, 0}, {3, 4}}, {{3, 8}}}) {
    const QeInkStrokeBuilderParameters block{format};
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &block, sizeof block);
    ASSERT_NE(builder, nullptr) << message();
    for (const QeInkPoint& p : points) builders->addSampleXY(engine, builder, p.x, p.y);
    _qeReference* stroke = builders->createStroke(engine, builder);
    ASSERT_NE(stroke, nullptr) << message();
    ASSERT_TRUE(inks->addStroke(engine, ink, stroke)) << message();
    qeReleaseObject(engine, stroke);
    qeReleaseObject(engine, builder);
  }
  PipelineObject* p = object(pipeline(R"({"input_processing_pipeline": {"features": {"scheme": "text7"}}})"));
  ASSERT_NE(p, nullptr) << message();
  void* mapping = nullptr;
  void* inkObject = qeServices(context)->references->resolveReference(context, ink);
  ASSERT_EQ(methods(p)->processInk(context, p, inkObject, &mapping, &tensor), 1) << message();
  ASSERT_EQ(tensor.dimensions[0], 3);
  const float* d = static_cast<const float*>(tensor.data);
  EXPECT_EQ(std::vector<float>(d + 7, d + 14), (std::vector<float>{4, 1, 3, 4, 5, 0.6f, 0.8f}));
  EXPECT_EQ(std::vector<float>(d + 14, d + 21), (std::vector<float>{8, 0, 0, 4, 4, 0, 1}));
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(static_cast<MappingObject*>(mapping)->m.strokeEnds.count, 2u);
  qeServices(context)->holds->releaseObject(context, mapping);
  mapping = nullptr;
  EXPECT_EQ(methods(p)->processInk(context, p, p, &mapping, &tensor), 0) << "not an ink";

  const auto* api = static_cast<const QePreprocessorApi*>(qeServices(context)->types->getFunctionTable(context, QE_Preprocessor));
  // A chain that moves points rewrites the ink's strokes in their slots.
  PipelineObject* centre = object(pipeline(
      R"({"input_processing_pipeline": {"preprocessor_array": [{"scaler_group_extrema": {"quantil": 0.5}}, {"normalizer": {}}]}})"));
  ASSERT_NE(centre, nullptr) << message();
  ASSERT_EQ(methods(centre)->processInk(context, centre, inkObject, &mapping, nullptr), 1) << message();
  qeServices(context)->holds->releaseObject(context, mapping);
  mapping = nullptr;
  // The scaler left what it measured in the shared context, a JSON object that lives with the pipeline.
  void* shared = qeServices(context)->json->wrapNode(context, centre->contextDocument, centre->contextRoot);
  ASSERT_NE(shared, nullptr);
  qeServices(context)->holds->retainObject(context, shared);
  float scale = 0;
  EXPECT_EQ(api->readFloat(context, shared, "Scale", &scale), 1);
  EXPECT_GT(scale, 1.0f);
  qeServices(context)->holds->releaseObject(context, shared);
  const auto* sets = static_cast<const QeZOreStrokeSetApi*>(qeGetInterface(engine, QE_ZOreStrokeSet));
  const auto* strokeApi = static_cast<const QeZOreStrokeApi*>(qeGetInterface(engine, QE_ZOreStroke));
  ASSERT_TRUE(sets && strokeApi);
  ASSERT_EQ(sets->getStrokeCount(engine, ink), 2);
  std::vector<QeInkPoint> all;
  for (int32_t i = 0; i < 2; ++i) {
    _qeReference* stroke = sets->getStrokeAt(engine, ink, i);
    ASSERT_NE(stroke, nullptr) << message();
    const int32_t n = strokeApi->getSampleCount(engine, stroke);
    std::vector<QeInkPoint> points(static_cast<size_t>(n));
    ASSERT_TRUE(strokeApi->getPoints(engine, stroke, 0, n, points.data()));
    all.insert(all.end(), points.begin(), points.end());
    qeReleaseObject(engine, stroke);
  }
  // Centred on (2, 4) and divided by the height 8 (no turning point, one distance > 0.08^2: the scale is 8... or
  // the quantile of the collected distances): the centroid is now the origin.
  auto* inkRecord = static_cast<ink::Ink*>(inkObject);
  EXPECT_EQ(ink::inkMethods(inkRecord)->checkConsistency(context, inkRecord), 1) << message();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NEAR(all[0].x + all[1].x + all[2].x, 0, 1e-5);
  EXPECT_NEAR(all[0].y + all[1].y + all[2].y, 0, 1e-5);
  EXPECT_LT(all[0].x, 0);

  // checkXYInk: X then Y passes, an empty ink passes, Y then X fails (and processInk with it).
  EXPECT_EQ(api->checkXYInk(context, inkObject), 1);
  _qeReference* empty = qeCreateObject(engine, QE_Ink);
  made.push_back(empty);
  EXPECT_EQ(api->checkXYInk(context, qeServices(context)->references->resolveReference(context, empty)), 1);
  _qeReference* yxBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  made.push_back(yxBuilder);
  for (const char* channel : {"Y", "X"}) {
    const _qeString name{channel, 1};
    ASSERT_TRUE(formats->addChannel(engine, yxBuilder, nullptr, &name)) << message();
  }
  _qeReference* yx = formats->createStrokeFormat(engine, yxBuilder);
  ASSERT_NE(yx, nullptr) << message();
  made.push_back(yx);
  const QeInkStrokeBuilderParameters block{yx};
  _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &block, sizeof block);
  ASSERT_NE(builder, nullptr) << message();
  made.push_back(builder);
  builders->addSampleXY(engine, builder, 1, 2);
  _qeReference* stroke = builders->createStroke(engine, builder);
  ASSERT_NE(stroke, nullptr) << message();
  made.push_back(stroke);
  _qeReference* yxInk = qeCreateObject(engine, QE_Ink);
  made.push_back(yxInk);
  ASSERT_TRUE(inks->addStroke(engine, yxInk, stroke)) << message();
  void* yxObject = qeServices(context)->references->resolveReference(context, yxInk);
  EXPECT_EQ(api->checkXYInk(context, yxObject), 0);
  EXPECT_EQ(methods(p)->processInk(context, p, yxObject, &mapping, &tensor), 0);
}

}  // namespace

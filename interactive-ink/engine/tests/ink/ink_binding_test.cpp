// The ink bindings over the real engine core and the built ink module.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ink_tables.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/fitter.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/glyph.h"
#include "velinor/ink/ink.h"
#include "velinor/ink/stroke.h"
#include "velinor/json/json.h"

namespace {

using namespace velinor::ink;
using velinor::engine::EngineError;
using velinor::engine::EngineObject;
using velinor::engine::Expected;
using velinor::engine::UserObject;

constexpr float kPi = 3.14159265358979f;
constexpr const char* kFallback = "Failure is not an option, yet here we are.";

template <typename T>
std::string failure(const Expected<T>& result) {
  return result.valid ? std::string("(valid)") : result.engineError.message;
}

Point map(const Transform& t, Point p) { return {t.a * p.x + t.b * p.y + t.c, t.d * p.x + t.e * p.y + t.f}; }

void expectTransform(const Transform& t, std::initializer_list<float> expected) {
  const float* values = &t.a;
  int i = 0;
  for (float v : expected) EXPECT_NEAR(values[i++], v, 1e-6f) << "field " << i - 1;
}

class InkBindings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(context->raw_engine(), nullptr); }

  static InkStrokeFormat documentFormat() {
    InkStrokeFormatBuilder builder;
    builder.addChannel_("X").get();
    builder.setChannelUnit_("X", "mm").get();
    builder.addChannel_("Y").get();
    builder.setChannelUnit_("Y", "mm").get();
    builder.addChannel_("F").get();
    builder.addChannel_("T").get();
    builder.setChannelUnit_("T", "ms").get();
    return builder.createStrokeFormat_().get();
  }
  static InkStroke stroke(const InkStrokeFormat& format, std::initializer_list<Point> points, long long t0 = 1000) {
    InkStrokeBuilder builder(format);
    long long t = t0;
    for (Point p : points) builder.addSample("FFFJ", double(p.x), double(p.y), 0.5, t++);
    return builder.createStroke_().get();
  }

  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

// ---- Geometry

TEST_F(InkBindings, TransformOperations) {
  Transform t{9, 9, 9, 9, 9, 9};
  ASSERT_TRUE(IGeometry::setIdentity_(&t).valid);
  expectTransform(t, {1, 0, 0, 0, 1, 0});
  ASSERT_TRUE(IGeometry::translate_(&t, 3, 4).valid);
  expectTransform(t, {1, 0, 3, 0, 1, 4});
  ASSERT_TRUE(IGeometry::scale_(&t, 2, 5).valid);
  expectTransform(t, {2, 0, 3, 0, 5, 4});

  struct Case {
    const char* name;
    std::function<Expected<void>(Transform*)> operation;
    Point from, to;
  };
  const std::vector<Case> cases = {
      {"rotate about the origin", [](Transform* r) { return IGeometry::rotate_(r, kPi / 2, 0, 0); }, {1, 0}, {0, 1}},
      {"rotate about (1, 1)", [](Transform* r) { return IGeometry::rotate_(r, kPi, 1, 1); }, {0, 0}, {2, 2}},
      {"rotate keeps its centre", [](Transform* r) { return IGeometry::rotate_(r, kPi, 1, 1); }, {1, 1}, {1, 1}},
      {"shear along x", [](Transform* r) { return IGeometry::shearX_(r, kPi / 4, 2); }, {0, 3}, {1, 3}},
      {"shear along x keeps y0", [](Transform* r) { return IGeometry::shearX_(r, kPi / 4, 2); }, {7, 2}, {7, 2}},
      {"shear along y", [](Transform* r) { return IGeometry::shearY_(r, kPi / 4, 2); }, {3, 0}, {3, 1}},
      {"move then scale, scale first",
       [](Transform* r) {
         const Transform s{2, 0, 0, 0, 2, 0};
         *r = {1, 0, 1, 0, 1, 0};
         return IGeometry::multiply_(r, &s);
       },
       {1, 1},
       {3, 2}},
  };
  for (const Case& c : cases) {
    Transform r{1, 0, 0, 0, 1, 0};
    ASSERT_TRUE(c.operation(&r).valid) << c.name;
    const Point p = map(r, c.from);
    EXPECT_NEAR(p.x, c.to.x, 1e-5f) << c.name;
    EXPECT_NEAR(p.y, c.to.y, 1e-5f) << c.name;
  }

  Transform m{1, 0, 1, 0, 1, 0};
  const Transform s{2, 0, 0, 0, 2, 0};
  ASSERT_TRUE(IGeometry::multiply_(&m, &s).valid);
  expectTransform(m, {2, 0, 1, 0, 2, 0});
  ASSERT_TRUE(IGeometry::invert_(&m).valid);
  expectTransform(m, {0.5f, 0, -0.5f, 0, 0.5f, 0});
}

TEST_F(InkBindings, InvalidTransformsFailAndStayUnchanged) {
  const float nan = std::nanf("");
  for (const Transform bad : {Transform{1, 2, 0, 2, 4, 0}, Transform{nan, 0, 0, 0, 1, 0}}) {
    Transform t = bad;
    TransformDecomposition d{};
    const std::vector<std::pair<const char*, Expected<void>>> results = {
        {"translate_", IGeometry::translate_(&t, 1, 1)},
        {"invert_", IGeometry::invert_(&t)},
        {"decompose_", IGeometryPriv::decompose_(&t, &d)},
    };
    for (const auto& [name, result] : results) {
      EXPECT_EQ(result.engineError.code, QE_INVALID_ARGUMENT) << name;
      EXPECT_EQ(failure(result).rfind(std::string("INVALID_ARGUMENT: ") + name + ": ", 0), 0u) << failure(result);
    }
    EXPECT_EQ(failure(results[2].second),
              "INVALID_ARGUMENT: decompose_: transform contains invalid values or is not invertible");
    EXPECT_EQ(0, memcmp(&t, &bad, sizeof t));
    const Expected<bool> invertible = IGeometryPriv::isInvertible_(&t);
    ASSERT_TRUE(invertible.valid);
    EXPECT_FALSE(invertible.value);
  }
  const Expected<bool> none = IGeometryPriv::isInvertible_(nullptr);
  EXPECT_EQ(none.engineError.code, QE_INVALID_USER_BUFFER);
  EXPECT_EQ(failure(none).rfind("INVALID_USER_BUFFER: isInvertible_: ", 0), 0u);
}

TEST_F(InkBindings, Decomposition) {
  struct Case {
    Transform transform;
    uint32_t flags;
    double tx, ty, rotation, sx, sy;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, 1, 0}, 0, 0, 0, 0, 1, 1},
      {{2, 0, 5, 0, 3, -1}, 5, 5, -1, 0, 2, 3},
      {{0, -1, 0, 1, 0, 0}, 2, 0, 0, M_PI / 2, 1, 1},
      {{-1, 0, 0, 0, 1, 0}, 6, 0, 0, M_PI, 1, -1},
  };
  for (const Case& c : cases) {
    TransformDecomposition d{};
    ASSERT_TRUE(IGeometryPriv::decompose_(&c.transform, &d).valid);
    EXPECT_EQ(d.flags, c.flags);
    EXPECT_NEAR(d.tx, c.tx, 1e-6);
    EXPECT_NEAR(d.ty, c.ty, 1e-6);
    EXPECT_NEAR(d.rotate, c.rotation, 1e-6);
    EXPECT_NEAR(d.sx, c.sx, 1e-6);
    EXPECT_NEAR(d.sy, c.sy, 1e-6);
    EXPECT_EQ(d.skewX, 0.0);
  }
}

TEST_F(InkBindings, MeasurementsDivide) {
  Measurement six{}, two{};
  ASSERT_TRUE(IMeasurement::parse_(&six, "6 mm").valid);
  ASSERT_TRUE(IMeasurement::parse_(&two, "2 mm").valid);
  ASSERT_TRUE(IMeasurement::isCompatible_(&six, &two).get());
  ASSERT_TRUE(IMeasurement::divide_(&six, &two).valid);
  EXPECT_DOUBLE_EQ(six.value, 3.0);
  for (int32_t exponent : six.exponents) EXPECT_EQ(exponent, 0);
}

TEST(InkPrinters, TransformDecompositionFlag) {
  const std::pair<uint32_t, const char*> cases[] = {
      {1, "TransformDecompositionFlag::TRANSLATE"}, {2, "TransformDecompositionFlag::ROTATE"},
      {4, "TransformDecompositionFlag::SCALE"},     {8, "TransformDecompositionFlag::SKEWX"},
      {16, "TransformDecompositionFlag::SKEWY"},    {3, kFallback},
      {0, kFallback},                               {32, kFallback},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(to_string(static_cast<TransformDecompositionFlag>(value)), text);
}

// ---- Formats

TEST_F(InkBindings, FormatBuilderAndDocumentFormat) {
  InkStrokeFormatBuilder builder;
  EXPECT_EQ(builder.getChannelCount_().get(), 0);
  const Expected<int> absent = builder.lookupChannel_("X");
  ASSERT_TRUE(absent.valid);
  EXPECT_EQ(absent.value, -1);

  const InkStrokeFormat format = documentFormat();
  EXPECT_EQ(format.getChannelCount_().get(), 4);
  EXPECT_EQ(format.getChannelNameAt_(2).get(), "F");
  EXPECT_EQ(format.getChannelUnitAt_(0).get(), "mm");
  EXPECT_EQ(format.getChannelUnitAt_(3).get(), "ms");
  // The module answers a unit that was never set as a state error, not as an empty text.
  EXPECT_EQ(format.getChannelUnitAt_(2).engineError.code, QE_INVALID_STATE);
  EXPECT_EQ(format.lookupChannel_("T").get(), 3);
  const Expected<std::string> past = format.getChannelNameAt_(4);
  EXPECT_EQ(past.engineError.code, QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(failure(past).rfind("INDEX_OUT_OF_BOUNDS: getChannelNameAt_: ", 0), 0u) << failure(past);
}

TEST_F(InkBindings, ChannelNamesOfAnyLengthComeBackWhole) {
  const std::pair<std::string, int> cases[] = {{std::string(32, 'n'), 1}, {std::string(33, 'n'), 2}};
  for (const auto& [name, calls] : cases) {
    InkStrokeFormatBuilder builder;
    builder.addChannel_("X").get();
    builder.addChannel_("Y").get();
    builder.addChannel_(name).get();
    const InkStrokeFormat format = builder.createStrokeFormat_().get();
    const int before = ink_tables::counts().getChannelNameAt.load();
    EXPECT_EQ(format.getChannelNameAt_(2).get(), name);
    EXPECT_EQ(ink_tables::counts().getChannelNameAt.load() - before, calls) << name.size() << " bytes";
  }
}

TEST_F(InkBindings, SampleRateFailsOnlyWhenNegative) {
  const InkStrokeFormat format = documentFormat();
  ink_tables::scriptSampleRate(true, -1.0f);
  const Expected<float> negative = format.getSampleRate_();
  ink_tables::scriptSampleRate(true, 0.0f);
  const Expected<float> zero = format.getSampleRate_();
  ink_tables::scriptSampleRate(false, 0.0f);
  EXPECT_EQ(failure(negative), "RUNTIME_ERROR: getSampleRate_: ");
  ASSERT_TRUE(zero.valid);
  EXPECT_EQ(zero.value, 0.0f);
}

TEST_F(InkBindings, NullTableEntryIsNeverCalled) {
  const InkStrokeFormat format = documentFormat();
  ASSERT_TRUE(format.getChannelCount_().valid);
  ink_tables::dropChannelCount(true);
  const Expected<int> count = format.getChannelCount_();
  ink_tables::dropChannelCount(false);
  EXPECT_EQ(failure(count), "INVALID_OPERATION: getChannelCount_");
  EXPECT_EQ(format.getChannelCount_().get(), 4);
}

// While the module leaves an entry null the method fails without a call; the module may fill it later.
TEST_F(InkBindings, EntriesTheModuleLeavesNullAreNeverCalled) {
  const Ink ink;
  const EngineObject other = velinor::engine::acquire<EngineObject>(Ink().reference());
  const Expected<void> paste = ink.paste_(other);
  if (!paste.valid) {
    EXPECT_EQ(failure(paste), "INVALID_OPERATION: paste_");
  }
  const Expected<EngineObject> compact = ZOrePriv(ink).compact_();
  if (!compact.valid) {
    EXPECT_EQ(failure(compact), "INVALID_OPERATION: compact_");
  }
}

// ---- Strokes

TEST_F(InkBindings, BuilderReadsAndEmptyBuilder) {
  InkStrokeBuilder builder(documentFormat());
  for (const auto& flag : {builder.isFirstPointIncluded_(), builder.isLastPointIncluded_(),
                           builder.isFirstPointPenDown_(), builder.isLastPointPenUp_()})
    EXPECT_TRUE(flag.get());
  EXPECT_EQ(builder.getSampleCount_().get(), 0);
  Point p{};
  EXPECT_EQ(builder.getPoints_(0, 0, &p).engineError.code, QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(builder.createStroke_().engineError.code, QE_INVALID_STATE);
  const Extent empty = ZOreStrokeBuilderPriv(builder).getDifferentialExtent_().get();
  EXPECT_EQ(empty.xMin, FLT_MAX);
  EXPECT_EQ(empty.yMin, FLT_MAX);
  EXPECT_EQ(empty.xMax, -FLT_MAX);
  EXPECT_EQ(empty.yMax, -FLT_MAX);

  builder.addSample("FFFJ", 1.0, 2.0, 0.5, 10LL);
  builder.addSample("FFFJ", 3.0, 4.0, 0.5, 11LL);
  EXPECT_FALSE(builder.isPointArrayCompatible_().get());
  EXPECT_EQ(builder.getPointArray_().engineError.code, QE_INVALID_STATE);
  Point points[2]{};
  ASSERT_TRUE(builder.getPoints_(0, 2, points).valid);
  EXPECT_EQ(points[1].x, 3.0f);
  EXPECT_EQ(points[1].y, 4.0f);
}

TEST_F(InkBindings, DifferentialExtentCoversNewSamplesAndFourBefore) {
  InkStrokeBuilder builder(documentFormat());
  const ZOreStrokeBuilderPriv priv(builder);
  for (int i = 0; i < 10; ++i) builder.addSample("FFFJ", double(i), double(100 + i), 0.5, 10LL * i);
  ASSERT_TRUE(builder.createStroke_().valid);
  for (int i = 10; i < 12; ++i) ASSERT_TRUE(priv.addSampleXYFT_(float(i), float(100 + i), 0.5f, 10LL * i).valid);
  const Extent extent = priv.getDifferentialExtent_().get();
  EXPECT_EQ(extent.xMin, 6.0f);
  EXPECT_EQ(extent.yMin, 106.0f);
  EXPECT_EQ(extent.xMax, 11.0f);
  EXPECT_EQ(extent.yMax, 111.0f);
}

TEST_F(InkBindings, BuilderHoldsAtMost32767Samples) {
  InkStrokeBuilder builder(documentFormat());
  const ZOreStrokeBuilderPriv priv(builder);
  for (int i = 0; i < 32767; ++i) ASSERT_TRUE(priv.addSampleXY_(float(i % 100), 1.0f).valid) << i;
  const Expected<void> refused = priv.addSampleXY_(1.0f, 1.0f);
  EXPECT_EQ(refused.engineError.code, QE_LIMIT_EXCEEDED);
  EXPECT_EQ(failure(refused).rfind("LIMIT_EXCEEDED: addSampleXY_: ", 0), 0u);
  EXPECT_EQ(builder.getSampleCount_().get(), 32767);
  EXPECT_EQ(builder.createStroke_().get().getSampleCount_().get(), 32767);
}

TEST_F(InkBindings, SamplesOfTheDocumentFormatReadBackPerChannel) {
  const InkStrokeFormat format = documentFormat();
  InkStrokeBuilder builder(format);
  builder.addSample("FFFJ", 1.5, 2.5, 0.25, 1234567890123LL);
  builder.addSample("FFFJ", 3.5, 4.5, 0.75, 1234567890124LL);
  const InkStroke made = builder.createStroke_().get();
  ASSERT_EQ(made.getSampleCount_().get(), 2);
  const float expected[3][2] = {{1.5f, 3.5f}, {2.5f, 4.5f}, {0.25f, 0.75f}};
  for (int channel = 0; channel < 3; ++channel) {
    float values[2]{};
    ASSERT_TRUE(made.getValuesAsFloat_(channel, 0, 2, values, 4).valid);
    EXPECT_EQ(values[0], expected[channel][0]);
    EXPECT_EQ(values[1], expected[channel][1]);
  }
  long long times[2]{};
  ASSERT_TRUE(made.getValuesAsInt64_(format.lookupChannel_("T").get(), 0, 2, times, 8).valid);
  EXPECT_EQ(times[0], 1234567890123LL);
  EXPECT_EQ(times[1], 1234567890124LL);
  float nothing = -7;
  ASSERT_TRUE(made.getValuesAsFloat_(0, 1, 0, &nothing, 4).valid);
  EXPECT_EQ(nothing, -7);
  Point last{};
  ASSERT_TRUE(made.getPoints_(1, 1, &last).valid);
  EXPECT_EQ(last.x, 3.5f);
  EXPECT_FALSE(made.getPoints_(1, 2, &last).valid);
  EXPECT_EQ(ZOreStrokePriv(made).copy_().get().getSampleCount_().get(), 2);
  const Transform identity = ZOreStrokePriv(made).getTransform_().get();
  expectTransform(identity, {1, 0, 0, 0, 1, 0});
}

TEST_F(InkBindings, FailingAddSampleNamesAddSampleV) {
  InkStrokeBuilder builder(documentFormat());
  try {
    builder.addSample("FFFFF", 1.0, 2.0, 3.0, 4.0, 5.0);
    ADD_FAILURE() << "no exception";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, QE_INVALID_ARGUMENT);
    EXPECT_EQ(std::string(error.what()).rfind("INVALID_ARGUMENT: addSampleV_: ", 0), 0u) << error.what();
  }
  EXPECT_EQ(builder.getSampleCount_().get(), 0);
}

TEST_F(InkBindings, BuilderCopiesShareSamples) {
  InkStrokeBuilder first(documentFormat());
  const InkStrokeBuilder second = first;
  second.addSample("FF", 1.0, 1.0);
  EXPECT_EQ(first.getSampleCount_().get(), 1);
  ASSERT_TRUE(first.clear_().valid);
  EXPECT_EQ(second.getSampleCount_().get(), 0);
}

TEST_F(InkBindings, BuilderConstructorsRefuseWhatIsNoFormat) {
  const Ink ink;
  try {
    InkStrokeBuilder builder{InkStrokeFormat(ink)};
    ADD_FAILURE() << "no exception";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, QE_INVALID_OBJECT);
    EXPECT_EQ(std::string(error.what()).rfind("INVALID_OBJECT: InkStrokeBuilder: ", 0), 0u) << error.what();
  }
  // A format is read from its JSON ink text: other text is refused with the reader's message.
  try {
    InkStrokeBuilder builder{std::string("X Y F T")};
    ADD_FAILURE() << "no exception";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, QE_INVALID_ARGUMENT) << error.what();
    EXPECT_EQ(std::string(error.what()).rfind("INVALID_ARGUMENT: InkStrokeBuilder: not valid JSON", 0), 0u)
        << error.what();
  }
  InkStrokeBuilder built{std::string(
      R"({"channels": [{"name": "X", "type": "float32"}, {"name": "Y", "type": "float32"}]})")};
  built.addSample("FF", 1.0, 2.0);
  built.addSample("FF", 3.0, 4.0);
  EXPECT_TRUE(built.createStroke_().valid);
}

// ---- Ink

struct HeardStrokes {
  std::vector<int> added;
};

TEST_F(InkBindings, InkStrokesTagsAndListener) {
  const InkStrokeFormat format = documentFormat();
  const Ink ink;
  ASSERT_TRUE(ZOrePriv(ink).registerInkStrokeFormat_(format).valid);

  HeardStrokes heard;
  static const QeZOreChangeListenerClient table = [] {
    QeZOreChangeListenerClient t{};
    t.onPostAddStroke = [](void* user, _qeReference*, _qeReference*, bool success, uint32_t, uint32_t item) {
      if (success) static_cast<HeardStrokes*>(user)->added.push_back(static_cast<int>(item));
    };
    return t;
  }();
  const UserObject listener(&heard, nullptr);
  ASSERT_TRUE(listener.registerInterface_(QE_ZOreChangeListener, &table).valid);
  ASSERT_TRUE(ink.addListener_(listener).valid);

  ASSERT_TRUE(ink.addStroke_(stroke(format, {{0, 0}, {1, 1}})).valid);
  ASSERT_TRUE(ink.addStroke_(stroke(format, {{5, 5}, {6, 6}})).valid);
  EXPECT_EQ(heard.added, (std::vector<int>{0, 1}));
  ASSERT_TRUE(ink.removeListener_(listener).valid);
  EXPECT_EQ(ink.getStrokeCount_().get(), 2);
  EXPECT_EQ(ink.getStrokeAt_(1).get().getSampleCount_().get(), 2);
  EXPECT_FALSE(ink.getStrokeAt_(2).valid);
  ink_tables::scriptNullStrokes(true);
  const Expected<InkStroke> noStroke = ink.getStrokeAt_(0);
  ink_tables::scriptNullStrokes(false);
  ASSERT_TRUE(noStroke.valid);
  EXPECT_TRUE(noStroke.value.isNull());

  // Tags over the whole ink, by name and by id.
  const InkIntervals none;
  const int64_t text = ink.addTag_("text", none, EngineObject()).get();
  const int64_t other = ZOrePriv(ink).addTagWithCategory_("other", none, EngineObject(), InkTagCategory::STYLE).get();
  ink.addTag_("text", none, EngineObject()).get();
  struct Query {
    InkTagQuery query;
    int count;
  };
  Query queries[] = {{{-1, "", {}, InkIntervalsMatchMode::INCLUDE}, 3},
                     {{-1, "text", {}, InkIntervalsMatchMode::INCLUDE}, 2},
                     {{-1, "missing", {}, InkIntervalsMatchMode::INCLUDE}, 0},
                     {{other, "", {}, InkIntervalsMatchMode::INCLUDE}, 1}};
  for (const Query& q : queries) {
    EXPECT_EQ(ink.tagLookupCount_(&q.query).get(), q.count) << q.query.name;
    int seen = 0;
    for (InkTagIterator it = ink.tagLookup(&q.query); !it.isAtEnd_().get(); it.next_().get()) ++seen;
    EXPECT_EQ(seen, q.count) << q.query.name;
  }
  const InkTagQuery byId{other, "", {}, InkIntervalsMatchMode::INCLUDE};
  const InkTagIterator found = ink.tagLookup(&byId);
  EXPECT_EQ(found.getId_().get(), other);
  EXPECT_EQ(found.getName_().get(), "other");
  EXPECT_EQ(ZOreTagIteratorPriv(found).getCategory_().get(), InkTagCategory::STYLE);
  EXPECT_EQ(ZOrePriv(ink).getTagName_(text).get(), "text");
  EXPECT_EQ(ZOrePriv(ink).getTagCategory_(other).get(), InkTagCategory::STYLE);
  ASSERT_TRUE(ZOrePriv(ink).deleteTag_(other).valid);
  EXPECT_EQ(ink.tagLookupCount_(&byId).get(), 0);

  // Stroke ids round trip through the ink.
  const InkStroke second = ink.getStrokeAt_(1).get();
  const InkStrokeId id = ink.getStrokeId_(second).get();
  EXPECT_EQ(ink.getStrokeFromId_(&id).get().getSampleCount_().get(), 2);
  const std::optional<InkStrokeId> parsed = parseInkStrokeId(to_string(id));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(0, memcmp(parsed->bytes, id.bytes, 10));
}

TEST_F(InkBindings, RawStrokesAnswerLikeTheInk) {
  const InkStrokeFormat format = documentFormat();
  const Ink ink;
  ASSERT_TRUE(ZOrePriv(ink).registerInkStrokeFormat_(format).valid);
  ink.addStroke_(stroke(format, {{0, 0}, {1, 1}, {2, 2}})).get();
  const InkIntervals raw = ink.getRawStrokes_<InkIntervals>().get();
  EXPECT_EQ(raw.getStrokeCount_().get(), 1);
  EXPECT_EQ(raw.getStrokeAt_(0).get().getSampleCount_().get(), 3);
  EXPECT_EQ(ink.getRawStrokes<EngineObject>().isNull(), false);

  // An object that is no ink: the engine refuses, the message names the instance.
  const Ink notInk(stroke(format, {{0, 0}}));
  const Expected<Ink> refused = notInk.getRawStrokes_<Ink>();
  EXPECT_FALSE(refused.valid);
  EXPECT_TRUE(refused.value.isNull());
  const std::string prefix = EngineError(refused.engineError.code).message + ": getRawStrokes_<velinor::ink::Ink>: ";
  EXPECT_EQ(refused.engineError.message.rfind(prefix, 0), 0u) << refused.engineError.message;
}

TEST_F(InkBindings, Metadata) {
  const Ink ink;
  const ZOrePriv priv(ink);
  const velinor::json::Json metadata = velinor::json::Json::createObject_().get();
  ASSERT_TRUE(metadata.putObjectEntry_("title", velinor::json::Json::createString("page")).valid);
  ASSERT_TRUE(priv.setMetadata_(metadata).valid);
  const velinor::json::Json read = priv.getMetadata_().get();
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.getObjectEntryValue_("title").get().getStringValue_().get(), "page");
}

TEST(InkStrokeIdText, WritesTenBytesAndReadsExactlyTwentyHexDigits) {
  InkStrokeId counting{};
  for (int i = 0; i < 10; ++i) counting.bytes[i] = static_cast<uint8_t>(i);
  counting.bytes[10] = 0xEE;  // the caller's bytes are not part of the text
  EXPECT_EQ(to_string(counting), "00010203040506070809");
  InkStrokeId ab{};
  for (int i = 0; i < 10; ++i) ab.bytes[i] = 0xAB;
  EXPECT_EQ(to_string(ab), "abababababababababab");

  const std::optional<InkStrokeId> upper = parseInkStrokeId("ABABABABABABABABABAB");
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(0, memcmp(upper->bytes, ab.bytes, 10));
  for (const char* bad : {"", "0001020304050607080", "000102030405060708090", "0001020304050607080g", "+1"})
    EXPECT_FALSE(parseInkStrokeId(bad).has_value()) << bad;
}

TEST(InkPrinters, InkEnumerations) {
  const std::pair<int32_t, const char*> categories[] = {
      {-1, "InkTagCategory::ANY"},       {0, "InkTagCategory::EXTERNAL"}, {12, "InkTagCategory::STYLE"},
      {105, "InkTagCategory::DRAWING"}, {2, kFallback},                   {15, kFallback},
      {99, kFallback}};
  for (const auto& [value, text] : categories) EXPECT_EQ(to_string(static_cast<InkTagCategory>(value)), text);
  const std::pair<int32_t, const char*> actions[] = {
      {0, "TagAction::ADDED"}, {1, "TagAction::UPDATED"}, {2, "TagAction::DELETED"}, {3, kFallback}};
  for (const auto& [value, text] : actions) EXPECT_EQ(to_string(static_cast<TagAction>(value)), text);
  const std::pair<int32_t, const char*> flags[] = {
      {1, "ChangeFlag::DATA_CHANGED"}, {2, "ChangeFlag::TRANSFORM_APPLIED"}, {0, kFallback}, {3, kFallback}};
  for (const auto& [value, text] : flags) EXPECT_EQ(to_string(static_cast<ChangeFlag>(value)), text);
  const std::pair<int32_t, const char*> modes[] = {{0, "InkIntervalsMatchMode::INCLUDE"},
                                                   {1, "InkIntervalsMatchMode::EXACT"},
                                                   {2, "InkIntervalsMatchMode::INTERSECT"},
                                                   {3, "InkIntervalsMatchMode::INCLUDED_BY"},
                                                   {4, kFallback}};
  for (const auto& [value, text] : modes) EXPECT_EQ(to_string(static_cast<InkIntervalsMatchMode>(value)), text);
}

// ---- Intervals

TEST_F(InkBindings, EmptyIntervalsAndRefusedArguments) {
  const InkStrokeFormat format = documentFormat();
  const Ink ink;
  ASSERT_TRUE(ZOrePriv(ink).registerInkStrokeFormat_(format).valid);
  ink.addStroke_(stroke(format, {{0, 0}, {4, 0}})).get();
  const int64_t tag = ink.addTag_("empty", InkIntervals(), EngineObject()).get();
  const velinor::ink::InkSegment empty = ZOrePriv(ink).getTagSegment_(tag).get();
  EXPECT_EQ(empty.getIntervalCount_().get(), 0);
  for (int index : {-1, 0}) EXPECT_EQ(empty.getIntervalAt_(index).engineError.code, QE_INDEX_OUT_OF_BOUNDS) << index;
  const Expected<bool> nullFlag = empty.intersects_(empty, nullptr);
  EXPECT_EQ(nullFlag.engineError.code, QE_INVALID_USER_BUFFER);
  bool flag = true;
  ASSERT_TRUE(empty.intersects_(empty, &flag).valid);
  EXPECT_FALSE(flag);

  const InkStroke first = ink.getStrokeAt_(0).get();
  const InkInterval whole = ink.getStrokeInterval_(first).get();
  EXPECT_EQ(whole.firstStroke, 0);
  EXPECT_EQ(whole.lastStroke, 0);
}

}  // namespace

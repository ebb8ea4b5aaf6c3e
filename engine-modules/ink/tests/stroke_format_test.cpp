// Stroke formats and their builder, channels and the sample block conversions.
#include <cmath>
#include <limits>
#include <vector>

#include "ink_engine.h"
#include "ink_object.h"

namespace inktest {
namespace {

using ink::ChannelLayout;
using ink::SampleBlockOps;
using ink::StrokeFormat;

class StrokeFormatTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    formats = api<QeZOreStrokeFormatApi>(QE_ZOreStrokeFormat);
    builders = api<QeZOreStrokeFormatBuilderApi>(QE_ZOreStrokeFormatBuilder);
    ASSERT_TRUE(formats && builders);
  }
  const StrokeFormat* formatOf(_qeReference* reference) const { return object<StrokeFormat>(reference); }
  const SampleBlockOps* blockOps() const {
    return static_cast<const SampleBlockOps*>(
        static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotSampleBlock]);
  }
  const ink::ItemServices* itemServices() const {
    return static_cast<const ink::ItemServices*>(
        static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotItems]);
  }
  const QeZOreStrokeFormatApi* formats = nullptr;
  const QeZOreStrokeFormatBuilderApi* builders = nullptr;
};

void expectLayout(const ChannelLayout& l, uint32_t offset, uint32_t planeOffset, uint32_t stride) {
  EXPECT_EQ(l.offset, offset);
  EXPECT_EQ(l.planeOffset, planeOffset);
  EXPECT_EQ(l.stride, stride);
}

TEST_F(StrokeFormatTest, LayoutPairsXAndYAndOrdersThePlanes) {
  _qeReference* xytf = makeFormat({"X", "Y", "T", "F"});
  ASSERT_NE(xytf, nullptr) << message();
  const ink::SampleLayout* l = formatOf(xytf)->layout;
  expectLayout(l->channels[0], 0, 0, 8);
  expectLayout(l->channels[1], 4, 0, 8);
  expectLayout(l->channels[2], 0, 8, 4);
  expectLayout(l->channels[3], 0, 12, 4);

  _qeReference* txy = makeFormat({"T", "X", "Y"});
  ASSERT_NE(txy, nullptr) << message();
  l = formatOf(txy)->layout;
  expectLayout(l->channels[0], 0, 0, 4);
  expectLayout(l->channels[1], 0, 4, 4);
  expectLayout(l->channels[2], 0, 8, 4);
  release(xytf);
  release(txy);
}

TEST_F(StrokeFormatTest, SamplePeriodAndRate) {
  struct Case {
    float rate;
    int32_t period;
    float reported;
  } const cases[] = {{1000, 1000, 1000.0f}, {120, 8333, 1000000.0f / 8333}, {0, 0, 0}};
  for (const Case& c : cases) {
    _qeReference* format = makeFormat({"X", "Y"}, {}, c.rate);
    ASSERT_NE(format, nullptr);
    if (c.rate > 0) {
      EXPECT_EQ(formatOf(format)->samplePeriod, c.period) << c.rate;
      EXPECT_EQ(formats->getSampleRate(engine, format), c.reported);
      EXPECT_EQ(formats->isSampleRateUniform(engine, format), 1);
    } else {  // a builder's default rate of 1000 and no stated mode
      EXPECT_EQ(formatOf(format)->samplePeriod, 1000);
      EXPECT_EQ(formats->isSampleRateUniform(engine, format), 0);
    }
    release(format);
  }
}

TEST_F(StrokeFormatTest, TimeChannelRoundsToTheNearestUnitHalvesUp) {
  _qeReference* format = makeFormat({"X", "Y", "T"}, {{"T", "ms"}});
  ASSERT_NE(format, nullptr) << message();
  auto* f = const_cast<StrokeFormat*>(formatOf(format));
  EXPECT_EQ(f->timeFactor, 1000);
  EXPECT_EQ(f->timeChannel, 2);
  void* item = itemServices()->createItem(context, 0, f, 2, 0, nullptr);
  ASSERT_NE(item, nullptr);
  ink::SampleBlock* block = ink::itemMethods(item)->getSampleBlock(context, item);
  const auto* methods = ink::formatMethods(f);
  methods->setTimestampAt(context, f, block, 0, 0, 1499);
  methods->setTimestampAt(context, f, block, 1, 0, 1500);
  EXPECT_EQ(blockOps()->getValueAsInt32(context, block, 2, 0), 1);
  EXPECT_EQ(blockOps()->getValueAsInt32(context, block, 2, 1), 2);
  EXPECT_EQ(methods->getTimestampAt(context, f, block, 1, 5), 2005);
  qeServices(context)->types->discardObject(context, item);
  release(format);
}

TEST_F(StrokeFormatTest, TimeUnitFinerThanAMicrosecondNeverDividesByZero) {
  _qeReference* format = makeFormat({"X", "Y", "T"}, {{"T", "ns"}});
  ASSERT_NE(format, nullptr) << message();
  auto* f = const_cast<StrokeFormat*>(formatOf(format));
  EXPECT_EQ(f->timeFactor, 0);
  void* item = itemServices()->createItem(context, 0, f, 1, 0, nullptr);
  ASSERT_NE(item, nullptr);
  ink::SampleBlock* block = ink::itemMethods(item)->getSampleBlock(context, item);
  ink::formatMethods(f)->setTimestampAt(context, f, block, 0, 100, 107);
  EXPECT_EQ(blockOps()->getValueAsInt32(context, block, 2, 0), 7);
  EXPECT_EQ(ink::formatMethods(f)->toRelativeTime(context, f, 10, 30), 20);
  qeServices(context)->types->discardObject(context, item);
  release(format);
}

TEST_F(StrokeFormatTest, FormatWithoutTimeSpacesItsSamplesByThePeriod) {
  _qeReference* format = makeFormat({"X", "Y"}, {}, 100);
  ASSERT_NE(format, nullptr);
  auto* f = const_cast<StrokeFormat*>(formatOf(format));
  EXPECT_EQ(f->timeChannel, -1);
  EXPECT_EQ(f->timeFactor, 0);
  void* item = itemServices()->createItem(context, 0, f, 3, 0, nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ink::formatMethods(f)->getTimestampAt(context, f, ink::itemMethods(item)->getSampleBlock(context, item), 2,
                                                  50),
            50 + 2 * 10000);
  qeServices(context)->types->discardObject(context, item);
  release(format);
}

TEST_F(StrokeFormatTest, ConversionsOfSingleValuesAndRuns) {
  _qeReference* format = makeFormat({"X", "Y", "F", "A"});
  ASSERT_NE(format, nullptr);
  auto* f = const_cast<StrokeFormat*>(formatOf(format));
  void* item = itemServices()->createItem(context, 0, f, 3, 0, nullptr);
  ASSERT_NE(item, nullptr);
  ink::SampleBlock* block = ink::itemMethods(item)->getSampleBlock(context, item);
  const SampleBlockOps* ops = blockOps();
  ops->setValueFromFloat(context, block, 2, 0, -2.5f);
  ops->setValueFromFloat(context, block, 2, 1, 2.5f);
  EXPECT_EQ(ops->getValueAsInt32(context, block, 2, 0), -2);
  EXPECT_EQ(ops->getValueAsInt32(context, block, 2, 1), 2);
  int32_t run[2] = {};
  ops->getValuesAsInt32(context, block, 2, 0, 2, run, sizeof(int32_t), 0);
  EXPECT_EQ(run[0], -3);
  EXPECT_EQ(run[1], 3);

  // Saturating: a NaN stores 0 in an integer, values beyond the range stop at its limits.
  _qeReference* ints = makeFormat({"X", "Y", "T"});
  ASSERT_NE(ints, nullptr);
  auto* fi = const_cast<StrokeFormat*>(formatOf(ints));
  void* intItem = itemServices()->createItem(context, 0, fi, 3, 0, nullptr);
  ASSERT_NE(intItem, nullptr);
  ink::SampleBlock* intBlock = ink::itemMethods(intItem)->getSampleBlock(context, intItem);
  ops->setValueFromFloat(context, intBlock, 2, 0, 2.5f);
  ops->setValueFromDouble(context, intBlock, 2, 1, std::nan(""));
  ops->setValueFromDouble(context, intBlock, 2, 2, 1e30);
  EXPECT_EQ(ops->getValueAsInt32(context, intBlock, 2, 0), 3);
  EXPECT_EQ(ops->getValueAsInt32(context, intBlock, 2, 1), 0);
  EXPECT_EQ(ops->getValueAsInt32(context, intBlock, 2, 2), std::numeric_limits<int32_t>::max());
  int64_t wide[2] = {};
  ops->setValueFromInt32(context, intBlock, 2, 0, 1);
  ops->setValueFromInt32(context, intBlock, 2, 1, 2);
  ops->getValuesAsInt64(context, intBlock, 2, 0, 2, wide, sizeof(int64_t), 10);
  EXPECT_EQ(wide[0], 11);
  EXPECT_EQ(wide[1], 12);

  qeServices(context)->types->discardObject(context, intItem);
  qeServices(context)->types->discardObject(context, item);
  release(ints);
  release(format);
}

TEST_F(StrokeFormatTest, BuilderRefusesWhatAFormatCannotBe) {
  _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  ASSERT_NE(builder, nullptr);
  const _qeString x = text("X"), y = text("Y"), mm = text("mm"), seconds = text("s"), w = text("W");
  EXPECT_EQ(builders->createStrokeFormat(engine, builder), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  ASSERT_EQ(builders->addChannel(engine, builder, nullptr, &x), 1);
  EXPECT_EQ(builders->addChannel(engine, builder, nullptr, &x), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  ASSERT_EQ(builders->addChannel(engine, builder, nullptr, &y), 1);
  EXPECT_EQ(builders->setChannelUnit(engine, builder, nullptr, &x, &seconds), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(builders->setChannelMin(engine, builder, nullptr, &w, 1.0f), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  ASSERT_EQ(builders->setChannelUnit(engine, builder, nullptr, &x, &mm), 1);
  EXPECT_EQ(builders->createStrokeFormat(engine, builder), nullptr) << "a unit-less Y against X in mm";
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  ASSERT_EQ(builders->setChannelUnit(engine, builder, nullptr, &y, &mm), 1);
  _qeReference* format = builders->createStrokeFormat(engine, builder);
  ASSERT_NE(format, nullptr) << message();
  char room[8] = {};
  _qeString unit{room, sizeof room};
  ASSERT_EQ(formats->getChannelUnitAt(engine, format, 0, nullptr, &unit), 1) << message();
  EXPECT_EQ(std::string(unit.bytes, unit.byteCount), "mm");
  EXPECT_EQ(formats->getChannelUnitAt(engine, format, 2, nullptr, &unit), 0);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(formats->lookupChannel(engine, format, nullptr, &y), 1);
  EXPECT_EQ(formats->lookupChannel(engine, format, nullptr, &w), -1);
  float q = 0;
  EXPECT_EQ(formats->getChannelQuantizationAt(engine, format, 0, &q), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  release(format);
  release(builder);
}

TEST_F(StrokeFormatTest, EqualFormatsAreDistinctObjectsThatAnInkRegistersOnce) {
  _qeReference* a = makeFormat({"X", "Y", "T"});
  _qeReference* b = makeFormat({"X", "Y", "T"});
  _qeReference* c = makeFormat({"X", "Y", "F"});
  ASSERT_TRUE(a && b && c);
  const StrokeFormat *fa = formatOf(a), *fb = formatOf(b), *fc = formatOf(c);
  EXPECT_NE(fa, fb);
  EXPECT_EQ(ink::formatMethods(fa)->equals(context, fa, fb), 1);
  EXPECT_EQ(ink::formatMethods(fa)->equals(context, fa, fc), 0);

  const auto* inks = api<QeZOrePrivApi>(QE_ZOrePriv);
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  ASSERT_NE(ink, nullptr);
  _qeReference* first = inks->registerInkStrokeFormat(engine, ink, a);
  _qeReference* second = inks->registerInkStrokeFormat(engine, ink, b);
  _qeReference* again = inks->registerInkStrokeFormat(engine, ink, first);
  _qeReference* other = inks->registerInkStrokeFormat(engine, ink, c);
  ASSERT_TRUE(first && second && again && other) << message();
  EXPECT_EQ(object(first), object(second)) << "found by hash and equality";
  EXPECT_EQ(object(first), object(again));
  EXPECT_NE(object(first), object(other));
  for (_qeReference* r : {first, second, again, other, ink, a, b, c}) release(r);
}

TEST_F(StrokeFormatTest, RegistryHarmonisesUnitsOfTheSameDimension) {
  _qeReference* cm = makeFormat({"X", "Y"}, {{"X", "cm"}, {"Y", "cm"}});
  _qeReference* mm = makeFormat({"X", "Y"}, {{"X", "mm"}, {"Y", "mm"}});
  _qeReference* time = makeFormat({"X", "Y", "T"}, {{"X", "s"}});
  ASSERT_TRUE(cm && mm) << message();
  EXPECT_EQ(time, nullptr) << "X takes only lengths";
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  const auto* inks = api<QeZOrePrivApi>(QE_ZOrePriv);
  _qeReference* first = inks->registerInkStrokeFormat(engine, ink, cm);
  _qeReference* second = inks->registerInkStrokeFormat(engine, ink, mm);
  ASSERT_TRUE(first && second) << message();
  const StrokeFormat* harmonised = formatOf(second);
  EXPECT_STREQ(harmonised->channels[0]->unit, "cm");
  EXPECT_DOUBLE_EQ(harmonised->channels[0]->appliedFactor, 0.1);
  EXPECT_STREQ(formatOf(mm)->channels[0]->unit, "mm") << "the caller's format is never changed";
  for (_qeReference* r : {first, second, ink, cm, mm}) release(r);
}

TEST_F(StrokeFormatTest, RegistryGrowsAndKeepsFindingEveryFormat) {
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  const auto* inks = api<QeZOrePrivApi>(QE_ZOrePriv);
  const auto* registry = static_cast<const ink::FormatRegistry*>(object<ink::Ink>(ink)->formatRegistry);
  const auto* methods = ink::methodsOf<ink::FormatRegistryMethods>(registry);
  auto* r = const_cast<ink::FormatRegistry*>(registry);
  std::vector<_qeReference*> formatsMade;
  for (int k = 0; k < 13; ++k) {
    formatsMade.push_back(makeFormat({"X", "Y"}, {}, static_cast<float>(100 + k)));
    _qeReference* registered = inks->registerInkStrokeFormat(engine, ink, formatsMade.back());
    ASSERT_NE(registered, nullptr) << message();
    release(registered);
  }
  EXPECT_EQ(registry->bucketCount, 32u);
  EXPECT_EQ(registry->growThreshold, 24u);
  for (int k = 0; k < 13; ++k)
    EXPECT_EQ(methods->indexOfFormat(context, r, object<StrokeFormat>(formatsMade[k])), k);
  _qeReference* unknown = makeFormat({"X", "Y", "F"});
  EXPECT_EQ(methods->indexOfFormat(context, r, object<StrokeFormat>(unknown)), -1);
  EXPECT_EQ(methods->getChannelUnitByKind(context, r, QE_CHANNEL_F, nullptr), nullptr);
  EXPECT_EQ(methods->getChannelUnitByName(context, r, "F", nullptr), nullptr);
  EXPECT_EQ(qeServices(context)->memory->getErrorCode(context), QE_INVALID_ARGUMENT);
  release(unknown);
  for (_qeReference* f : formatsMade) release(f);
  release(ink);
}

TEST_F(StrokeFormatTest, ChannelsOfTheStandardTable) {
  _qeReference* format = makeFormat({"X", "Y", "T", "OTx", "Pressure"});
  ASSERT_NE(format, nullptr) << message();
  const StrokeFormat* f = formatOf(format);
  EXPECT_EQ(f->channels[2]->standardIndex, 4u);
  EXPECT_EQ(f->channels[2]->type, static_cast<uint32_t>(QE_VALUE_TYPE_INT32));
  EXPECT_STREQ(f->channels[2]->unit, "\xC2\xB5s");
  EXPECT_EQ(f->timeFactor, 1);
  EXPECT_STREQ(f->channels[3]->unit, "rad");
  EXPECT_EQ(f->channels[4]->standardIndex, 0u);
  EXPECT_EQ(f->channels[4]->type, static_cast<uint32_t>(QE_VALUE_TYPE_FLOAT32));
  release(format);
}

}  // namespace
}  // namespace inktest

// Ink items: primitive items, point primitives, strokes around them, and the ink's built-in properties.
#include <cmath>
#include <vector>

#include "ink_engine.h"
#include "ink_object.h"

namespace inktest {
namespace {

class ItemsTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    strokes = api<QeZOreStrokeApi>(QE_ZOreStroke);
    ASSERT_NE(strokes, nullptr);
  }
  const ink::ItemServices* services() const {
    return static_cast<const ink::ItemServices*>(
        static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotItems]);
  }
  struct PrimitiveTable {
    int32_t (*getData)(QeModuleContext*, const void*, void* out, int32_t size);
    uint32_t (*getFirstDecoration)(QeModuleContext*, const void*);
    int32_t (*getFirstTangentAngle)(QeModuleContext*, const void*, float* out);
    uint32_t (*getLastDecoration)(QeModuleContext*, const void*);
    int32_t (*getLastTangentAngle)(QeModuleContext*, const void*, float* out);
  };
  // A stroke of the given points on an X, Y, T format.
  _qeReference* stroke(std::initializer_list<QeInkPoint> points) {
    _qeReference* format = makeFormat({"X", "Y", "T"});
    _qeReference* builder = makeBuilder(format);
    const auto* builders = api<QeZOreStrokeBuilderApi>(QE_ZOreStrokeBuilder);
    int64_t t = 0;
    for (const QeInkPoint& p : points) builders->addSampleXYT(engine, builder, p.x, p.y, t++);
    _qeReference* result = builders->createStroke(engine, builder);
    release(builder);
    release(format);
    return result;
  }
  const QeZOreStrokeApi* strokes = nullptr;
};

TEST_F(ItemsTest, PointFromTheBindingsBlock) {
  const int64_t before = qeServices(context)->clock->currentTime(context);
  const QePointPrimitiveParameters block{3, 4, 0, nullptr, 0};
  _qeReference* point = qeCreateObjectEx(engine, QE_PointPrimitive, &block, sizeof block);
  ASSERT_NE(point, nullptr) << message();
  const int64_t after = qeServices(context)->clock->currentTime(context);
  EXPECT_EQ(qeGetType(engine, point), QE_PointPrimitive);
  EXPECT_EQ(strokes->getSampleCount(engine, point), 1);
  EXPECT_GE(strokes->getTimestamp(engine, point), before);
  EXPECT_LE(strokes->getTimestamp(engine, point), after);
  const auto* item = object<ink::PrimitiveItem>(point);
  EXPECT_EQ(item->format->channels[0]->unit, nullptr);
  EXPECT_EQ(item->format->channels[1]->unit, nullptr);

  const auto* table = static_cast<const PrimitiveTable*>(
      qeServices(context)->objects->queryInterface(context, item, QE_IPrimitive));
  ASSERT_NE(table, nullptr);
  float xy[2] = {};
  EXPECT_EQ(table->getData(context, item, xy, 16), 0);
  EXPECT_EQ(qeServices(context)->memory->getErrorCode(context), QE_INVALID_ARGUMENT);
  ASSERT_EQ(table->getData(context, item, xy, 8), 1);
  EXPECT_EQ(xy[0], 3);
  EXPECT_EQ(xy[1], 4);
  float angle = 1;
  EXPECT_EQ(table->getFirstDecoration(context, item), 0u);
  EXPECT_EQ(table->getLastDecoration(context, item), 0u);
  EXPECT_EQ(table->getFirstTangentAngle(context, item, &angle), 1);
  EXPECT_EQ(angle, 0.0f);
  QeInkItemRange range{0, 0xFFFFFFFFu, 0, 0, 1, 1};
  ink::itemMethods(item)->mapRangeToSource(context, item, &range);
  EXPECT_EQ(range.lastPoint, 0u);
  release(point);
}

TEST_F(ItemsTest, PointBlocksAndValues) {
  const float origin[2] = {0, 0};
  const QePointPrimitiveStoredParameters stored{77, origin, "mm"};
  _qeReference* point = qeCreateObjectEx(engine, QE_PointPrimitive, &stored, sizeof stored);
  ASSERT_NE(point, nullptr) << message();
  EXPECT_EQ(strokes->getTimestamp(engine, point), 77);
  EXPECT_STREQ(object<ink::PrimitiveItem>(point)->format->channels[1]->unit, "mm");
  _qeReference* copy = strokes->copy(engine, point);
  ASSERT_NE(copy, nullptr) << message();
  EXPECT_EQ(qeGetType(engine, copy), QE_PointPrimitive);
  release(copy);
  release(point);

  const QePointPrimitiveParameters infinite{INFINITY, 0, 0, nullptr, 0};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_PointPrimitive, &infinite, sizeof infinite), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  const char other[12] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_PointPrimitive, other, sizeof other), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
  const QePointPrimitiveParameters notAUnit{1, 1, 0, "s", 1};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_PointPrimitive, &notAUnit, sizeof notAUnit), nullptr)
      << "X and Y take lengths";
}

TEST_F(ItemsTest, TimeValuesComeOutAbsolute) {
  _qeReference* format = makeFormat({"X", "Y", "T"}, {{"T", "ms"}});
  auto* f = object<ink::StrokeFormat>(format);
  void* item = services()->createItem(context, 0, f, 2, 5000000, nullptr);
  ASSERT_NE(item, nullptr);
  const auto& s = ink::itemMethods(item)->stroke;
  int32_t* stored = const_cast<int32_t*>(s.getInt32Array(context, item, 2));
  ASSERT_NE(stored, nullptr);
  stored[0] = 0;
  stored[1] = 16;
  int32_t ints[2];
  float floats[2];
  s.getValuesAsInt32(context, item, 2, 0, 2, ints, sizeof(int32_t));
  s.getValuesAsFloat(context, item, 2, 0, 2, floats, sizeof(float));
  EXPECT_EQ(ints[0], 5000);
  EXPECT_EQ(ints[1], 5016);
  EXPECT_EQ(floats[1], 5016.0f);
  EXPECT_EQ(s.getInt32Array(context, item, 2)[1], 16) << "arrays give the stored values";
  EXPECT_EQ(services()->getItemType(context, item), QE_InkItem);
  qeServices(context)->types->discardObject(context, item);

  void* empty = services()->createItem(context, 0, f, 0, 0, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(ink::itemMethods(empty)->stroke.getSampleCount(context, empty), 0u);
  _qeExtent extent;
  float length = -1;
  services()->getItemExtent(context, empty, &extent);
  services()->getItemLength(context, empty, &length);
  EXPECT_EQ(extent.xMin, 3.4028235e38f);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(services()->createItem(context, 7, f, 1, 0, nullptr), nullptr) << "an unknown kind makes nothing";
  qeServices(context)->types->discardObject(context, empty);
  release(format);
}

TEST_F(ItemsTest, ExtentAndLengthReadLongItemsInChunks) {
  _qeReference* txy = makeFormat({"T", "X", "Y"});
  _qeReference* xyt = makeFormat({"X", "Y", "T"});
  void* chunked = services()->createItem(context, 0, object<ink::StrokeFormat>(txy), 45, 0, nullptr);
  void* direct = services()->createItem(context, 0, object<ink::StrokeFormat>(xyt), 45, 0, nullptr);
  ASSERT_TRUE(chunked && direct);
  const auto* ops = static_cast<const ink::SampleBlockOps*>(
      static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotSampleBlock]);
  for (uint32_t i = 0; i < 45; ++i) {
    const float x = static_cast<float>(i % 7), y = static_cast<float>(i) * 0.5f;
    ops->setValueFromFloat(context, ink::itemMethods(chunked)->getSampleBlock(context, chunked), 1, i, x);
    ops->setValueFromFloat(context, ink::itemMethods(chunked)->getSampleBlock(context, chunked), 2, i, y);
    ops->setValueFromFloat(context, ink::itemMethods(direct)->getSampleBlock(context, direct), 0, i, x);
    ops->setValueFromFloat(context, ink::itemMethods(direct)->getSampleBlock(context, direct), 1, i, y);
  }
  _qeExtent a, b;
  float la, lb;
  services()->getItemExtent(context, chunked, &a);
  services()->getItemExtent(context, direct, &b);
  services()->getItemLength(context, chunked, &la);
  services()->getItemLength(context, direct, &lb);
  EXPECT_EQ(a.xMax, 6);
  EXPECT_EQ(a.yMax, 22);
  EXPECT_EQ(std::vector<float>({a.xMin, a.yMin, a.xMax, a.yMax}), std::vector<float>({b.xMin, b.yMin, b.xMax, b.yMax}));
  EXPECT_EQ(la, lb);
  qeServices(context)->types->discardObject(context, chunked);
  qeServices(context)->types->discardObject(context, direct);
  release(txy);
  release(xyt);
}

// A stroke set over an array of items, lent or handed over.
struct ItemArray {
  std::vector<void*> items;
  bool handOver = false;
};
uint32_t arrayCount(QeModuleContext*, void* set) { return static_cast<uint32_t>(static_cast<ItemArray*>(set)->items.size()); }
void* arrayAt(QeModuleContext* context, void* set, uint32_t index, uint8_t* handedOver) {
  auto* array = static_cast<ItemArray*>(set);
  if (!array->handOver) return array->items[index];
  *handedOver = 1;
  const auto* services = static_cast<const ink::ItemServices*>(
      static_cast<const void* const*>(qeContextWord(context->inkModuleTable))[ink::kSlotItems]);
  return services->copyItem(context, array->items[index], 0);
}
const ink::StrokeSetImpl kArraySet = {arrayCount, arrayAt};

TEST_F(ItemsTest, BuiltInLengthAndExtentOfStrokeSets) {
  _qeReference* ink = qeCreateObject(engine, QE_Ink);
  const auto* store = static_cast<const ink::DerivedProperties*>(object<ink::Ink>(ink)->derivedProperties);
  const ink::DerivedPropertyRecord* length = store->definitions[0].record;
  const ink::DerivedPropertyRecord* extent = store->definitions[1].record;
  EXPECT_EQ(length->valueSize, 4u);
  EXPECT_EQ(extent->valueSize, 16u);

  ItemArray empty;
  float total = -1;
  _qeExtent box;
  ASSERT_EQ(length->aggregate(context, &empty, &kArraySet, &total, -1, nullptr, nullptr), 1);
  EXPECT_EQ(total, 0.0f);
  ASSERT_EQ(extent->aggregate(context, &empty, &kArraySet, &box, -1, nullptr, nullptr), 1);
  EXPECT_EQ(box.xMin, 3.4028235e38f);
  EXPECT_EQ(box.yMax, -3.4028235e38f);

  _qeReference* first = stroke({{0, 0}, {1, 1}});
  _qeReference* second = stroke({{2, -1}, {3, 0.5f}});
  ItemArray two{{object<ink::Stroke>(first)->item, object<ink::Stroke>(second)->item}};
  ASSERT_EQ(extent->aggregate(context, &two, &kArraySet, &box, -1, nullptr, nullptr), 1);
  EXPECT_EQ(std::vector<float>({box.xMin, box.yMin, box.xMax, box.yMax}), std::vector<float>({0, -1, 3, 1}));
  ASSERT_EQ(length->aggregate(context, &two, &kArraySet, &total, -1, nullptr, nullptr), 1);
  EXPECT_EQ(total, static_cast<float>(std::sqrt(2.0)) + static_cast<float>(std::sqrt(3.25)));
  two.handOver = true;  // copies made for the call are discarded by the computation
  ASSERT_EQ(length->aggregate(context, &two, &kArraySet, &total, -1, nullptr, nullptr), 1);
  float one = 0;
  ASSERT_EQ(length->stroke(context, two.items[0], &one, nullptr, nullptr), 1);
  EXPECT_EQ(one, static_cast<float>(std::sqrt(2.0)));
  release(first);
  release(second);
  release(ink);
}

}  // namespace
}  // namespace inktest

namespace inktest {
namespace {

TEST_F(ItemsTest, FormatReplacementThatCannotHoldKeepsTheOldFormat) {
  _qeReference* format = makeFormat({"X", "Y"});
  _qeReference* other = makeFormat({"X", "Y"});
  auto* f = object<ink::StrokeFormat>(format);
  void* item = services()->createItem(context, 0, f, 1, 0, nullptr);
  ASSERT_NE(item, nullptr);
  const ink::ItemMethods* methods = ink::itemMethods(item);
  QeObjectHeader notAnObject{};
  uint8_t owned = 7;
  EXPECT_EQ(methods->replaceFormat(context, item, &notAnObject, 1, &owned), nullptr);
  EXPECT_EQ(methods->stroke.getFormat(context, item, nullptr), f);
  EXPECT_EQ(owned, 7) << "nothing changed hands";

  auto* g = object<ink::StrokeFormat>(other);
  EXPECT_EQ(methods->replaceFormat(context, item, g, 1, &owned), f);
  EXPECT_EQ(owned, 1) << "the hold on the old format passes to the caller";
  EXPECT_EQ(methods->stroke.getFormat(context, item, nullptr), g);
  qeServices(context)->holds->releaseObject(context, f);
  qeServices(context)->types->discardObject(context, item);
  release(format);
  release(other);
}

}  // namespace
}  // namespace inktest

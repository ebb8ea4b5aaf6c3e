// Strokes and tags of an ink through QE_ZOrePriv (3126).
#include <climits>

#include "ink_store_fixture.h"

namespace inktest {
namespace {

TEST_F(InkStoreTest, RoadOfOneStroke) {
  ASSERT_EQ(inks->addListener(engine, ink, listener()), 1) << message();
  const int64_t tag = addTag("text");
  ASSERT_EQ(tag, 0) << message();
  _qeReference* stroke = newStroke(5);
  const int64_t ids[] = {tag};
  ASSERT_EQ(inks->addStrokeEx(engine, ink, stroke, ids, 1), 1) << message();

  ink::Ink* target = inkObject();
  ASSERT_EQ(target->rawStrokeCount, 1u);
  ASSERT_EQ(target->itemCount, 1u);
  EXPECT_EQ(target->rawStrokes[0].sampleCount, 5u);
  EXPECT_EQ(target->items[0].rawIndex, 0u);
  void* stored = target->items[0].item;
  EXPECT_EQ(object<ink::Stroke>(stroke)->item, stored);
  EXPECT_EQ(static_cast<ink::ItemBase*>(stored)->rawIndex, 0);
  // {I, C, n} and {I, R, 0}; the whole range joins the active intervals and the tag.
  EXPECT_EQ(target->rawStrokes[0].firstItem, 0u);
  EXPECT_EQ(tagText(tag), "[0:0,0:4$]");
  char* active = ink::formatIntervals(context, target->activeIntervals.segments, target->activeIntervals.count);
  EXPECT_STREQ(active, "[0:0,0:4$]");
  qeServices(context)->memory->freeMemory(context, active);
  EXPECT_EQ(log, (std::vector<std::string>{"pre add", "post add 1 0 0", "pre update 0 1", "post update 1 0"}));

  QeInkInterval interval{};
  ASSERT_EQ(inks->getStrokeInterval(engine, ink, stroke, &interval), 1);
  EXPECT_EQ(interval.firstPoint, 0);
  EXPECT_EQ(interval.firstIncluded, 1);
  EXPECT_EQ(interval.lastPoint, 4);
  EXPECT_EQ(interval.lastIncluded, 1);

  _qeReference* other = qeCreateObject(engine, QE_Ink);
  EXPECT_EQ(inks->addStroke(engine, other, stroke), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  release(other);
}

TEST_F(InkStoreTest, TagIdArgumentsOfAddStrokeEx) {
  _qeReference* stroke = newStroke(3);
  EXPECT_EQ(inks->addStrokeEx(engine, ink, stroke, nullptr, 2), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  const int64_t ids[] = {42};
  EXPECT_EQ(inks->addStrokeEx(engine, ink, stroke, ids, 0), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(inks->addStrokeEx(engine, ink, stroke, ids, 1), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(inkObject()->rawStrokeCount, 0u);
  EXPECT_EQ(inks->addStrokeEx(engine, ink, stroke, nullptr, 0), 1) << message();
  EXPECT_EQ(inkObject()->rawStrokeCount, 1u);
}

TEST_F(InkStoreTest, OneSampleStrokeCoversItsOnlySample) {
  _qeReference* stroke = newStroke(1);
  ASSERT_EQ(inks->addStroke(engine, ink, stroke), 1) << message();
  const InkSegment& whole = inkObject()->activeIntervals.segments[0];
  EXPECT_EQ(whole.from.kind, 3);
  EXPECT_EQ(whole.from.fraction, 255);
  EXPECT_EQ(whole.to.kind, 5);
  EXPECT_EQ(whole.to.fraction, 255);
  QeInkStrokeId id{};
  id.bytes[10] = 0xAB;
  ASSERT_EQ(inks->getStrokeId(engine, ink, stroke, &id), 1);
  EXPECT_EQ(id.bytes[4], 1);  // start sample 0, included
  EXPECT_EQ(id.bytes[6], 1);
  EXPECT_EQ(id.bytes[8], 255);
  EXPECT_EQ(id.bytes[9], 255);
  EXPECT_EQ(id.bytes[10], 0xAB);
}

TEST_F(InkStoreTest, StrokeIdsNameTheirItems) {
  _qeReference* stroke = newStroke(6);
  ASSERT_EQ(inks->addStroke(engine, ink, stroke), 1) << message();
  QeInkStrokeId id{};
  ASSERT_EQ(inks->getStrokeId(engine, ink, stroke, &id), 1);
  _qeReference* found = inks->getStrokeFromId(engine, ink, &id);
  ASSERT_NE(found, nullptr) << message();
  EXPECT_EQ(object(found), object<ink::Stroke>(stroke)->item);
  release(found);
  QeInkStrokeId bad = id;
  bad.bytes[9] = 230;
  EXPECT_EQ(inks->getStrokeFromId(engine, ink, &bad), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(inks->getStrokeFromId(engine, ink, nullptr), nullptr);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
}

TEST_F(InkStoreTest, TagsOutsideTheInkAndMissingTags) {
  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(4)), 1);
  _qeReference* outside = segment("[0:0,0:3]");
  auto* seg = object<ink::Segment>(outside);
  seg->ranges[0].to.rawIndex = 3;  // reaches a stroke the ink does not have
  EXPECT_EQ(addTag("far", outside), -1);
  EXPECT_EQ(error(), QE_INTERNAL_ERROR);
  EXPECT_EQ(message(), "Ink_addTag with a range that does not fit ink");

  ink::Ink* target = inkObject();
  EXPECT_EQ(ink::inkMethods(target)->updateTag(context, target, 42, nullptr, nullptr, 1, nullptr, 0), 0);
  EXPECT_EQ(message(), "Can not find tag 42 for update.");
  EXPECT_EQ(ink::inkMethods(target)->updateTag(context, target, int64_t{1} << 40, nullptr, nullptr, 1, nullptr, 0), 0);
  EXPECT_EQ(message(), "Can not find tag 1099511627776 for update.");

  const int64_t tag = addTag("inside", segment("[0:1,0:2]"));
  ASSERT_EQ(tag, 0) << message();
  EXPECT_EQ(inks->updateTag(engine, ink, -1, outside, nullptr), 0);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(inks->updateTag(engine, ink, tag, nullptr, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  ASSERT_EQ(inks->updateTag(engine, ink, tag, segment("[0:0,0:3]"), nullptr), 1) << message();
  EXPECT_EQ(tagText(tag), "[0:0,0:3$]");
  EXPECT_EQ(inks->deleteTag(engine, ink, tag), 1);
  EXPECT_EQ(inks->deleteTag(engine, ink, tag), 1);
  EXPECT_EQ(tagText(tag), "<none>");
}

TEST_F(InkStoreTest, CategoriesAndReservedIds) {
  const _qeString name = text("shape");
  EXPECT_EQ(inks->addTagWithCategory(engine, ink, nullptr, &name, nullptr, nullptr, QE_TAG_ANY), -1);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  const int64_t drawing = inks->addTagWithCategory(engine, ink, nullptr, &name, nullptr, nullptr, QE_TAG_DRAWING);
  ASSERT_GE(drawing, 0) << message();
  int32_t category = 0;
  ASSERT_EQ(inks->getTagCategory(engine, ink, drawing, &category), 1);
  EXPECT_EQ(category, QE_TAG_DRAWING);
  EXPECT_EQ(inks->getTagCategory(engine, ink, 77, &category), 0);

  ink::Ink* target = inkObject();
  for (int i = 0; i < 5; ++i) addTag("t");
  int64_t next = 0;
  ASSERT_EQ(ink::inkMethods(target)->reserveTagId(context, target, 100, &next), 1);
  EXPECT_EQ(next, 100);
  EXPECT_EQ(addTag("after"), 100);
  ASSERT_EQ(ink::inkMethods(target)->reserveTagId(context, target, 3, &next), 1);
  EXPECT_EQ(next, 101);
  EXPECT_EQ(ink::inkMethods(target)->addTag(context, target, "explicit", nullptr, nullptr, nullptr, nullptr, 500, 0), 500);
  EXPECT_EQ(ink::inkMethods(target)->addTag(context, target, "taken", nullptr, nullptr, nullptr, nullptr, 500, 0), 501);

  QeInkTagQuery query{};
  query.tagId = -1;
  EXPECT_EQ(inks->tagLookupCount(engine, ink, &query), 9);
  query.name = text("t");
  EXPECT_EQ(inks->tagLookupCount(engine, ink, &query), 5);
  query.tagId = 9999;
  EXPECT_EQ(inks->tagLookupCount(engine, ink, &query), -1);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
}

TEST_F(InkStoreTest, RangeIndexIdsAndQueries) {
  const auto* index = static_cast<const ink::RangeIndexOps*>(
      qeServices(context)->types->getFunctionTable(context, QE_InkRangeIndex));
  ASSERT_NE(index, nullptr);
  void* ri = inkObject()->rangeIndex;
  EXPECT_EQ(index->getMaxTagId(context, ri), INT64_MIN);
  EXPECT_EQ(index->getNextTagId(context, ri), 0);
  EXPECT_EQ(index->insertTag(context, ri, -1, "a", nullptr, nullptr, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(index->insertTag(context, ri, -1, "a", nullptr, nullptr, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(index->insertTag(context, ri, 10, "b", nullptr, nullptr, nullptr, nullptr, 0, nullptr), 10);
  EXPECT_EQ(index->getNextTagId(context, ri), 11);
  EXPECT_EQ(index->insertTag(context, ri, -2, "c", nullptr, nullptr, nullptr, nullptr, 0, nullptr), -1);
  EXPECT_EQ(index->insertTag(context, ri, 10, "c", nullptr, nullptr, nullptr, nullptr, 0, nullptr), -1);
  EXPECT_EQ(index->getNextTagId(context, ri), 11) << "a refused insertion consumes no id";
  EXPECT_EQ(index->getTagCount(context, ri), 3u);
  EXPECT_EQ(index->setNextTagId(context, ri, 10), 0);

  ASSERT_EQ(inks->addStroke(engine, ink, newStroke(10)), 1);
  _qeReference* part = segment("[0:2,0:5]");
  EXPECT_EQ(index->insertTag(context, ri, -1, "any", object(part), nullptr, nullptr, nullptr, ink::kCategoryAny, nullptr),
            11);
  EXPECT_EQ(index->insertTag(context, ri, -1, "text", object(part), nullptr, nullptr, nullptr, QE_TAG_TEXT, nullptr),
            12);
  ink::IdSet result{};
  ink::TagQuery query = {-1, nullptr, nullptr, 0, QE_TAG_TEXT};
  ASSERT_EQ(index->queryTags(context, ri, &query, &result), 1);
  EXPECT_EQ(result.count, 2u);
  query.category = QE_TAG_STYLE;
  ASSERT_EQ(index->queryTags(context, ri, &query, &result), 1);
  ASSERT_EQ(result.count, 1u);
  EXPECT_EQ(result.ids[0], 11);
  query = {11, nullptr, nullptr, 0, QE_TAG_TEXT};
  ASSERT_EQ(index->queryTags(context, ri, &query, &result), 1);
  EXPECT_EQ(result.count, 0u) << "by id, ANY does not match a category";

  struct Case {
    const char* intervals;
    uint32_t relation;
    uint32_t matches;
  } const cases[] = {
      {"[0:3,0:4]", 0, 2}, {"[0:3,0:4]", 3, 0}, {"[0:0,0:9]", 3, 2}, {"[0:5,0:5]", 2, 2},
      {"[0:6,0:7]", 2, 0}, {"[0:2,0:5]", 1, 2}, {"[0:2,0:4]", 1, 0}, {"[0:3,0:4]", 4, 0},
  };
  for (const Case& c : cases) {
    query = {-1, nullptr, object(segment(c.intervals)), c.relation, ink::kCategoryAny};
    ASSERT_EQ(index->queryTags(context, ri, &query, &result), 1);
    EXPECT_EQ(result.count, c.matches) << c.intervals << " relation " << c.relation;
  }
  ASSERT_EQ(index->collectUnplacedTags(context, ri, &result), 1);
  EXPECT_EQ(result.count, 3u);
  EXPECT_EQ(index->removeTag(context, ri, 11, nullptr), 1);
  EXPECT_EQ(index->removeTag(context, ri, 12, nullptr), 1);
  query = {-1, nullptr, object(segment("[0:3,0:4]")), 2, ink::kCategoryAny};
  ASSERT_EQ(index->queryTags(context, ri, &query, &result), 1);
  EXPECT_EQ(result.count, 0u);
  qeServices(context)->memory->freeMemory(context, result.ids);
}

TEST_F(InkStoreTest, PointRangeErrorsComeBeforeAnyWrite) {
  _qeReference* stroke = newStroke(4);
  QeInkPoint points[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  EXPECT_EQ(strokes->getPoints(engine, stroke, 2, 3, points), 0);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(strokes->getPoints(engine, stroke, -1, 1, points), 0);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(points[0].x, -1);
  ASSERT_EQ(strokes->getPoints(engine, stroke, 1, 2, points), 1);
  EXPECT_EQ(points[1].y, 4);
}

TEST_F(InkStoreTest, MetadataKeepsTheOldValueUntilTheNewOneIsHeld) {
  EXPECT_EQ(inks->getMetadata(engine, ink), nullptr);
  EXPECT_EQ(inks->setMetadata(engine, ink, format), 0);
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
}

}  // namespace
}  // namespace inktest

// Result lists and results: built through the list's operations as a task does, read through the C
// interfaces as the client does.
#include <cstring>
#include <string>

#include "gesture_engine.h"

namespace gesturetest {
namespace {

class ResultsTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    ops = functions<QeGestureResultsFunctions>(QE_GestureResults);
    list = static_cast<const QeIGestureResultsPriv*>(qeGetInterface(engine, QE_IGestureResultsPriv));
    one = static_cast<const QeIGestureResultPriv*>(qeGetInterface(engine, QE_IGestureResultPriv));
    ASSERT_TRUE(ops && list && one);
    results = qeCreateObject(engine, QE_GestureResults);
    ASSERT_NE(results, nullptr) << qeGetErrorMessage(engine);
  }
  void TearDown() override {
    if (results) qeReleaseObject(engine, results);
    GestureEngineTest::TearDown();
  }
  QeGestureResultEntry* add(int32_t type, float geometryScore, float selectionScore, void* selection = nullptr,
                            int32_t nnClass = -1, float nnScore = 0.0f, const char* id = nullptr) {
    const float pair[2] = {geometryScore, 0.25f}, hotSpot[2] = {3.0f, 4.0f};
    QeGestureResultInput in{};
    in.deviceId = 7;
    in.pointerId = 9;
    in.intent = QE_GESTURE_INTENT_ERASE;
    in.type = type;
    in.geometry = QE_GESTURE_GEOMETRY_SCRATCH;
    in.nnClass = nnClass;
    in.geometryPair = pair;
    in.nnScore = nnScore;
    in.selectionScore = selectionScore;
    in.length = 12.5f;
    in.selection = selection;
    in.firstStroke = 4;
    in.strokeCount = 1;
    in.hotSpot = hotSpot;
    in.activeAreaId = id;
    return ops->addEntry(context, object(results), &in);
  }
  std::string message() const { return qeGetErrorMessage(engine); }

  const QeGestureResultsFunctions* ops = nullptr;
  const QeIGestureResultsPriv* list = nullptr;
  const QeIGestureResultPriv* one = nullptr;
  _qeReference* results = nullptr;
};

TEST_F(ResultsTest, ListIndexesAndKnowledgeQueries) {
  add(QE_GESTURE_TYPE_SCRATCH_OUT, 0.5f, 1.0f);
  EXPECT_EQ(list->getCount(engine, results), 1);
  for (int32_t index : {1, -1}) {
    EXPECT_EQ(list->getAt(engine, results, index), nullptr) << index;
    EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS) << index;
  }
  EXPECT_EQ(list->getBestNNClass(engine, results), -1);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(message(), "no Gesture Knowledge attached.");
  EXPECT_EQ(list->getBestNNScore(engine, results), -1.0f);
  ops->setBestNNClass(context, object(results), 4, 0.75f);
  EXPECT_EQ(list->getBestNNClass(engine, results), 4);
  EXPECT_EQ(list->getBestNNScore(engine, results), 0.75f);

  _qeReference* result = list->getAt(engine, results, 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(one->getNNClass(engine, result), -1);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(message(), "no Gesture Knowledge attached.");
  EXPECT_EQ(one->getNNScore(engine, result), -1.0f);
  EXPECT_EQ(one->getFirstStroke(engine, result), 4);
  EXPECT_EQ(one->getLastStroke(engine, result), 4);
  qeReleaseObject(engine, result);
}

TEST_F(ResultsTest, CombinedScoreIsTheProductKeptWithinZeroAndOne) {
  struct Case {
    float geometry, selection, nnScore;
    int32_t nnClass;
    float combined;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.0f, -1, 0.25f}, {2.0f, 3.0f, 0.0f, -1, 1.0f}, {-0.5f, 0.5f, 0.0f, -1, 0.0f},
      {0.1f, 0.5f, 0.8f, 2, 0.4f},   {0.1f, 2.0f, 0.8f, 2, 1.0f},
  };
  for (const Case& c : cases) {
    const QeGestureResultEntry* e = add(1, c.geometry, c.selection, nullptr, c.nnClass, c.nnScore);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->combinedScore.raw, c.combined) << c.geometry << " " << c.selection;
    EXPECT_EQ(e->combinedScore.share, 0.0f);
  }
  EXPECT_EQ(list->getCount(engine, results), 5);
  add(1, 0.1f, 0.1f);  // past the room a new list has
  EXPECT_EQ(list->getCount(engine, results), 6);
}

TEST_F(ResultsTest, NormalizedSharesSumToOneBestFirst) {
  add(QE_GESTURE_TYPE_NONE, 0.2f, 1.0f);
  add(QE_GESTURE_TYPE_SCRATCH_OUT, 0.6f, 1.0f);
  ops->normalize(context, object(results));
  _qeReference* best = list->getAt(engine, results, 0);
  _qeReference* second = list->getAt(engine, results, 1);
  EXPECT_EQ(one->getType(engine, best), QE_GESTURE_TYPE_SCRATCH_OUT);
  EXPECT_FLOAT_EQ(one->getScore(engine, best), 0.75f);
  EXPECT_FLOAT_EQ(one->getScore(engine, best) + one->getScore(engine, second), 1.0f);
  QeGestureScorePair selection{};
  EXPECT_EQ(one->getSelectionScore(engine, best, &selection), 1);
  EXPECT_FLOAT_EQ(selection.share, 0.5f);
  qeReleaseObject(engine, best);
  qeReleaseObject(engine, second);
}

TEST_F(ResultsTest, TypeTestAndOutPointerComeInTheirOrder) {
  add(1, 0.5f, 1.0f);
  _qeReference* result = list->getAt(engine, results, 0);
  float point[2];
  QeGestureScorePair pair;
  // A list is no result.
  EXPECT_EQ(one->getHotSpot(engine, results, point), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(one->getHotSpot(engine, results, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(one->getGeometryScore(engine, results, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_EQ(one->getGeometryScore(engine, results, &pair), 0);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  EXPECT_EQ(one->getHotSpot(engine, result, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  ASSERT_EQ(one->getHotSpot(engine, result, point), 1);
  EXPECT_EQ(point[0], 3.0f);
  EXPECT_EQ(point[1], 4.0f);
  int64_t id = 0;
  EXPECT_EQ(one->getDeviceId(engine, result, &id), 1);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(one->getPointerId(engine, result, &id), 1);
  EXPECT_EQ(id, 9);
  ASSERT_EQ(one->getGeometryScore(engine, result, &pair), 1);
  EXPECT_EQ(pair.raw, 0.5f);
  float length = 0;
  EXPECT_EQ(one->getLength(engine, result, &length), 1);
  EXPECT_EQ(length, 12.5f);
  EXPECT_EQ(list->getCount(engine, result), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
  qeReleaseObject(engine, result);
  // A parameter block has no constructor.
  const int32_t block = 1;
  EXPECT_EQ(qeCreateObjectEx(engine, QE_GestureResult, &block, sizeof block), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

TEST_F(ResultsTest, ConcaveHullOfTheList) {
  EXPECT_EQ(list->getConcaveHullPointCount(engine, results), 0);
  EXPECT_EQ(list->getConcaveHullPointArray(engine, results), nullptr);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(message(), "concave hull has no point.");
  const float points[6] = {0, 0, 1, 0, 1, 1};
  ASSERT_EQ(ops->setHullPoints(context, object(results), points, 3), 1);
  EXPECT_EQ(list->getConcaveHullPointCount(engine, results), 3);
  const float* array = list->getConcaveHullPointArray(engine, results);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(std::memcmp(array, points, sizeof points), 0);
  ASSERT_EQ(ops->setHullPoints(context, object(results), nullptr, 0), 1);
  EXPECT_EQ(list->getConcaveHullPointCount(engine, results), 0);
}

TEST_F(ResultsTest, AResultOutlivesItsListAndHoldsItsOwnSelection) {
  _qeReference* selectionReference = qeCreateObject(engine, QE_GestureType3304);  // any counted object
  void* selection = object(selectionReference);
  add(1, 0.5f, 1.0f, selection, -1, 0.0f, "area-7");
  _qeReference* result = list->getAt(engine, results, 0);
  _qeReference* again = list->getAt(engine, results, 0);
  EXPECT_NE(object(result), object(again));
  qeReleaseObject(engine, again);
  qeReleaseObject(engine, results);
  results = nullptr;
  qeReleaseObject(engine, selectionReference);

  _qeReference* held = one->getSelection(engine, result);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(object(held), selection);
  qeReleaseObject(engine, held);
  EXPECT_EQ(one->getBeforeSelection(engine, result), nullptr);
  EXPECT_EQ(error(), QE_NO_ERROR);
  char buffer[16] = {};
  _qeString id{buffer, sizeof buffer};
  EXPECT_EQ(one->getActiveAreaId(engine, result, nullptr, &id), 1) << message();
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(id.byteCount)), "area-7");
  EXPECT_EQ(one->getActiveAreaId(engine, result, nullptr, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  qeReleaseObject(engine, result);
}

TEST_F(ResultsTest, ClearingEmptiesTheList) {
  add(1, 0.5f, 1.0f, nullptr, -1, 0.0f, "x");
  ops->setBestNNClass(context, object(results), 2, 0.5f);
  ops->clearEntries(context, object(results));
  EXPECT_EQ(list->getCount(engine, results), 0);
  EXPECT_EQ(list->getBestNNClass(engine, results), -1);
  EXPECT_EQ(ops->entryAt(context, object(results), 0), nullptr);
}

}  // namespace
}  // namespace gesturetest

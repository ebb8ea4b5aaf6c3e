// Every C API entry of the sampler, result list and result tables fails alike on a null engine, a stale
// reference and a target of another type.
#include <functional>
#include <string>
#include <vector>

#include "gesture_engine.h"

namespace gesturetest {
namespace {

using EntryTest = GestureEngineTest;

struct EntryCase {
  std::string name;
  std::function<double(_qeReference* engine, _qeReference* target)> call;
  double failure;
};

void expectEntriesFail(_qeReference* engine, _qeReference* stale, _qeReference* wrongType,
                       const std::vector<EntryCase>& entries) {
  for (const EntryCase& entry : entries) {
    EXPECT_EQ(entry.call(nullptr, wrongType), entry.failure) << entry.name << ": null engine";
    EXPECT_EQ(entry.call(engine, stale), entry.failure) << entry.name << ": stale";
    EXPECT_NE(qeGetError(engine), QE_NO_ERROR) << entry.name;
    EXPECT_EQ(entry.call(engine, wrongType), entry.failure) << entry.name << ": wrong target";
    EXPECT_EQ(qeGetError(engine), QE_INVALID_OPERATION) << entry.name;
  }
}

TEST_F(EntryTest, SamplerResultsAndResultEntries) {
  const auto* sampler = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
  const auto* list = static_cast<const QeIGestureResultsPriv*>(qeGetInterface(engine, QE_IGestureResultsPriv));
  const auto* one = static_cast<const QeIGestureResultPriv*>(qeGetInterface(engine, QE_IGestureResultPriv));
  ASSERT_TRUE(sampler && list && one);
  _qeReference* wrongType = qeCreateObject(engine, QE_GestureType3304);
  _qeReference* stale = qeCreateObject(engine, QE_GestureResults);
  qeReleaseObject(engine, stale);
  float f[4] = {};
  int32_t i = 0;
  int64_t id = 0;
  QeGestureScorePair pair{};
  char buffer[8];
  _qeString text{buffer, sizeof buffer};
  const std::vector<EntryCase> entries = {
      {"addListener", [&](auto e, auto t) { return sampler->addListener(e, t, nullptr); }, 0},
      {"removeListener", [&](auto e, auto t) { return sampler->removeListener(e, t, nullptr); }, 0},
      {"setHandler", [&](auto e, auto t) { return sampler->setHandler(e, t, nullptr); }, 0},
      {"isDeviceRegistered", [&](auto e, auto t) { return sampler->isDeviceRegistered(e, t, 1); }, -1},
      {"registerDevice", [&](auto e, auto t) { return sampler->registerDevice(e, t, 1, 0, nullptr); }, 0},
      {"isPointerRegistered", [&](auto e, auto t) { return sampler->isPointerRegistered(e, t, 1, 1); }, -1},
      {"registerPointer", [&](auto e, auto t) { return sampler->registerPointer(e, t, 1, 1, 0); }, 0},
      {"pointerDownVarArgs", [&](auto e, auto t) { return sampler->pointerDownVarArgs(e, t, 1, 1, "FF", 1.0, 2.0); }, 0},
      {"pointerDownA_f", [&](auto e, auto t) { return sampler->pointerDownA_f(e, t, 1, 1, f, 2); }, 0},
      {"pointerMoveVarArgs", [&](auto e, auto t) { return sampler->pointerMoveVarArgs(e, t, 1, 1, "FF", 1.0, 2.0); }, 0},
      {"pointerMoveA_f", [&](auto e, auto t) { return sampler->pointerMoveA_f(e, t, 1, 1, f, 2); }, 0},
      {"pointerUpVarArgs", [&](auto e, auto t) { return sampler->pointerUpVarArgs(e, t, 1, 1, nullptr); }, 0},
      {"pointerUpA_f", [&](auto e, auto t) { return sampler->pointerUpA_f(e, t, 1, 1, f, 2); }, 0},
      {"pointerCancel", [&](auto e, auto t) { return sampler->pointerCancel(e, t, 1, 1); }, 0},
      {"clearStrokes", [&](auto e, auto t) { return sampler->clearStrokes(e, t); }, 0},
      {"detachStrokeAt", [&](auto e, auto t) { return sampler->detachStrokeAt(e, t, 0) ? 1.0 : 0.0; }, 0},
      {"hitActiveArea", [&](auto e, auto t) { return sampler->hitActiveArea(e, t, f, &text); }, 0},
      {"getStrokeFormat", [&](auto e, auto t) { return sampler->getStrokeFormat(e, t, 1) ? 1.0 : 0.0; }, 0},
      {"isEmpty", [&](auto e, auto t) { return sampler->isEmpty(e, t, &i); }, 0},
      {"getDeviceType", [&](auto e, auto t) { return sampler->getDeviceType(e, t, 1, &i); }, 0},
      {"getPointerType", [&](auto e, auto t) { return sampler->getPointerType(e, t, 1, 1, &i); }, 0},
      {"results getCount", [&](auto e, auto t) { return list->getCount(e, t); }, -1},
      {"results getAt", [&](auto e, auto t) { return list->getAt(e, t, 0) ? 1.0 : 0.0; }, 0},
      {"results getBestNNClass", [&](auto e, auto t) { return list->getBestNNClass(e, t); }, -1},
      {"results getBestNNScore", [&](auto e, auto t) { return list->getBestNNScore(e, t); }, -1},
      {"results getConcaveHullPointCount", [&](auto e, auto t) { return list->getConcaveHullPointCount(e, t); }, -1},
      {"results getConcaveHullPointArray",
       [&](auto e, auto t) { return list->getConcaveHullPointArray(e, t) ? 1.0 : 0.0; }, 0},
      {"result getIntent", [&](auto e, auto t) { return one->getIntent(e, t); }, -1},
      {"result getType", [&](auto e, auto t) { return one->getType(e, t); }, -1},
      {"result getGeometry", [&](auto e, auto t) { return one->getGeometry(e, t); }, -1},
      {"result getScore", [&](auto e, auto t) { return one->getScore(e, t); }, -1},
      {"result getSelection", [&](auto e, auto t) { return one->getSelection(e, t) ? 1.0 : 0.0; }, 0},
      {"result getBeforeSelection", [&](auto e, auto t) { return one->getBeforeSelection(e, t) ? 1.0 : 0.0; }, 0},
      {"result getAfterSelection", [&](auto e, auto t) { return one->getAfterSelection(e, t) ? 1.0 : 0.0; }, 0},
      {"result getFirstStroke", [&](auto e, auto t) { return one->getFirstStroke(e, t); }, -1},
      {"result getLastStroke", [&](auto e, auto t) { return one->getLastStroke(e, t); }, -1},
      {"result getHotSpot", [&](auto e, auto t) { return one->getHotSpot(e, t, f); }, 0},
      {"result getDeviceId", [&](auto e, auto t) { return one->getDeviceId(e, t, &id); }, 0},
      {"result getPointerId", [&](auto e, auto t) { return one->getPointerId(e, t, &id); }, 0},
      {"result getGeometryScore", [&](auto e, auto t) { return one->getGeometryScore(e, t, &pair); }, 0},
      {"result getSelectionScore", [&](auto e, auto t) { return one->getSelectionScore(e, t, &pair); }, 0},
      {"result getCombinedScore", [&](auto e, auto t) { return one->getCombinedScore(e, t, &pair); }, 0},
      {"result getLength", [&](auto e, auto t) { return one->getLength(e, t, f); }, 0},
      {"result getActiveAreaId", [&](auto e, auto t) { return one->getActiveAreaId(e, t, nullptr, &text); }, 0},
      {"result getNNClass", [&](auto e, auto t) { return one->getNNClass(e, t); }, -1},
      {"result getNNScore", [&](auto e, auto t) { return one->getNNScore(e, t); }, -1},
  };
  expectEntriesFail(engine, stale, wrongType, entries);
  qeReleaseObject(engine, wrongType);
}

}  // namespace
}  // namespace gesturetest

// The recognition task through the real core: a sampler on an ink, a recognizer, a client listener;
// strokes drawn as sample arrays, result lists as the listener receives them.
#include <dirent.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis_context.h"
#include "arbitration.h"
#include "gesture_engine.h"
#include "qe/alloc_seam.h"
#include "qe/alloc_walk.h"
#include "qe/ink.h"
#include "task.h"

namespace gesturetest {
namespace {

using Points = std::vector<std::pair<float, float>>;

// Names of the process's threads.
std::vector<std::string> threadNames() {
  std::vector<std::string> names;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  closedir(dir);
  return names;
}
int countNamed(const std::string& name) {
  int n = 0;
  for (const std::string& s : threadNames()) n += s == name;
  return n;
}

// Threads of this name once joined ones have left the task list: under an emulator a joined thread can
// stay listed for a moment after the join returns. Waits at most 10 s for none to be listed.
int countNamedAfterJoins(const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int n = countNamed(name);
  while (n != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
    n = countNamed(name);
  }
  return n;
}

struct Entry {
  int64_t device = 0;
  int32_t intent, type, geometry;
  float share;
  int32_t first, last;
  std::vector<QeInkInterval> intervals;
};
using List = std::vector<Entry>;

struct Listener {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<List> lists;
  std::vector<int32_t> hullCounts;
  std::function<void()> inside;  // run on the worker from onResults
  _qeReference* engine = nullptr;
  _qeReference* userObject = nullptr;

  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return lists.size() >= count; });
  }
  size_t received() {
    std::lock_guard<std::mutex> lock(mutex);
    return lists.size();
  }
};

int32_t onResults(void* user, _qeReference*, _qeReference* results) {
  auto* l = static_cast<Listener*>(user);
  _qeReference* engine = l->engine;
  const auto* listApi = static_cast<const QeIGestureResultsPriv*>(qeGetInterface(engine, QE_IGestureResultsPriv));
  const auto* resultApi = static_cast<const QeIGestureResultPriv*>(qeGetInterface(engine, QE_IGestureResultPriv));
  const auto* intervals = static_cast<const QeZOreIntervalsApi*>(qeGetInterface(engine, QE_ZOreIntervals));
  List list;
  const int32_t n = listApi->getCount(engine, results);
  for (int32_t k = 0; k < n; ++k) {
    _qeReference* r = listApi->getAt(engine, results, k);
    Entry e{0, resultApi->getIntent(engine, r), resultApi->getType(engine, r), resultApi->getGeometry(engine, r),
            resultApi->getScore(engine, r), resultApi->getFirstStroke(engine, r), resultApi->getLastStroke(engine, r), {}};
    resultApi->getDeviceId(engine, r, &e.device);
    _qeReference* selection = resultApi->getSelection(engine, r);
    if (selection) {
      const int32_t count = intervals->getIntervalCount(engine, selection);
      for (int32_t i = 0; i < count; ++i) {
        QeInkInterval interval{};
        intervals->getIntervalAt(engine, selection, i, &interval);
        e.intervals.push_back(interval);
      }
      qeReleaseObject(engine, selection);
    }
    qeReleaseObject(engine, r);
    list.push_back(e);
  }
  const int32_t hull = listApi->getConcaveHullPointCount(engine, results);
  if (l->inside) l->inside();
  {
    std::lock_guard<std::mutex> lock(l->mutex);
    l->lists.push_back(list);
    l->hullCounts.push_back(hull);
  }
  l->arrived.notify_all();
  return n > 0 ? 0 : -1;
}

const QeIGestureListenerClient kListenerTable = {nullptr, nullptr, onResults, nullptr, nullptr};

// Strokes the sampler lets go of.
struct Detached {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int32_t> indexes;
  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return indexes.size() >= count; });
  }
};
void onDetached(void* user, _qeReference*, int32_t index) {
  auto* d = static_cast<Detached*>(user);
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->indexes.push_back(index);
  }
  d->changed.notify_all();
}
const QeZOreSamplerListenerClient kSamplerListenerTable = {nullptr, nullptr, nullptr, nullptr, onDetached};

class TaskTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    samplers = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
    recognizers = static_cast<const QeIGestureRecognizerPriv*>(qeGetInterface(engine, QE_IGestureRecognizerPriv));
    inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
    ASSERT_TRUE(samplers && recognizers && inks);
    ink = qeCreateObject(engine, QE_Ink);
    listener.engine = engine;
    QeUserObjectParameters user{&listener, nullptr};
    listener.userObject = qeCreateObjectEx(engine, QE_UserObject, &user, sizeof user);
    const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
    ASSERT_EQ(userObjects->registerInterface(engine, listener.userObject, QE_IGestureListener, &kListenerTable), 1);
    recognizer = qeCreateObject(engine, QE_GestureRecognizer);
    ASSERT_NE(recognizer, nullptr);
    ASSERT_EQ(recognizers->setHandler(engine, recognizer, listener.userObject), 1);
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    for (_qeReference* r : {sampler, recognizer, format, ink, listener.userObject})
      if (r) qeReleaseObject(engine, r);
    GestureEngineTest::TearDown();
  }

  void setDelay(int32_t delay) {
    ASSERT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_DECISION_DELAY, &delay, sizeof delay));
  }
  // A stroke of the word already in the ink.
  // With a start time (us) its samples carry times 10 ms apart.
  void inkStroke(const Points& points, int64_t startUs = -1) {
    const auto* formatBuilders =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
    _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    const _qeString x = {"X", 1}, y = {"Y", 1}, t = {"T", 1};
    formatBuilders->addChannel(engine, formatBuilder, nullptr, &x);
    formatBuilders->addChannel(engine, formatBuilder, nullptr, &y);
    if (startUs >= 0) formatBuilders->addChannel(engine, formatBuilder, nullptr, &t);
    _qeReference* xy = formatBuilders->createStrokeFormat(engine, formatBuilder);
    qeReleaseObject(engine, formatBuilder);
    const QeInkStrokeBuilderParameters parameters{xy};
    _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
    int64_t time = startUs;
    for (auto [px, py] : points) {
      if (startUs >= 0) builders->addSampleXYT(engine, builder, px, py, time), time += 10000;
      else builders->addSampleXY(engine, builder, px, py);
    }
    _qeReference* stroke = builders->createStroke(engine, builder);
    ASSERT_TRUE(inks->addStroke(engine, ink, stroke));
    for (_qeReference* r : {stroke, builder, xy}) qeReleaseObject(engine, r);
  }
  void makeSampler() {
    const QeInkSamplerParameters parameters{ink};
    sampler = qeCreateObjectEx(engine, QE_InkSampler, &parameters, sizeof parameters);
    ASSERT_NE(sampler, nullptr) << qeGetErrorMessage(engine);
    format = makeStrokeFormat(engine);
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(samplers->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, format), 1);
    ASSERT_EQ(samplers->registerPointer(engine, sampler, 1, 2, QE_GESTURE_POINTER_PEN), 1);
  }
  void attach() { ASSERT_EQ(samplers->setHandler(engine, sampler, recognizer), 1) << qeGetErrorMessage(engine); }
  // Draws the points 10 ms apart; up = false leaves the pen down.
  void draw(const Points& points, bool up = true) {
    for (size_t k = 0; k < points.size(); ++k) {
      const float v[3] = {points[k].first, points[k].second, static_cast<float>(clock + 10 * static_cast<int64_t>(k))};
      const bool last = k + 1 == points.size() && up;
      const int32_t ok = k == 0 ? samplers->pointerDownA_f(engine, sampler, 1, 2, v, 3)
                         : last ? samplers->pointerUpA_f(engine, sampler, 1, 2, v, 3)
                                : samplers->pointerMoveA_f(engine, sampler, 1, 2, v, 3);
      ASSERT_EQ(ok, 1) << k << " " << qeGetErrorMessage(engine);
    }
    clock += 10 * static_cast<int64_t>(points.size()) + gapMs;
    if (up && points.size() == 1) {
      ASSERT_EQ(samplers->pointerUpA_f(engine, sampler, 1, 2, nullptr, 0), 1);
    }
  }

  const QeZOreSamplerPriv* samplers = nullptr;
  const QeIGestureRecognizerPriv* recognizers = nullptr;
  const QeZOrePrivApi* inks = nullptr;
  _qeReference* ink = nullptr;
  _qeReference* sampler = nullptr;
  _qeReference* recognizer = nullptr;
  _qeReference* format = nullptr;
  Listener listener;
  int64_t clock = 1000;   // ms of the T channel
  int64_t gapMs = 300;    // pen up between strokes
};

// ---- sample arrays

Points line(float x0, float y0, float x1, float y1, int n = 30) {
  Points p;
  for (int k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n - 1);
    p.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t});
  }
  return p;
}
// Back and forth between x0 and x1, drifting down, `pieces` straight pieces.
Points zigzag(float x0, float x1, float y0, float y1, int pieces) {
  Points p;
  for (int k = 0; k < pieces; ++k) {
    const float from = k % 2 ? x1 : x0, to = k % 2 ? x0 : x1;
    const float ya = y0 + (y1 - y0) * static_cast<float>(k) / static_cast<float>(pieces);
    const float yb = y0 + (y1 - y0) * static_cast<float>(k + 1) / static_cast<float>(pieces);
    Points piece = line(from, ya, to, yb, 8);
    p.insert(p.end(), piece.begin() + (k ? 1 : 0), piece.end());
  }
  return p;
}
// A loopy letter: a small wave.
Points letter(float x, float y) {
  Points p;
  for (int k = 0; k < 40; ++k) {
    const float t = static_cast<float>(k) / 39.0f;
    p.push_back({x + 6 * t, y + 2 * std::sin(t * 6.2831855f)});
  }
  return p;
}

// ---- threads

TEST_F(TaskTest, TheTaskThreadsLiveWhileASamplerIsAttached) {
  makeSampler();
  EXPECT_EQ(countNamedAfterJoins("qeGestureWorker"), 0);
  attach();
  EXPECT_EQ(countNamed("qeGestureWorker"), 1) << "construction returns once both run";
  EXPECT_EQ(countNamed("qeGestureTimer"), 1);
  ASSERT_EQ(samplers->setHandler(engine, sampler, nullptr), 1);
  EXPECT_EQ(countNamedAfterJoins("qeGestureWorker"), 0);
  EXPECT_EQ(countNamedAfterJoins("qeGestureTimer"), 0);
}

TEST_F(TaskTest, AFailedTaskStartLeavesNoThreadAndNoLeak) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  makeSampler();
  const qe::AllocWalk walk = qe::walkAllocations(
      [&] {}, [&] { return samplers->setHandler(engine, sampler, recognizer) == 1; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) {
          EXPECT_TRUE(ok);
        }
        if (!ok) {
          EXPECT_EQ(countNamedAfterJoins("qeGestureWorker"), 0) << failAt;
          EXPECT_EQ(countNamedAfterJoins("qeGestureTimer"), 0) << failAt;
        }
        samplers->setHandler(engine, sampler, nullptr);
      });
  EXPECT_GT(walk.allocations, 0u);
}

// ---- time-out and sync

TEST_F(TaskTest, TimeOutAndSyncAnswerOnlyInTheirState) {
  makeSampler();
  attach();
  setDelay(0);
  EXPECT_EQ(recognizers->timeOut(engine, recognizer), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
  EXPECT_EQ(recognizers->sync(engine, recognizer), 1);
  draw(line(0, 0, 10, 0), false);
  EXPECT_EQ(recognizers->sync(engine, recognizer), 0) << "a stroke is in progress";
  EXPECT_EQ(error(), QE_INVALID_STATE);
  ASSERT_EQ(samplers->pointerUpA_f(engine, sampler, 1, 2, nullptr, 0), 1);
  EXPECT_EQ(recognizers->sync(engine, recognizer), 1);
  setDelay(QE_GESTURE_DECIDE_ON_TIME_OUT);
  EXPECT_EQ(recognizers->sync(engine, recognizer), 0);
  EXPECT_EQ(error(), QE_INVALID_STATE);
}

TEST_F(TaskTest, DecidingOnTimeOutWaitsForTheTimeOut) {
  makeSampler();
  attach();
  setDelay(QE_GESTURE_DECIDE_ON_TIME_OUT);
  draw(letter(0, 0));
  EXPECT_EQ(listener.received(), 0u) << "nothing is decided before the time-out";
  ASSERT_EQ(recognizers->timeOut(engine, recognizer), 1);
  EXPECT_EQ(listener.received(), 1u) << "the time-out returns after the delivery";
}

// The second stroke writes over the first: its list covers both and supersedes the first list.
TEST_F(TaskTest, OfTwoListsStartingAtTheSameStrokeOnlyTheSecondIsDelivered) {
  makeSampler();
  attach();
  setDelay(QE_GESTURE_DECIDE_ON_TIME_OUT);
  draw(letter(0, 0));
  draw(letter(2, 0));
  ASSERT_EQ(recognizers->timeOut(engine, recognizer), 1);
  ASSERT_EQ(listener.received(), 1u);
  ASSERT_EQ(listener.lists[0].size(), 1u);
  EXPECT_EQ(listener.lists[0][0].first, 0);
  EXPECT_EQ(listener.lists[0][0].last, 1);
}

// Writing strokes apart join one gesture, unless the stroke limit stops the join after that many strokes.
TEST_F(TaskTest, TheStrokeLimitStopsJoiningAStrokeThatLiesApart) {
  struct Case {
    int32_t limit;
    std::vector<std::pair<int32_t, int32_t>> delivered;  // first and last stroke of each list's best entry
  };
  const Case cases[] = {{0, {{0, 1}}}, {2, {{0, 1}}}, {1, {{0, 0}, {1, 1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    makeSampler();
    attach();
    setDelay(QE_GESTURE_DECIDE_ON_TIME_OUT);
    ASSERT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_OPTION_115, &c.limit, sizeof c.limit));
    draw(letter(0, 0));
    draw(letter(50, 0));
    ASSERT_EQ(recognizers->timeOut(engine, recognizer), 1);
    std::vector<std::pair<int32_t, int32_t>> delivered;
    for (const List& list : listener.lists) {
      ASSERT_FALSE(list.empty());
      EXPECT_EQ(list[0].intent, QE_GESTURE_INTENT_ADD);
      delivered.emplace_back(list[0].first, list[0].last);
    }
    EXPECT_EQ(delivered, c.delivered);
    samplers->setHandler(engine, sampler, nullptr);
    for (_qeReference*& r : {std::ref(sampler), std::ref(format)}) {
      qeReleaseObject(engine, r);
      r = nullptr;
    }
    listener.lists.clear();
  }
}

// Writing strokes join one gesture; a scratch-out elsewhere starts a new one.
TEST_F(TaskTest, AThirdStrokeStartingANewGestureDeliversTheFirstTwoBeforeItsDelay) {
  inkStroke(letter(0, 52));
  inkStroke(letter(12, 52));
  makeSampler();
  Detached detached;
  QeUserObjectParameters user{&detached, nullptr};
  _qeReference* watcher = qeCreateObjectEx(engine, QE_UserObject, &user, sizeof user);
  const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
  ASSERT_EQ(userObjects->registerInterface(engine, watcher, QE_ZOreSamplerListener, &kSamplerListenerTable), 1);
  ASSERT_EQ(samplers->addListener(engine, sampler, watcher), 1);
  attach();
  setDelay(60000);
  draw(letter(0, 0));
  draw(letter(50, 0));
  draw(zigzag(-2, 22, 48, 58, 8));
  ASSERT_TRUE(listener.waitFor(1));
  ASSERT_TRUE(detached.waitFor(2));
  EXPECT_EQ(detached.indexes, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(listener.received(), 1u) << "the first list is superseded, the third waits for its delay";
  EXPECT_EQ(listener.lists[0][0].first, 0);
  EXPECT_EQ(listener.lists[0][0].last, 1);
  int32_t isEmpty = -1;
  samplers->isEmpty(engine, sampler, &isEmpty);
  EXPECT_EQ(isEmpty, 0) << "the third stroke stays";
  EXPECT_EQ(samplers->detachStrokeAt(engine, sampler, 0), nullptr) << "the first two were detached";
  samplers->setHandler(engine, sampler, nullptr);
  samplers->removeListener(engine, sampler, watcher);
  qeReleaseObject(engine, watcher);
}

// What the sampler sends, sent straight to the recognizer: a second start while a stroke is drawn is ignored.
// On an ink nothing lies under a held pen for a long press (the page-less context has no long-press scorer):
// the press check finds nothing to deliver and the stroke ends as writing.
TEST_F(TaskTest, APenHeldStillOnAnInkGivesNoLongPress) {
  makeSampler();
  attach();
  setDelay(1);
  const int32_t pressDelay = 1;
  ASSERT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_LONG_PRESS_GESTURE_DELAY, &pressDelay,
                            sizeof pressDelay));
  const uint8_t withoutContext = 1;
  ASSERT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_LONG_PRESS_WITHOUT_CONTEXT, &withoutContext, 1));
  // The pen rests past the press delay (holding it is the gesture), then lifts; what is asserted holds
  // whether or not the press check ran by then.
  draw(Points(30, {5.0f, 5.0f}), false);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const float up[3] = {5.0f, 5.0f, static_cast<float>(clock)};
  ASSERT_EQ(samplers->pointerUpA_f(engine, sampler, 1, 2, up, 3), 1);
  ASSERT_TRUE(listener.waitFor(1));
  ASSERT_EQ(recognizers->sync(engine, recognizer), 1) << qeGetErrorMessage(engine);
  ASSERT_EQ(listener.lists.size(), 1u);
  for (const Entry& e : listener.lists[0]) EXPECT_NE(e.type, QE_GESTURE_TYPE_LONG_PRESS);
  EXPECT_EQ(listener.lists[0][0].intent, QE_GESTURE_INTENT_ADD);
}

TEST_F(TaskTest, ASecondStrokeStartIsIgnored) {
  makeSampler();
  attach();
  setDelay(0);
  void* r = object(recognizer);
  const auto* internal = static_cast<const gesture::RecognizerInternal*>(
      qeServices(context)->objects->queryInterface(context, r, QE_IGestureRecognizerInternal));
  ASSERT_NE(internal, nullptr);
  internal->strokeStarted(context, r, 1, 2, 0, 1000000);
  const Points first = letter(0, 0);
  for (size_t k = 0; k < 20; ++k)
    internal->sampleAdded(context, r, 1000000 + 10000 * static_cast<int64_t>(k), first[k].first, first[k].second, 1);
  internal->strokeStarted(context, r, 7, 9, 0, 1300000);
  for (size_t k = 20; k < first.size(); ++k)
    internal->sampleAdded(context, r, 1000000 + 10000 * static_cast<int64_t>(k), first[k].first, first[k].second, 1);
  internal->strokeEnded(context, r, 1400000);
  ASSERT_EQ(recognizers->sync(engine, recognizer), 1);
  ASSERT_EQ(listener.received(), 1u);
  ASSERT_EQ(listener.lists[0].size(), 1u);
  EXPECT_EQ(listener.lists[0][0].device, 1) << "the first start's record took every sample";
}

// Plain writing on empty ink, or on ink written within the erase window (1 s) before it, is announced after
// the fast delay; over older ink it waits the full delay.
TEST_F(TaskTest, WritingTakesTheFastDecisionOnlyOverEmptyOrRecentInk) {
  const int32_t fast = 1, slow = 60000;
  struct Case {
    const char* name;
    int64_t inkAgeUs;  // -1: no ink
    bool quick;
  };
  const Case cases[] = {
      {"empty ink", -1, true},
      {"ink 0.2 s old", 200000, true},
      {"ink 5 s old", 5000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool overInk = !c.quick;
    if (sampler) qeReleaseObject(engine, sampler);
    if (format) qeReleaseObject(engine, format);
    sampler = format = nullptr;
    qeReleaseObject(engine, ink);
    ink = qeCreateObject(engine, QE_Ink);
    clock = 10000;  // the pen's first sample at 10 s
    if (c.inkAgeUs >= 0) {
      inkStroke(letter(0, 2), clock * 1000 - c.inkAgeUs);
      inkStroke(letter(12, 2), clock * 1000 - c.inkAgeUs + 100000);
    }
    listener.lists.clear();
    makeSampler();
    attach();
    setDelay(slow);
    ASSERT_TRUE(qeSetProperty(engine, recognizer, QE_GESTURE_PROPERTY_FAST_DECISION_DELAY, &fast, sizeof fast));
    draw(letter(1, 2));
    if (!overInk) {
      EXPECT_TRUE(listener.waitFor(1));
    } else {
      // The worker's choice, read once it has analysed the stroke (the record is kept until the decision).
      auto* task = static_cast<gesture::Task*>(object<gesture::Recognizer>(recognizer)->task);
      const QeLockServices* locks = qeServices(context)->locks;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      int32_t chosen = 0;
      while (chosen == 0 && std::chrono::steady_clock::now() < deadline) {
        locks->acquireLock(&task->processingLock);
        locks->acquireLock(&task->recordLock);
        if (task->recordCount == 1) chosen = task->pendingDecisionDelay;
        locks->releaseLock(&task->recordLock);
        locks->releaseLock(&task->processingLock);
        if (chosen == 0) std::this_thread::yield();
      }
      EXPECT_EQ(chosen, slow);
      EXPECT_EQ(listener.received(), 0u);
    }
  }
}

// ---- calls from the listener

TEST_F(TaskTest, TheListenerCannotDriveTheSamplerFromTheWorker) {
  makeSampler();
  attach();
  setDelay(0);
  int32_t down = -1, downError = 0, handler = -1, handlerError = 0, syncAnswer = -1, syncError = 0;
  listener.inside = [&] {
    const float v[3] = {1, 1, 0};
    down = samplers->pointerDownA_f(engine, sampler, 1, 2, v, 3);
    downError = qeGetError(engine);
    handler = samplers->setHandler(engine, sampler, nullptr);
    handlerError = qeGetError(engine);
    syncAnswer = recognizers->sync(engine, recognizer);
    syncError = qeGetError(engine);
  };
  draw(letter(0, 0));
  ASSERT_EQ(recognizers->sync(engine, recognizer), 1);
  ASSERT_EQ(listener.received(), 1u);
  EXPECT_EQ(down, 0);
  EXPECT_EQ(downError, QE_NOT_PERMITTED_FROM_THIS_THREAD);
  EXPECT_EQ(handler, 0);
  EXPECT_EQ(handlerError, QE_NOT_PERMITTED_FROM_THIS_THREAD);
  EXPECT_EQ(syncAnswer, 0);
  EXPECT_EQ(syncError, QE_INVALID_STATE);
}

// ---- end to end on an ink

struct Case {
  const char* name;
  bool word;  // the ink holds two strokes of a word at x 0..20, y 0..6
  Points stroke;
  std::vector<std::array<int32_t, 3>> expected;  // intent, type, geometry in delivered order
};

TEST_F(TaskTest, DrawnStrokesBecomeTheListsTheListenerReceives) {
  const Case cases[] = {
      {"zigzag over the word",
       true,
       zigzag(-2, 22, -2, 8, 8),
       {{QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_SCRATCH_OUT, QE_GESTURE_GEOMETRY_SCRATCH},
        {QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, QE_GESTURE_GEOMETRY_UNDEFINED}}},
      {"letter elsewhere",
       true,
       letter(100, 100),
       {{QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, QE_GESTURE_GEOMETRY_UNDEFINED}}},
      {"leftward line on empty ink",
       false,
       line(40, 10, 0, 10),
       {{QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, QE_GESTURE_GEOMETRY_UNDEFINED}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (sampler) qeReleaseObject(engine, sampler);
    if (format) qeReleaseObject(engine, format);
    sampler = format = nullptr;
    qeReleaseObject(engine, ink);
    ink = qeCreateObject(engine, QE_Ink);
    if (c.word) {
      inkStroke(letter(0, 2));
      inkStroke(letter(12, 2));
    }
    listener.lists.clear();
    listener.hullCounts.clear();
    makeSampler();
    attach();
    setDelay(0);
    draw(c.stroke);
    ASSERT_EQ(recognizers->sync(engine, recognizer), 1) << qeGetErrorMessage(engine);
    ASSERT_EQ(listener.lists.size(), 1u);
    const List& list = listener.lists[0];
    ASSERT_EQ(list.size(), c.expected.size());
    float shares = 0;
    for (size_t k = 0; k < list.size(); ++k) {
      EXPECT_EQ(list[k].intent, c.expected[k][0]) << k;
      EXPECT_EQ(list[k].type, c.expected[k][1]) << k;
      EXPECT_EQ(list[k].geometry, c.expected[k][2]) << k;
      shares += list[k].share;
    }
    EXPECT_NEAR(shares, 1.0f, 1e-5f);
    if (list.size() == 1) {
      EXPECT_FLOAT_EQ(list[0].share, 1.0f);
    }
    if (list[0].type == QE_GESTURE_TYPE_SCRATCH_OUT) {
      // Exactly the two word strokes, whole.
      ASSERT_EQ(list[0].intervals.size(), 1u);
      const QeInkInterval& i = list[0].intervals[0];
      EXPECT_EQ(i.firstStroke, 0);
      EXPECT_EQ(i.lastStroke, 1);
      EXPECT_EQ(i.firstPoint, 0.0f);
      EXPECT_EQ(i.lastPoint, 39.0f);
    }
    if (!c.word) {
      EXPECT_EQ(listener.hullCounts[0], 2) << "a straight line's hull is its two ends";
    }
  }
}

TEST_F(TaskTest, TheLastStrokesGeometryReadsBackThroughTheDebugEntries) {
  makeSampler();
  attach();
  setDelay(0);
  ASSERT_EQ(recognizers->enableDebugInfo(engine, recognizer), 1);
  Points circle;
  for (int k = 0; k <= 48; ++k) {
    const float a = 6.2831855f * static_cast<float>(k) / 48.0f;
    circle.push_back({50 + 10 * std::cos(a), 50 + 10 * std::sin(a)});
  }
  draw(circle);
  ASSERT_EQ(recognizers->sync(engine, recognizer), 1);
  float extent[4] = {};
  ASSERT_NE(recognizers->getDebugInfo_extent(engine, recognizer, extent), nullptr);
  EXPECT_NEAR(extent[0], 40, 1e-4);
  EXPECT_NEAR(extent[1], 40, 1e-3);
  EXPECT_NEAR(extent[2], 60, 1e-4);
  EXPECT_NEAR(extent[3], 60, 1e-3);
  EXPECT_EQ(recognizers->getDebugInfo_polyline(engine, recognizer, nullptr), 49);
  const int32_t hull = recognizers->getDebugInfo_convexHull(engine, recognizer, nullptr);
  EXPECT_GT(hull, 40);
  std::vector<float> points(static_cast<size_t>(2 * hull));
  EXPECT_EQ(recognizers->getDebugInfo_convexHull(engine, recognizer, points.data()), hull);
  for (int32_t k = 0; k < hull; ++k)
    EXPECT_NEAR(std::hypot(points[2 * k] - 50, points[2 * k + 1] - 50), 10, 1e-3) << k;
  EXPECT_EQ(recognizers->getDebugInfo_zigzagHullsCount(engine, recognizer), 0);
}

// The task's page-less analysis context and its API, before any stroke.
TEST_F(TaskTest, ThePagelessContextServesItsTask) {
  makeSampler();
  attach();
  auto* task = static_cast<gesture::Task*>(object<gesture::Recognizer>(recognizer)->task);
  ASSERT_NE(task, nullptr);
  auto* c = static_cast<gesture::AnalysisContext*>(task->analysisContext);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(qeServices(context)->objects->getType(context, c), QE_StrokeAnalysisContext3373);
  EXPECT_EQ(c->task, task);
  EXPECT_EQ(c->owner, task->sampler);
  const auto* api = functions<gesture::ContextApi>(QE_StrokeAnalysisContext);
  ASSERT_EQ(c->contextApi, api);
  const gesture::GestureHypothesis none{QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_SCRATCH_OUT,
                                        QE_GESTURE_GEOMETRY_SCRATCH, -1, 0, 0};
  EXPECT_EQ(api->lastRecognitionRecord(context, c, &none), nullptr);
  EXPECT_EQ(api->lastShapeRecord(context, c, &none), nullptr);
  EXPECT_EQ(api->strokeStartTime(context, c, 0), -1);
  EXPECT_EQ(api->strokeAgeTest(context, c, 0, 0, 100, 1), 1) << "no reference time: no test";
  const float box[4] = {0, 0, 10, 10};
  EXPECT_EQ(api->recentInkInBox(context, c, &none, 0, box, 100, 1), 0) << "first stroke 0";
  const auto* methods = gesture::contextMethods(c);
  EXPECT_EQ(methods->accepts(context, c, &none), 1);
  float out = -1;
  EXPECT_EQ(methods->one[4](context, c, &none, &task->selections[gesture::kCandidate0], &out), 0.0f)
      << "strike-through needs a page";
  EXPECT_EQ(out, -1.0f) << "and leaves the out score alone";

  const unsigned char wrong[2] = {};
  EXPECT_EQ(qeServices(context)->types->createObjectWithParams(context, QE_StrokeAnalysisContext3373, wrong, 2), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

// ---- decision arithmetic

TEST_F(TaskTest, WritingLikelihoodRisesWithQuickWritingAndFallsBackAfterAGesture) {
  float w = gesture::nextWritingLikelihood(0.5f, false, -1);
  EXPECT_EQ(w, 0.5f);
  w = gesture::nextWritingLikelihood(w, true, 100000);
  EXPECT_NEAR(w, 0.6810f, 0.0005f);
  w = gesture::nextWritingLikelihood(w, true, 100000);
  EXPECT_NEAR(w, 0.7896f, 0.0005f);
  EXPECT_EQ(gesture::nextWritingLikelihood(w, false, 100000), 0.5f);
  EXPECT_EQ(gesture::nextWritingLikelihood(0.5f, true, 10000000), 0.5f) << "clamped below";
}

// An entry of a built list whose combined score is the given one (geometry score 1).
bool addBuiltEntry(QeModuleContext* context, void* results, int32_t intent, int32_t type, float combined) {
  const auto* lists =
      static_cast<const QeGestureResultsFunctions*>(qeServices(context)->types->getFunctionTable(context, QE_GestureResults));
  const float pair[2] = {1.0f, 0.0f};
  QeGestureResultInput in{};
  in.intent = intent;
  in.type = type;
  in.nnClass = -1;
  in.geometryPair = pair;
  in.selectionScore = combined;
  return lists->addEntry(context, results, &in) != nullptr;
}

// The knowledge-driven task's arbitration on built lists: the list's rows, then the combined scores after.
TEST_F(TaskTest, ArbitrationWithTheNetworkRaisesOrDropsWritingAndPutsTapsFirst) {
  const auto* lists = functions<QeGestureResultsFunctions>(QE_GestureResults);
  struct Row {
    int32_t intent, type;
    float combined, after;
  };
  const std::vector<std::vector<Row>> cases = {
      {{QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_ELLIPSE, 0.6f, 0.6f},
       {QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_SCRATCH_OUT, 0.8f, 0.56f},
       {QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH, 0.2f, 0.2f}},
      {{QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, 0.9f, 0.97f},
       {QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH, 0.8f, 0.8f}},
      {{QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, 0.8f, 0.0f},
       {QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH, 0.7f, 0.7f}},
      {{QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, 0.5f, 0.5f},
       {QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH, 0.7f, 0.7f}},
      {{QE_GESTURE_INTENT_TAP, QE_GESTURE_TYPE_TAP, 0.3f, 0.6f},
       {QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_ELLIPSE, 0.6f, 0.3f}},
      {{QE_GESTURE_INTENT_TAP, QE_GESTURE_TYPE_TAP, 0.7f, 0.7f},
       {QE_GESTURE_INTENT_SELECT, QE_GESTURE_TYPE_ELLIPSE, 0.6f, 0.6f}},
      {{QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, 0.9f, 0.9f}},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    void* results = qeServices(context)->types->createObject(context, QE_GestureResults);
    ASSERT_NE(results, nullptr);
    qeServices(context)->holds->holdNewObject(context, results);
    for (const Row& row : cases[k])
      ASSERT_TRUE(addBuiltEntry(context, results, row.intent, row.type, row.combined));
    gesture::arbitrateWithNetwork(context, results);
    for (uint32_t i = 0; i < cases[k].size(); ++i)
      EXPECT_FLOAT_EQ(lists->entryAt(context, results, i)->combinedScore.raw, cases[k][i].after) << i;
    qeServices(context)->holds->releaseObject(context, results);
  }
}

TEST_F(TaskTest, ArbitrationKeepsAnUnderlineBelowAConfidentStrikeThrough) {
  void* results = qeServices(context)->types->createObject(context, QE_GestureResults);
  ASSERT_NE(results, nullptr);
  qeServices(context)->holds->holdNewObject(context, results);
  const auto* lists = functions<QeGestureResultsFunctions>(QE_GestureResults);
  struct Row {
    int32_t intent, type;
    float combined;
  } rows[] = {{QE_GESTURE_INTENT_ERASE, QE_GESTURE_TYPE_STRIKE_THROUGH, 0.7f},
              {QE_GESTURE_INTENT_DECORATE, QE_GESTURE_TYPE_UNDERLINE, 0.8f},
              {QE_GESTURE_INTENT_ADD, QE_GESTURE_TYPE_NONE, 0.5f}};
  for (const Row& row : rows) ASSERT_TRUE(addBuiltEntry(context, results, row.intent, row.type, row.combined));
  gesture::arbitrate(context, results);
  EXPECT_FLOAT_EQ(lists->entryAt(context, results, 1)->combinedScore.raw, 0.68f);
  EXPECT_FLOAT_EQ(lists->entryAt(context, results, 0)->combinedScore.raw, 0.7f);
  qeServices(context)->holds->releaseObject(context, results);
}

}  // namespace
}  // namespace gesturetest

// The kit's ink sampler on a real page: the gesture module's sampler reports back into pending strokes.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "atk/core/capture_view.h"
#include "atk/core/ink_sampler.h"
#include "atk/core/model/layout.h"
#include "model_engine.h"
#include "velinor/gesture/recognizer.h"

namespace {

using atk::core::InkSampler;
using atk::core::InkSamplerListener;
using atk::core::PendingStroke;
using atk::core::PendingStrokeState;
using atk::core::PointerInfo;
using atk::core::PointerType;
using velinor::gesture::InkSamplerFittingMode;

PointerInfo sample(float x, float y, PointerType type = PointerType::Pen, long long t = 1000) {
  PointerInfo info;
  info.x = x;
  info.y = y;
  info.pressure = 0.5f;
  info.timestamp = t;
  info.pointerType = type;
  info.pointerId = 3;
  return info;
}

velinor::ink::InkStyle style(uint32_t color, float width = 2) {
  velinor::ink::InkStyle s{};
  s.color = color;
  s.width = width;
  return s;
}

struct Recorder : InkSamplerListener {
  using InkSamplerListener::onSampleAdded;
  using InkSamplerListener::onStrokeDone;
  void onSampleAdded(std::shared_ptr<PendingStroke> stroke, unsigned) override { samples.push_back(std::move(stroke)); }
  void onStrokeDone(std::shared_ptr<PendingStroke> stroke) override { done.push_back(std::move(stroke)); }
  void onStrokeDetached(std::shared_ptr<PendingStroke> stroke, bool aborted) override {
    detached.push_back(std::move(stroke));
    abortedFlags.push_back(aborted);
  }
  std::vector<std::shared_ptr<PendingStroke>> samples, done, detached;
  std::vector<bool> abortedFlags;
};

struct Provider : Recorder, atk::core::PendingStrokeRenderingIdProvider {
  uint32_t nextRenderingId() const override { return next; }
  uint32_t allocateRenderingId() override { return next++; }
  uint32_t next = 41;
};

class InkSamplerTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    sampler = std::make_shared<InkSampler>(page.layout(), InkSamplerFittingMode::NO_FITTING);
  }
  // One stroke down, through (14, 18), up; the index penUp answers.
  int write(uint32_t color = 0xFF0000FF, PointerType type = PointerType::Pen, const std::string& classes = "s") {
    const auto s = style(color);
    sampler->penDown(sample(10, 20, type), classes, "color: red", s);
    sampler->penMove(sample(14, 18, type, 1010));
    return sampler->penUp(sample(14, 18, type, 1020));
  }
  std::shared_ptr<InkSampler> sampler;
};

TEST_F(InkSamplerTest, PenDownSetsClassesAndSmoothingByPointerType) {
  struct Case {
    PointerType type;
    const char* classes;
    const char* smoothing;
  };
  for (const Case& c : {Case{PointerType::Pen, "active-pen-input s", "none"},
                        Case{PointerType::Touch, "capacitive-pen-input s", "legacy"}}) {
    SCOPED_TRACE(c.classes);
    auto sampler = std::make_shared<InkSampler>(page.layout(), InkSamplerFittingMode::NO_FITTING);
    const int id = sampler->penDown(sample(10, 20, c.type), "s", "color: red", style(0xFF0000FF));
    const auto stroke = sampler->getCopyOfStroke(id);
    ASSERT_TRUE(stroke);
    EXPECT_EQ(stroke->styleClasses, c.classes);
    EXPECT_STREQ(stroke->inkStyle.smoothing, c.smoothing);
    EXPECT_EQ(stroke->style, "color: red");
    EXPECT_EQ(stroke->state, PendingStrokeState::Capturing);
    EXPECT_EQ(stroke->pointerType, c.type);
    EXPECT_EQ(stroke->pointerId, 3);
    EXPECT_EQ(stroke->inkSamplerId, id);
    sampler->penUp(sample(12, 20, c.type, 1010));
  }
}

TEST_F(InkSamplerTest, TheExtentGrowsSampleBySample) {
  const int id = sampler->penDown(sample(10, 20), "", "", style(0xFF0000FF, 2));
  const auto list = sampler->getPendingStrokes();
  const atk::core::Extent first = list->getExtent(static_cast<unsigned>(id));
  EXPECT_EQ(std::vector<float>({first.xmin, first.ymin, first.xmax, first.ymax}), std::vector<float>({9, 19, 11, 21}));
  sampler->penMove(sample(14, 18, PointerType::Pen, 1010));
  const atk::core::Extent second = list->getExtent(static_cast<unsigned>(id));
  EXPECT_EQ(std::vector<float>({second.xmin, second.ymin, second.xmax, second.ymax}),
            std::vector<float>({9, 17, 15, 21}));
  EXPECT_EQ(list->getInkWidth(static_cast<unsigned>(id)), 2.0f);
  sampler->penUp(sample(14, 18, PointerType::Pen, 1020));
  EXPECT_EQ(list->getStroke(static_cast<unsigned>(id)).getSampleCount_().get(), 3);
  EXPECT_EQ(sampler->getCopyOfStroke(id)->state, PendingStrokeState::Done);
  EXPECT_GE(sampler->strokeCount(), 1u);
}

TEST_F(InkSamplerTest, RenderingIdsComeFromTheProviderForVisibleStrokes) {
  auto unprovided = write(0xFF0000FF);
  EXPECT_EQ(sampler->getPendingStrokes()->getRenderingId(static_cast<unsigned>(unprovided)), 0u) << "no provider";
  auto provider = std::make_shared<Provider>();
  sampler->addListener(provider);
  const int transparent = write(0xFF000000);
  EXPECT_EQ(sampler->getPendingStrokes()->getRenderingId(static_cast<unsigned>(transparent)), 0u);
  const int opaque = write(0xFF0000FF);
  EXPECT_EQ(sampler->getPendingStrokes()->getRenderingId(static_cast<unsigned>(opaque)), 41u);
  EXPECT_EQ(provider->next, 42u);
  sampler->removeListener(provider);
  const int later = write(0xFF0000FF);
  EXPECT_EQ(sampler->getPendingStrokes()->getRenderingId(static_cast<unsigned>(later)), 0u) << "provider removed";
}

TEST_F(InkSamplerTest, ListenersGetTheirOwnCopies) {
  auto a = std::make_shared<Recorder>(), b = std::make_shared<Recorder>();
  sampler->addListener(a);
  sampler->addListener(b);
  sampler->addListener(a);  // once only
  const int id = write();
  ASSERT_EQ(a->samples.size(), 3u);
  ASSERT_EQ(b->samples.size(), 3u);
  ASSERT_EQ(a->done.size(), 1u);
  EXPECT_EQ(a->done[0]->state, PendingStrokeState::Done);
  EXPECT_NE(a->samples[0], b->samples[0]);
  a->samples[0]->layer = "changed";
  EXPECT_EQ(b->samples[0]->layer, "");
  EXPECT_EQ(sampler->getCopyOfStroke(id)->layer, "");
  sampler->setStrokeLayer(static_cast<unsigned>(id), "ink");
  EXPECT_EQ(sampler->getCopyOfStroke(id)->layer, "ink");
}

TEST_F(InkSamplerTest, DetachesTellWhetherTheStrokeWasAborted) {
  auto listener = std::make_shared<Recorder>();
  sampler->addListener(listener);
  const int written = write();
  const auto detached = sampler->detachStrokeAt(written);
  ASSERT_TRUE(detached);
  EXPECT_EQ(detached->state, PendingStrokeState::Detached);
  ASSERT_EQ(listener->abortedFlags, std::vector<bool>{false});
  EXPECT_EQ(listener->detached[0], detached) << "the list's own object";
  EXPECT_FALSE(sampler->getPendingStrokes()->hasStroke(static_cast<unsigned>(written)));

  const int aborted = sampler->penDown(sample(1, 1), "", "", style(0xFF0000FF));
  sampler->penMove(sample(3, 3, PointerType::Pen, 1010));
  EXPECT_EQ(sampler->penAbort(), aborted);
  ASSERT_EQ(listener->abortedFlags, (std::vector<bool>{false, true}));
  EXPECT_EQ(listener->detached[1]->state, PendingStrokeState::Detached);
  EXPECT_FALSE(sampler->getPendingStrokes()->hasStroke(static_cast<unsigned>(aborted)));
}

TEST_F(InkSamplerTest, AbortWithNothingToCancelChangesNothing) {
  // The engine has no stroke to cancel: its refusal comes through, the list is left as it was.
  EXPECT_THROW(sampler->penAbort(), velinor::engine::EngineError);
  EXPECT_TRUE(sampler->getCopyOfStrokes().empty());
  EXPECT_FALSE(sampler->getPendingStrokes()->hasStroke(0));
  // The refused abort is over: a later detach is not reported as aborted.
  auto listener = std::make_shared<Recorder>();
  sampler->addListener(listener);
  sampler->detachStrokeAt(write());
  EXPECT_EQ(listener->abortedFlags, std::vector<bool>{false});
  // After penUp nothing is pending: the refused cancel leaves the finished stroke Done and in its slot.
  const int done = write();
  EXPECT_THROW(sampler->penAbort(), velinor::engine::EngineError);
  ASSERT_TRUE(sampler->getCopyOfStroke(done));
  EXPECT_EQ(sampler->getCopyOfStroke(done)->state, PendingStrokeState::Done);
}

TEST_F(InkSamplerTest, ClearStrokesEmptiesTheListOrKeepsItWhenRefused) {
  write();
  // On a page a geometric recognizer has no task yet, so setting it is refused; the sampler still keeps it as
  // its handler.
  velinor::gesture::GestureRecognizer recognizer;
  EXPECT_FALSE(sampler->inkSampler().setHandler_(recognizer).valid);
  EXPECT_FALSE(sampler->clearStrokes()) << "a sampler with a handler refuses";
  EXPECT_EQ(sampler->getCopyOfStrokes().size(), 1u);
  auto plain = std::make_shared<InkSampler>(page.layout(), InkSamplerFittingMode::FITTING);
  plain->penDown(sample(1, 1), "", "", style(0xFF0000FF));
  plain->penUp(sample(3, 3, PointerType::Pen, 1010));
  EXPECT_TRUE(plain->clearStrokes());
  EXPECT_TRUE(plain->getCopyOfStrokes().empty());
}

// A listener failing inside the engine's report: the pen call finishes in the engine, then throws.
TEST_F(InkSamplerTest, AListenerFailureIsThrownOnceThePenCallReturns) {
  struct Throwing : InkSamplerListener {
    using InkSamplerListener::onSampleAdded;
    void onSampleAdded(std::shared_ptr<PendingStroke>, unsigned) override { throw std::runtime_error("listener"); }
  };
  auto throwing = std::make_shared<Throwing>();
  sampler->addListener(throwing);
  EXPECT_THROW(sampler->penDown(sample(10, 20), "", "", style(0xFF0000FF)), std::runtime_error);
  ASSERT_TRUE(sampler->getPendingStrokes()->hasStroke(0)) << "the report itself was recorded";
  sampler->removeListener(throwing);
  const int id = sampler->penUp(sample(12, 20, PointerType::Pen, 1010));
  EXPECT_EQ(sampler->getCopyOfStroke(id)->state, PendingStrokeState::Done);
  EXPECT_TRUE(sampler->detachStrokeAt(id));
}

// A listener that puts its own stroke in place when the stroke is done keeps it.
TEST_F(InkSamplerTest, AStrokeReplacedByAListenerStays) {
  struct Replacing : InkSamplerListener {
    using InkSamplerListener::onStrokeDone;
    explicit Replacing(std::shared_ptr<atk::core::SynchronizedPendingStrokes> list) : list(std::move(list)) {}
    void onStrokeDone(std::shared_ptr<PendingStroke> stroke, velinor::ink::InkStroke, velinor::ink::InkStroke) override {
      velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
      builder.addSample("FFFJ", 1.0, 1.0, 0.5, 1LL);
      replacement = builder.createStroke_().get();
      list->updateStroke(static_cast<unsigned>(stroke->inkSamplerId), replacement);
    }
    std::shared_ptr<atk::core::SynchronizedPendingStrokes> list;
    velinor::ink::InkStroke replacement;
  };
  auto replacing = std::make_shared<Replacing>(sampler->getPendingStrokes());
  sampler->addListener(replacing);
  const int id = write();
  EXPECT_EQ(sampler->getPendingStrokes()->getStroke(static_cast<unsigned>(id)), replacing->replacement);
}

// The capture view draws what a sampler holds and hands out the rendering ids.
TEST_F(InkSamplerTest, ACaptureViewReadsTheSampler) {
  auto capture = std::make_shared<atk::core::CaptureView>();
  capture->addInkSampler(sampler);
  sampler->addListener(capture);
  EXPECT_FALSE(capture->hasCaptureStrokes(true));
  const uint32_t next = capture->nextRenderingId();
  const int id = sampler->penDown(sample(10, 20), "", "", style(0xFF0000FF));
  EXPECT_TRUE(capture->hasCaptureStrokes(true));
  EXPECT_EQ(sampler->getPendingStrokes()->getRenderingId(static_cast<unsigned>(id)), next);
  sampler->penUp(sample(12, 20, PointerType::Pen, 1010));
  sampler->detachStrokeAt(id);
  EXPECT_TRUE(sampler->clearStrokes());
  EXPECT_FALSE(capture->hasCaptureStrokes(true));
}

TEST(PendingStrokeList, EmptySlotsAnswerTheEmptyValues) {
  atk::core::SynchronizedPendingStrokes list;
  list.setStroke(5, std::make_shared<PendingStroke>());
  EXPECT_TRUE(list.hasStroke(5));
  for (unsigned i : {0u, 4u, 6u, 100u}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(list.hasStroke(i));
    EXPECT_EQ(list.getRenderingId(i), 0xFFFFFFFFu);
    EXPECT_EQ(list.getInkSamplerId(i), -1);
    EXPECT_EQ(list.getInkWidth(i), 0.0f);
    const atk::core::Extent e = list.getExtent(i);
    EXPECT_EQ(std::vector<float>({e.xmin, e.ymin, e.xmax, e.ymax}),
              std::vector<float>({atk::core::EXTENT_EMPTY.xmin, atk::core::EXTENT_EMPTY.ymin,
                                  atk::core::EXTENT_EMPTY.xmax, atk::core::EXTENT_EMPTY.ymax}));
    EXPECT_TRUE(list.getStroke(i).isNull());
    EXPECT_FALSE(list.getCopyOfStroke(static_cast<int>(i)));
    EXPECT_FALSE(list.detachStroke(i));
    list.updateState(i, PendingStrokeState::Done);
    list.updateExtent(i, 0, 1);
  }
  EXPECT_FALSE(list.hasStroke(6)) << "per-slot calls past the end do not grow the list";
  EXPECT_EQ(list.getCopyOfStrokes().size(), 1u);
  EXPECT_TRUE(list.removeStroke(5));
  EXPECT_FALSE(list.hasStroke(5));
  list.setStroke(2, std::make_shared<PendingStroke>());
  EXPECT_EQ(list.getCopyOfStrokes().size(), 1u);
  list.clear();
  EXPECT_TRUE(list.getCopyOfStrokes().empty());
}

TEST(PendingStrokeList, CopiesLeaveTheCaptureViewAndKeepTheStateBlockOnlyWhenAdded) {
  atk::core::SynchronizedPendingStrokes list;
  auto stroke = std::make_shared<PendingStroke>();
  stroke->stateBlock.first = 7;
  list.setStroke(0, stroke);
  EXPECT_EQ(list.getCopyOfStroke(0)->stateBlock.first, 0u);
  list.updateState(0, PendingStrokeState::Added);
  const auto copy = list.getCopyOfStroke(0);
  EXPECT_EQ(copy->stateBlock.first, 7u);
  EXPECT_NE(copy, stroke);
}

}  // namespace

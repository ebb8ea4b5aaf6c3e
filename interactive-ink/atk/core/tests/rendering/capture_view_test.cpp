#include <gtest/gtest.h>

#include <algorithm>

#include "atk/core/capture_view.h"
#include "model_engine.h"
#include "pen_feed.h"
#include "test_page_view.h"
#include "velinor/ink/stroke.h"

namespace {

using atk::core::CaptureView;
using atk::core::Extent;
using atk::core::PendingStroke;
using atk::core::PendingStrokeState;
using test_support::TestPageView;
using namespace velinor::ink;
using test_support::PenFeed;

class CaptureViews : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(context->raw_engine(), nullptr);
    view->view(target, viewTransform);
    capture->view(target, viewTransform);
    capture->addInkSampler(pen);
  }
  size_t count(const std::string& name) {
    const auto names = target->callNames();
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
  }
  std::shared_ptr<velinor::engine::Context> context = model_engine::context();
  std::shared_ptr<atk::core::ViewTransform> viewTransform = std::make_shared<atk::core::ViewTransform>(254, 254);
  std::shared_ptr<TestPageView> target = std::make_shared<TestPageView>(400, 300, viewTransform);
  std::shared_ptr<CaptureView> capture = std::make_shared<CaptureView>();
  std::shared_ptr<CaptureView> view = capture;
  std::shared_ptr<PenFeed> pen = std::make_shared<PenFeed>(capture);
  const Extent everywhere{-1000, -1000, 1000, 1000};
};

TEST_F(CaptureViews, RenderingIdsCountFromZero) {
  auto fresh = std::make_shared<CaptureView>();
  EXPECT_EQ(fresh->allocateRenderingId(), 0u);
  EXPECT_EQ(fresh->allocateRenderingId(), 1u);
  EXPECT_EQ(fresh->allocateRenderingId(), 2u);
  EXPECT_EQ(fresh->nextRenderingId(), 3u);
  EXPECT_EQ(fresh->nextRenderingId(), 3u);
}

TEST_F(CaptureViews, SamplesInvalidateFromTheSecondOnAndRedPixelsShow) {
  auto invisible = pen->begin(0xFF000000);
  pen->sample(invisible, 1, 1);
  pen->sample(invisible, 5, 1);
  EXPECT_FALSE(capture->isUserWriting());
  EXPECT_TRUE(target->takeInvalidations().empty());
  pen->finish(invisible);

  auto red = pen->begin(0xFF0000FF);
  pen->sample(red, 10, 10);
  EXPECT_TRUE(capture->isUserWriting());
  EXPECT_TRUE(target->takeInvalidations().empty());
  pen->sample(red, 20, 10);
  auto changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].type, 4u);
  EXPECT_TRUE(changes[0].extent.almostEquals({8.5f, 8.5f, 21.5f, 11.5f}, 1e-4f));
  pen->sample(red, 25, 10, 1);  // a batch continues: no update
  EXPECT_TRUE(target->takeInvalidations().empty());
  pen->sample(red, 30, 10);
  EXPECT_EQ(target->takeInvalidations().size(), 1u);

  {
    auto canvas = target->captureCanvas();
    capture->draw(everywhere, canvas.get());
  }
  EXPECT_EQ(target->capture.pixelColor(200, 100), QColor(Qt::red));
  EXPECT_EQ(target->capture.pixelColor(200, 150), QColor(Qt::white));
  pen->finish(red);
  EXPECT_FALSE(capture->isUserWriting());
  EXPECT_TRUE(capture->hasCaptureStrokes(false));
  EXPECT_FALSE(capture->hasCaptureStrokes(true));
}

TEST_F(CaptureViews, PartialInvalidationsUseTheDifferentialExtent) {
  capture->setEnablePartialInvalidates(true);
  capture->setInvalidationExtentCoef(2);
  auto stroke = pen->begin(0x00FF00FF);
  pen->sample(stroke, 0, 0);
  pen->sample(stroke, 10, 0);
  pen->sample(stroke, 20, 0);
  const auto changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].type, 4u);
  EXPECT_NEAR(changes[1].extent.xmax, 20 + 2, 1e-4f);  // grown by width × coefficient, not by the extent
  EXPECT_GE(changes[1].extent.xmin, -2 - 1e-4f);
}

TEST_F(CaptureViews, EachIdIsDrawnOnceAndBrushlessStrokesNotAtAll) {
  auto both = pen->begin(0x0000FFFF);
  pen->sample(both, 1, 1);
  pen->sample(both, 9, 9);
  capture->delayedRemoveCaptureStroke(both);  // held while still in its sampler
  target->clearCalls();
  capture->draw(everywhere, nullptr);
  EXPECT_EQ(count("drawInkStroke"), 1u);

  auto bare = pen->begin(0x0000FFFF, nullptr);
  pen->sample(bare, 1, 1);
  pen->sample(bare, 2, 2);
  auto heldCopy = std::make_shared<PendingStroke>(*bare);
  heldCopy->inkStyle.brush = "Pen";
  capture->delayedRemoveCaptureStroke(heldCopy);
  target->clearCalls();
  capture->draw(everywhere, nullptr);
  EXPECT_EQ(count("drawInkStroke"), 1u);  // only `both`

  auto dot = pen->begin(0x0000FFFF, "Pen", 0);  // one point and no width: a degenerate extent
  pen->sample(dot, 5, 5);
  target->clearCalls();
  capture->draw(everywhere, nullptr);
  EXPECT_EQ(count("drawInkStroke"), 1u);  // a one-point extent is skipped in the sampler
  capture->delayedRemoveCaptureStroke(dot);
  target->clearCalls();
  capture->draw(everywhere, nullptr);
  EXPECT_EQ(count("drawInkStroke"), 2u);
  const auto calls = target->calls();
  EXPECT_EQ(calls.front().name, "startDraw");
  EXPECT_EQ(calls.back().name, "endDraw");
  EXPECT_EQ(count("styleChanged"), 2u);  // the dot's width differs
}

TEST_F(CaptureViews, RemovalByIdAndByStroke) {
  EXPECT_FALSE(capture->removeCaptureStroke(42u));
  auto calls = target->calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().name, "recycle");
  EXPECT_EQ(calls.back().detail, "42");
  EXPECT_TRUE(target->takeInvalidations().empty());

  auto live = pen->begin(0xFF0000FF);
  pen->sample(live, 0, 0);
  pen->sample(live, 4, 4);
  target->takeInvalidations();
  capture->removeCaptureStroke(live);
  auto changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].extent.almostEquals({-1.5f, -1.5f, 5.5f, 5.5f}, 1e-4f));

  pen->finish(live);
  ASSERT_TRUE(capture->hasCaptureStrokes(false));
  EXPECT_TRUE(capture->removeCaptureStroke(live->renderingId));
  EXPECT_FALSE(capture->hasCaptureStrokes(false));
}

TEST_F(CaptureViews, DelayedRemovalHoldsOneCopyPerIdAndNeedsAPageView) {
  auto stroke = pen->begin(0xFF0000FF);
  pen->sample(stroke, 0, 0);
  pen->sample(stroke, 4, 4);
  capture->delayedRemoveCaptureStroke(stroke);
  capture->delayedRemoveCaptureStroke(std::make_shared<PendingStroke>(*stroke));
  EXPECT_EQ(stroke->captureView.lock(), capture);
  pen->getPendingStrokes()->remove(stroke);
  EXPECT_TRUE(capture->hasCaptureStrokes(false));
  capture->removeCaptureStroke(stroke->renderingId);
  EXPECT_FALSE(capture->hasCaptureStrokes(false));

  auto detached = std::make_shared<CaptureView>();
  auto other = pen->begin(0xFF0000FF);
  detached->delayedRemoveCaptureStroke(other);
  EXPECT_FALSE(detached->hasCaptureStrokes(false));
  EXPECT_TRUE(other->captureView.expired());
}

TEST_F(CaptureViews, AcceptedStrokesAreHandedOutAndDroppedOutsideTheClip) {
  auto stroke = pen->begin(0xFF0000FF);
  pen->sample(stroke, 10, 10);
  pen->sample(stroke, 30, 10);
  pen->finish(stroke);
  EXPECT_TRUE(capture->documentAreaBegin(everywhere).empty());  // not accepted yet
  capture->onStrokeAdded(stroke->stroke);
  EXPECT_EQ(stroke->state, PendingStrokeState::Added);
  EXPECT_TRUE(capture->documentAreaBegin({100, 100, 200, 200}).empty());
  auto handed = capture->documentAreaBegin({0, 0, 50, 50});
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_TRUE(capture->hasCaptureStrokes(false));
  EXPECT_EQ(capture->documentAreaBegin({0, 0, 50, 50}).size(), 1u);  // still owned: handed again
  handed.clear();
  stroke.reset();
  EXPECT_TRUE(capture->documentAreaBegin({0, 0, 50, 50}).empty());
  EXPECT_FALSE(capture->hasCaptureStrokes(false));

  auto outside = pen->begin(0xFF0000FF);
  pen->sample(outside, 100, 100);
  pen->sample(outside, 120, 100);
  pen->finish(outside);
  capture->onStrokeAdded(outside->stroke);
  capture->clipBounds = {0, 0, 50, 50};
  target->clearCalls();
  EXPECT_TRUE(capture->documentAreaBegin({0, 0, 50, 50}).empty());
  EXPECT_FALSE(capture->hasCaptureStrokes(false));
  EXPECT_EQ(count("recycle"), 1u);
}

TEST_F(CaptureViews, DetachingClearsWithoutInvalidating) {
  auto stroke = pen->begin(0xFF0000FF);
  pen->sample(stroke, 0, 0);
  pen->sample(stroke, 4, 4);
  pen->finish(stroke);
  target->takeInvalidations();
  capture->view(nullptr, nullptr);
  EXPECT_FALSE(capture->hasCaptureStrokes(false));
  EXPECT_TRUE(target->takeInvalidations().empty());
  target->clearCalls();
  capture->draw(everywhere, nullptr);
  EXPECT_TRUE(target->calls().empty());
}

TEST_F(CaptureViews, ANewViewTransformIsCopiedIntoTheFirst) {
  auto other = std::make_shared<atk::core::ViewTransform>(100, 100);
  other->scale = 4;
  capture->view(target, other);
  EXPECT_EQ(viewTransform->scale, 4.0f);
  EXPECT_EQ(viewTransform->pixelsPerMmX, other->pixelsPerMmX);
}

TEST_F(CaptureViews, FittedStrokes) {
  auto stroke = pen->begin(0xFF0000FF);
  for (int i = 0; i < 6; ++i) pen->sample(stroke, float(i), float(i % 2));
  pen->finish(stroke);
  EXPECT_FALSE(capture->hasCaptureStrokes(true));
  EXPECT_FALSE(capture->hasStrokeFitter());
  const InkStroke fitted = capture->getFittedStroke(stroke->stroke, -1, true);
  EXPECT_GT(fitted.getSampleCount_().get(), 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "atk/core/extracted_objects.h"
#include "atk/core/file_utils.h"
#include "atk/core/model/document.h"
#include "atk/core/renderer.h"
#include "atk/core/transaction.h"
#include "velinor/document/decorations.h"
#include "model_engine.h"
#include "pen_feed.h"
#include "renderer_fixture.h"
#include "test_page_view.h"

namespace {

using test_support::Renderers;

using atk::core::Extent;
using atk::core::Renderer;
using atk::core::Transform;
using test_support::TestPageView;
using namespace std::chrono_literals;

TEST_F(Renderers, DrawOnlyWhenTheContentLayerIsAsked) {
  attach();
  for (uint32_t type : {2u, 4u, 1u, 3u, 5u}) {
    target->clearCalls();
    const auto t = static_cast<atk::core::InvalidateType>(type);
    renderer->draw({0, 0, 10, 10}, t, nullptr);
    renderer->drawSync({0, 0, 10, 10}, t, nullptr);
    renderer->drawWithoutOffscreenRendering({0, 0, 10, 10}, t, nullptr);
    EXPECT_EQ(count("startDraw"), (type & 1) ? 3u : 0u) << type;
  }
}

TEST_F(Renderers, AttachingInvalidatesEverythingAndDetachingStopsDrawing) {
  renderer->view(target, viewTransform, "");
  const auto first = target->takeInvalidations();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].whole);
  EXPECT_EQ(first[0].type, 15u);
  EXPECT_EQ(renderer->view(), target);
  renderer->view(target, viewTransform, "");  // the same page view: nothing
  EXPECT_TRUE(target->takeInvalidations().empty());
  renderer->view(nullptr, nullptr, "");
  EXPECT_EQ(renderer->view(), nullptr);
  target->clearCalls();
  renderer->draw({0, 0, 10, 10}, atk::core::InvalidateContent, nullptr);
  renderer->drawCapture({0, 0, 10, 10}, nullptr);
  EXPECT_TRUE(target->calls().empty());
}

TEST_F(Renderers, ViewportsSetTheCaptureClip) {
  renderer->setViewport({0, 0, 100, 50}, viewTransform, false);
  EXPECT_TRUE(renderer->captureView()->clipBounds.strictlyEquals({1, 1, 99, 49}));
  renderer->setViewport({0, 0, 500, 500}, viewTransform, true);
  EXPECT_TRUE(renderer->captureView()->clipBounds.strictlyEquals({1, 1, 99, 49}));
  EXPECT_EQ(renderer->renderPad()->viewScale(), 1.0f);

  // fraction 0.5: half a viewport beyond every side
  renderer->setViewport({0, 0, 100, 50}, viewTransform, false);
  EXPECT_TRUE(renderer->clampExtentToViewPort({-500, -500, 500, 500}, 0.5f, 0).strictlyEquals({-50, -25, 150, 75}));
  EXPECT_TRUE(renderer->clampExtentToViewPort({-500, -500, 500, 500}, 0, 10).strictlyEquals({10, 10, 90, 40}));
  auto fresh = std::make_shared<Renderer>(page.layout(), nullptr, atk::core::TileConfiguration::makeDefault());
  EXPECT_TRUE(fresh->clampExtentToViewPort({-5, -5, 5, 5}, 0.5f, 0).strictlyEquals({-5, -5, 5, 5}));
}

TEST_F(Renderers, WideBatchesGetNoSprite) {
  attach();
  renderer->setViewport({0, 0, 102, 52}, viewTransform, false);  // clip bounds 100 × 50
  const std::vector<velinor::document::LayoutItem> items{};
  renderer->addTemporaries(items, {0, 0, 301, 10}, Transform(1, 1, 0, 0), 0, 1, true, 1, false, false);
  EXPECT_EQ(count("createOffscreenRender"), 0u);
  renderer->addTemporaries(items, {0, 0, 300, 150}, Transform(1, 1, 0, 0), 0, 1, true, 1, false, false);
  EXPECT_EQ(count("createOffscreenRender"), 1u);
}

TEST_F(Renderers, CaptureStrokesBeforeAViewInvalidateNothing) {
  auto stroke = std::make_shared<atk::core::PendingStroke>();
  stroke->extent = {0, 0, 5, 5};
  stroke->width = 1;
  renderer->addCaptureStroke(stroke);
  renderer->pendingStrokeAssigned(nullptr, {0, 0, 1, 1});
  EXPECT_TRUE(target->takeInvalidations().empty());
  attach();
  renderer->addCaptureStroke(stroke);
  const auto changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].type, 4u);
  EXPECT_TRUE(changes[0].extent.strictlyEquals({-1, -1, 6, 6}));
}

TEST_F(Renderers, UpdateSessionsOnNothingDoNothing) {
  { atk::core::RenderingUpdateSession none(nullptr); }
  SUCCEED();
}

TEST_F(Renderers, TemporaryIdsAndNestedUpdates) {
  attach();
  auto pad = renderer->renderPad();
  {
    atk::core::RenderingUpdateSession session(renderer);
    EXPECT_EQ(pad->addTemporaries({}, Transform(1, 1, 0, 0), {1, 1, 5, 5}, 0, 1, 1, false, false,
                                  false),
              1u);
    EXPECT_EQ(pad->addTemporaries({}, Transform(1, 1, 0, 0), {10, 10, 15, 15}, 0, 1, 1, false,
                                  false, false),
              2u);
    settle();
    EXPECT_TRUE(pad->drawOrder().empty());  // nothing before the outer end
  }
  settle();
  EXPECT_EQ(pad->drawOrder(), (std::vector<uint32_t>{1, 2}));
  const auto changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 1u);  // one commit, one invalidation
  EXPECT_TRUE(changes[0].extent.strictlyEquals({0, 0, 16, 16}));
  EXPECT_EQ(changes[0].type, 1u);

  pad->removeTemporary(1);
  EXPECT_EQ(pad->addTemporaries({}, Transform(1, 1, 0, 0), {0, 0, 1, 1}, 0, 1, 1, false, false, false), 3u);
  // Unknown ids and the no-group id change nothing.
  settle();
  target->takeInvalidations();
  pad->removeTemporary(99);
  pad->updateTemporary(99, 0.5f);
  pad->updateTemporary(atk::core::RenderPad::NoGroup, Transform(2, 2, 0, 0));
  settle();
  EXPECT_TRUE(target->takeInvalidations().empty());
  EXPECT_EQ(pad->drawOrder(), (std::vector<uint32_t>{2, 3}));
}

TEST_F(Renderers, EndsFromDrawingOrWhileLockedCommitOnTheInvalidationThread) {
  attach();
  auto pad = renderer->renderPad();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  pad->invalidationScheduler().add([released] { released.wait_for(5s); }, atk::core::Scheduler::Clock::now());
  pad->beginTemporariesUpdate();
  pad->addTemporaries({}, Transform(1, 1, 0, 0), {0, 0, 1, 1}, 0, 1, 1, false, false, false);
  pad->endTemporariesUpdate(true);
  EXPECT_TRUE(pad->drawOrder().empty());
  release.set_value();
  settle();
  EXPECT_EQ(pad->drawOrder().size(), 1u);

  std::promise<void> release2;
  std::shared_future<void> released2 = release2.get_future().share();
  pad->invalidationScheduler().add([released2] { released2.wait_for(5s); }, atk::core::Scheduler::Clock::now());
  {
    atk::core::ModelLock lock(page);
    pad->addTemporaries({}, Transform(1, 1, 0, 0), {0, 0, 1, 1}, 0, 1, 1, false, false, false);
    EXPECT_EQ(pad->drawOrder().size(), 1u);
  }
  release2.set_value();
  settle();
  EXPECT_EQ(pad->drawOrder().size(), 2u);
}

TEST_F(Renderers, EqualOrdersDrawOldestFirst) {
  attach();
  auto pad = renderer->renderPad();
  {
    atk::core::RenderingUpdateSession session(renderer);
    for (int order : {1, 0, 1, -2})
      pad->addTemporaries({}, Transform(1, 1, 0, 0), {0, 0, 1, 1}, order, 1, 1, false, false, false);
  }
  settle();
  EXPECT_EQ(pad->drawOrder(), (std::vector<uint32_t>{4, 2, 1, 3}));
}

TEST_F(Renderers, SpritesFollowTheZoomPastAFifth) {
  attach();
  auto pad = renderer->renderPad();
  const uint32_t id =
      pad->addTemporaries({}, Transform(1, 1, 0, 0), {0, 0, 4, 4}, 0, 1, 1, false, true, false);
  EXPECT_EQ(count("createOffscreenRender"), 1u);
  pad->updateTemporary(id, Transform(1.19f, 1.19f, 0, 0));
  EXPECT_EQ(count("createOffscreenRender"), 1u);
  pad->updateTemporary(id, 0.3f);
  EXPECT_EQ(count("createOffscreenRender"), 1u);
  pad->updateTemporary(id, Transform(1.21f, 1.21f, 0, 0));
  EXPECT_EQ(count("createOffscreenRender"), 2u);
  settle();
  EXPECT_EQ(count("releaseOffscreenRender"), 1u);  // the replaced sprite, after the commit

  pad->addTemporaries({}, Transform(1, 1, 0, 0), {0, 0, 4, 4}, 0, 1, 1, false, true, true);
  EXPECT_EQ(count("createOffscreenRender"), 2u);  // view-scaled: never a sprite
}

TEST_F(Renderers, ModelChangesBecomeInvalidations) {
  attach();
  auto pad = renderer->renderPad();
  pad->modified(renderer->layout(), atk::core::EXTENT_PLANE);
  auto changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].whole);
  EXPECT_EQ(changes[0].type, 1u);

  renderer->pauseRendering(false);
  renderer->recreateDrawingSurfaces();  // unbounded: also while paused
  EXPECT_EQ(target->takeInvalidations().size(), 1u);
  pad->modified(renderer->layout(), {0, 0, 5, 5});
  settle();
  EXPECT_TRUE(target->takeInvalidations().empty());
  renderer->resumeRendering();
  settle();
  changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].extent.strictlyEquals({0, 0, 5, 5}));

  {
    atk::core::RenderingUpdateSession session(renderer);
    pad->modified(renderer->layout(), {0, 0, 5, 5});
    pad->modified(renderer->layout(), {20, 20, 25, 25});
    settle();
    EXPECT_TRUE(target->takeInvalidations().empty());
  }
  settle();
  changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].extent.strictlyEquals({-1, -1, 26, 26}));
}

TEST_F(Renderers, GroupsWithoutItemsAreNeverDrawn) {
  attach();
  auto pad = renderer->renderPad();
  pad->addTemporaries({}, Transform(1, 1, 0, 0), {0, 0, 50, 50}, 0, 1, 1, false, false, false);
  pad->addTemporaries({}, Transform(1, 1, 0, 0), {0, 0, 5, 5}, 0, 1, 1, false, true, false);  // with a sprite
  settle();
  EXPECT_EQ(pad->drawOrder().size(), 2u);
  target->clearCalls();
  renderer->draw({0, 0, 40, 30}, atk::core::InvalidateContent, nullptr);
  EXPECT_EQ(count("drawSprite"), 0u);
  // The empty page's painting closes its (absent) last group; no group is drawn.
  EXPECT_EQ(target->callNames(), (std::vector<std::string>{"startDraw", "groupChanged", "endDraw"}));
}

TEST_F(Renderers, AnimationsEndAtOnceWithoutAnAnimator) {
  attach();
  std::vector<float> heard;
  auto fade = std::make_shared<atk::core::animation::AlphaAnimation>(
      1.0f, 0.0f, atk::core::animation::EasingFunction::linear(atk::core::animation::AnimationDirection::In),
      atk::core::animation::Milliseconds(100), [&](float p) { heard.push_back(p); });
  renderer->addAnimationBatch({}, fade, true);
  renderer->applyAnimation(1, fade);
  EXPECT_EQ(heard, (std::vector<float>{1.0f, 1.0f}));
  settle();
  EXPECT_TRUE(renderer->renderPad()->drawOrder().empty());
}

TEST_F(Renderers, FadingPendingStrokesLeaveAtTheSecondCoveringRender) {
  attach();
  auto held = std::make_shared<atk::core::PendingStroke>();
  held->extent = {0, 0, 4, 4};
  held->width = 1;
  held->renderingId = 7;
  renderer->delayedRemoveCaptureStroke(held);
  ASSERT_TRUE(renderer->hasCaptureStrokes(false));
  auto fade = std::make_shared<atk::core::animation::PendingStrokeFadeOut>(
      renderer, std::vector<std::shared_ptr<atk::core::PendingStroke>>{held}, atk::core::animation::Milliseconds(50));
  auto group = std::make_shared<atk::core::animation::GroupInfo>();
  group->extent = {0, 0, 4, 4};
  fade->addGroupToAnimate(group);
  fade->stepRendered({1, 0, 10, 10});  // misses part of the group: not counted
  fade->stepRendered({0, 0, 10, 10});
  EXPECT_TRUE(renderer->hasCaptureStrokes(false));
  fade->stepRendered({0, 0, 10, 10});
  EXPECT_FALSE(renderer->hasCaptureStrokes(false));
  EXPECT_EQ(fade->renderedCount, 2);
}

TEST_F(Renderers, AcceptedCaptureStrokesAreRefreshedAfterTheContentDraw) {
  attach();
  auto held = std::make_shared<atk::core::PendingStroke>();
  held->extent = {0, 0, 4, 4};
  held->width = 1;
  held->state = atk::core::PendingStrokeState::Added;
  renderer->delayedRemoveCaptureStroke(held);
  renderer->draw({0, 0, 10, 10}, atk::core::InvalidateContent, nullptr);
  held.reset();  // only the drawer held it
  std::promise<void> later;
  renderer->renderPad()->invalidationScheduler().add(
      [&] { later.set_value(); }, atk::core::Scheduler::Clock::now() + std::chrono::milliseconds(20));
  ASSERT_EQ(later.get_future().wait_for(5s), std::future_status::ready);
  const auto changes = target->takeInvalidations();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().type, 4u);
  EXPECT_TRUE(changes.back().extent.strictlyEquals({0, 0, 10, 10}));
  EXPECT_FALSE(renderer->hasCaptureStrokes(false));
}

}  // namespace

namespace {

class LiveInk : public Renderers {};

TEST_F(LiveInk, FromThePenToThePixelsAndOffTheCaptureLayer) {
  attach();
  auto pen = std::make_shared<test_support::PenFeed>(renderer->captureView(),
                                                     atk::core::DocumentConfiguration::inkStrokeFormat());
  renderer->addInkSampler(pen);
  auto stroke = pen->begin(0xFF0000FF, "Pen", 1);
  pen->sample(stroke, 10, 10);
  EXPECT_TRUE(target->takeInvalidations().empty());  // the first sample invalidates nothing
  pen->sample(stroke, 20, 10);
  pen->sample(stroke, 30, 10);
  auto changes = target->takeInvalidations();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].type, 4u);
  {
    auto canvas = target->captureCanvas();
    renderer->drawCapture({0, 0, 40, 30}, canvas.get());
  }
  EXPECT_EQ(target->capture.pixelColor(200, 100), QColor(Qt::red));
  EXPECT_EQ(target->capture.pixelColor(200, 150), QColor(Qt::white));

  pen->finish(stroke);  // held until the model has drawn it
  ASSERT_TRUE(renderer->hasCaptureStrokes(false));
  {
    atk::core::Transaction transaction{velinor::engine::IVersionable(page._page())};
    page.ink().addStroke_(stroke->stroke).get();
    transaction.commit();
  }
  settle();
  changes = target->takeInvalidations();
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().type, 1u);  // the render pad heard the model change
  EXPECT_TRUE(changes.back().extent.intersects({10, 10, 30, 10}));
  {
    auto canvas = target->contentCanvas();
    renderer->draw({0, 0, 40, 30}, atk::core::InvalidateContent, canvas.get());
  }
  EXPECT_EQ(target->content.pixelColor(200, 150), QColor(Qt::white));
  EXPECT_EQ(target->capture.pixelColor(200, 150), QColor(Qt::white));
}

TEST_F(LiveInk, DetachingTheViewStopsListening) {
  attach();
  renderer->view(nullptr, nullptr, "");
  auto held = std::make_shared<atk::core::PendingStroke>();
  held->extent = {0, 0, 4, 4};
  renderer->captureView()->view(target, viewTransform);  // hold it without the renderer's listening
  renderer->delayedRemoveCaptureStroke(held);
  velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
  builder.addSample("FFFJ", 1.0, 1.0, 0.5, 1LL);
  builder.addSample("FFFJ", 3.0, 3.0, 0.5, 2LL);
  held->stroke = builder.createStroke_().get();
  {
    atk::core::Transaction transaction{velinor::engine::IVersionable(page._page())};
    page.ink().addStroke_(held->stroke).get();
    transaction.commit();
  }
  EXPECT_NE(held->state, atk::core::PendingStrokeState::Added);
  settle();
  EXPECT_TRUE(target->takeInvalidations().empty());
}

}  // namespace

namespace {

size_t liveListeners(const atk::core::Layout& layout, bool ink) {
  atk::core::Layout::Data* data = atk::core::Layout::user_data(&layout);
  std::lock_guard<std::mutex> lock(data->mutex);
  size_t live = 0;
  if (ink) {
    for (const auto& entry : data->inkListeners) live += entry.expired() ? 0 : 1;
  } else {
    for (const auto& entry : data->layoutListeners) live += entry.expired() ? 0 : 1;
  }
  return live;
}

TEST_F(Renderers, ListeningFollowsTheView) {
  const atk::core::Layout layout = renderer->layout();
  EXPECT_EQ(liveListeners(layout, true), 0u);
  EXPECT_EQ(liveListeners(layout, false), 0u);
  attach();
  EXPECT_EQ(liveListeners(layout, true), 1u);   // the capture view
  EXPECT_EQ(liveListeners(layout, false), 1u);  // the render pad
  renderer->view(nullptr, nullptr, "");
  EXPECT_EQ(liveListeners(layout, true), 0u);
  EXPECT_EQ(liveListeners(layout, false), 0u);
}

}  // namespace

namespace {

TEST_F(LiveInk, HidingNothingChangesNothing) {
  attach();
  auto pad = renderer->renderPad();
  // Ink on no layer is selected ink but no layout item: such a selection is empty too.
  auto pen = std::make_shared<test_support::PenFeed>(renderer->captureView(),
                                                     atk::core::DocumentConfiguration::inkStrokeFormat());
  auto stroke = pen->begin(0xFF0000FF, "Pen", 1);
  for (float x : {10.0f, 20.0f, 30.0f}) pen->sample(stroke, x, 10);
  pen->finish(stroke);
  {
    atk::core::Transaction transaction{velinor::engine::IVersionable(page._page())};
    page.ink().addStroke_(stroke->stroke).get();
    transaction.commit();
  }
  settle();
  target->takeInvalidations();
  atk::core::Selection all(page.layout());
  all.selectAll();
  for (const atk::core::Selection& selection : {atk::core::Selection(page.layout()), all}) {
    renderer->addToCutSelection(selection);
    renderer->removeFromCutSelection(selection);
    pad->hide(selection, true);
  }
  settle();
  EXPECT_TRUE(target->takeInvalidations().empty());
  EXPECT_TRUE(pad->cutSelection().isEmpty());
  EXPECT_TRUE(pad->animatedSelection().isEmpty());
}

}  // namespace

namespace {

TEST_F(Renderers, ObjectTemporariesDrawTheirExtractedImage) {
  attach();
  auto& clock = atk::core::extractionClock();
  const auto saved = clock;
  clock = [] { return int64_t{0x2a}; };
  const velinor::ink::Rectangle box{2, 2, 6, 4};
  const auto image = velinor::document::ILayoutItemFactory::createObject_("embedded.png", &box, "image/png").get();
  const auto pdf = velinor::document::ILayoutItemFactory::createObject_("doc.pdf", &box, "application/pdf").get();
  const uint32_t shown = renderer->addTemporary(image, Transform(1, 1, 0, 0), 0, 1, 1, false, false);
  renderer->addTemporary(pdf, Transform(1, 1, 0, 0), 0, 1, 1, false, false);
  clock = saved;
  settle();
  ASSERT_EQ(renderer->renderPad()->drawOrder().size(), 2u);
  atk::core::TemporaryPadGroup group;
  ASSERT_TRUE(renderer->renderPad()->displayedGroup(shown, group));
  ASSERT_EQ(group.items.size(), 1u);
  const auto* info = dynamic_cast<const atk::core::IdentifiableObjectInfo*>(group.items[0].get());
  ASSERT_NE(info, nullptr);
  // The page holds no such object: nothing is written, but the item keeps the name it was given.
  EXPECT_EQ(info->imagePath, atk::core::getNormalizedPath(folder.path.string() + "/000000000000002a.png"));
  target->clearCalls();
  renderer->draw({0, 0, 40, 30}, atk::core::InvalidateContent, nullptr);
  std::vector<std::string> objects;
  for (const auto& call : target->calls())
    if (call.name == "drawObject") objects.push_back(call.detail);
  ASSERT_EQ(objects.size(), 1u);  // the PDF draws nothing
  EXPECT_EQ(objects[0], info->imagePath + "|image/png");
}

}  // namespace

namespace {

class ModelPainting : public Renderers {
 protected:
  void drawContent() {
    target->content.fill(Qt::white);
    auto canvas = target->contentCanvas();
    renderer->draw({0, 0, 40, 30}, atk::core::InvalidateContent, canvas.get());
  }
};

TEST_F(ModelPainting, TheContentLayerShowsTheModelAndLeavesCutItemsOut) {
  attach();
  const atk::core::Selection written = writeRedStroke();
  settle();
  drawContent();
  EXPECT_EQ(target->content.pixelColor(200, 100), QColor(Qt::red));
  EXPECT_EQ(target->content.pixelColor(200, 150), QColor(Qt::white));
  EXPECT_GE(count("drawStroke"), 1u);

  ASSERT_FALSE(written.isEmpty());  // a straight stroke: its selection's extent is flat
  renderer->addToCutSelection(written);
  settle();
  ASSERT_FALSE(renderer->renderPad()->cutSelection().isEmpty());
  drawContent();
  EXPECT_EQ(target->content.pixelColor(200, 100), QColor(Qt::white));  // cut: not painted from the model
  renderer->removeFromCutSelection(written);
  settle();
  drawContent();
  EXPECT_EQ(target->content.pixelColor(200, 100), QColor(Qt::red));
}

TEST_F(ModelPainting, StylesAreAnnouncedOncePerStyleRun) {
  attach();
  writeRedStroke();
  writeRedStroke();
  writeStroke(0x0000FFFF, {10, 20}, 20, "color:#0000ffff;");
  settle();
  target->clearCalls();
  drawContent();
  std::vector<std::string> sequence;
  for (const auto& name : target->callNames())
    if (name == "styleChanged" || name == "drawStroke") sequence.push_back(name);
  EXPECT_EQ(sequence, (std::vector<std::string>{"styleChanged", "drawStroke", "drawStroke", "styleChanged",
                                                "drawStroke"}));
}

}  // namespace

namespace {

TEST_F(Renderers, StrokeTemporariesDrawInTheirStyleAtTheGroupsOpacity) {
  attach();
  auto pen = std::make_shared<test_support::PenFeed>(renderer->captureView(),
                                                     atk::core::DocumentConfiguration::inkStrokeFormat());
  auto stroke = pen->begin(0xFF0000FF, "Pen", 1);
  for (float x : {10.0f, 20.0f, 30.0f}) pen->sample(stroke, x, 10);
  pen->finish(stroke);
  velinor::document::LayoutItemStroke item;
  {
    atk::core::ModelLock lock(page);
    item = velinor::document::LayoutItemStroke(stroke->stroke, page.layout()._layout(), "",
                                               "color:#ff0000ff; -velinor-pen-width:1;");
  }
  renderer->addTemporary(item, Transform(1, 1, 0, 0), 0, 0.5f, 1, false, false);
  settle();
  target->content.fill(Qt::white);
  {
    auto canvas = target->contentCanvas();
    renderer->draw({0, 0, 40, 30}, atk::core::InvalidateContent, canvas.get());
  }
  const QColor shown = target->content.pixelColor(200, 100);
  EXPECT_EQ(shown.red(), 255);
  EXPECT_GT(shown.green(), 100);  // half transparent over white
  EXPECT_LT(shown.green(), 160);
}

}  // namespace

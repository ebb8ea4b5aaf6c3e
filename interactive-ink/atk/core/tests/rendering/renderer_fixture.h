// A renderer on a real page of a fresh document, with the test render target (400 x 300 pixels, 10 pixels per
// millimetre) to attach.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "atk/core/model/document.h"
#include "atk/core/renderer.h"
#include "atk/core/transaction.h"
#include "model_engine.h"
#include "pen_feed.h"
#include "test_page_view.h"

namespace test_support {

class Renderers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(model_engine::context());
    model_engine::refuseLocks(0);
    document = atk::core::Document::open(folder.file("r.qvn"), true);
    document->addPage();
    page = document->page(0);
    renderer = std::make_shared<atk::core::Renderer>(page.layout(), nullptr,
                                                     atk::core::TileConfiguration::makeDefault());
  }
  void attach() {
    renderer->view(target, viewTransform, folder.path.string());
    renderer->setViewport({0, 0, 40, 30}, viewTransform, false);
    target->takeInvalidations();
    target->clearCalls();
  }
  // Everything queued on the invalidation thread until now has run.
  void settle() {
    std::promise<void> done;
    renderer->renderPad()->invalidationScheduler().add([&] { done.set_value(); },
                                                        atk::core::Scheduler::Clock::now());
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  }
  // A stroke from the pen feed through the given x positions at height y, written into the document layer.
  atk::core::Selection writeStroke(uint32_t colour, std::initializer_list<float> xs, float y, const std::string& style) {
    auto pen = std::make_shared<PenFeed>(renderer->captureView(), atk::core::DocumentConfiguration::inkStrokeFormat());
    auto stroke = pen->begin(colour, "Pen", 1);
    for (float x : xs) pen->sample(stroke, x, y);
    pen->finish(stroke);
    atk::core::ModelLock lock(page);
    atk::core::Layout layout = page.layout();
    return layout.addStroke(stroke->stroke, "", style, atk::core::Layout::DOCUMENT_LAYER_NAME);
  }
  // Red, 1 mm wide, from (10, 10) to (30, 10) mm.
  atk::core::Selection writeRedStroke() {
    return writeStroke(0xFF0000FF, {10, 20, 30}, 10, "color:#ff0000ff; -velinor-pen-width:1;");
  }
  size_t count(const std::string& name) {
    const auto names = target->callNames();
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
  }
  model_engine::TempFolder folder;
  std::shared_ptr<atk::core::Document> document;
  atk::core::Page page;
  std::shared_ptr<atk::core::Renderer> renderer;
  std::shared_ptr<atk::core::ViewTransform> viewTransform = std::make_shared<atk::core::ViewTransform>(254, 254);
  std::shared_ptr<TestPageView> target = std::make_shared<TestPageView>(400, 300, viewTransform);
};

}  // namespace test_support

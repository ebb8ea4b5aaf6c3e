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
#include "model_engine.h"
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

// The rendering pipeline in a process that never configures an engine context.
#include <gtest/gtest.h>

#include <stdexcept>

#include "atk/core/capture_view.h"
#include "test_page_view.h"
#include "velinor/engine/context.h"

namespace {

TEST(RenderingWithoutContext, CaptureDrawThrowsBeforeStartingToDraw) {
  ASSERT_EQ(velinor::engine::Context::raw_engine(), nullptr);
  auto transform = std::make_shared<atk::core::ViewTransform>(254, 254);
  auto target = std::make_shared<test_support::TestPageView>(10, 10, transform);
  auto capture = std::make_shared<atk::core::CaptureView>();
  capture->view(target, transform);
  try {
    capture->draw({0, 0, 1, 1}, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Context not configured");
  }
  EXPECT_TRUE(target->calls().empty());
}

}  // namespace

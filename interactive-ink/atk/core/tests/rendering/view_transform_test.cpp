#include <gtest/gtest.h>

#include "atk/core/view_transform.h"
#include "model_engine.h"

namespace {

using atk::core::Transform;
using atk::core::ViewTransform;
using atk::core::ViewTransformListener;

struct Recorder : ViewTransformListener {
  int calls = 0;
  Transform last{1, 1, 0, 0};
  void onViewTransformChanged(const ViewTransform&, const Transform& transform) override {
    ++calls;
    last = transform;
  }
};

TEST(ViewTransforms, ListenersGetTheScaledTransformWithThePositiveOffset) {
  ViewTransform view(200, 200);
  view.offset = {10, 20};
  view.scale = 2;
  auto listener = std::make_shared<Recorder>();
  view.addListener(listener);
  ASSERT_EQ(listener->calls, 1);
  EXPECT_FLOAT_EQ(listener->last.m00, 3.937008f);
  EXPECT_FLOAT_EQ(listener->last.m11, 3.937008f);
  EXPECT_EQ(listener->last.m01, 0.0f);
  EXPECT_EQ(listener->last.m10, 0.0f);
  EXPECT_EQ(listener->last.m02, 10.0f);
  EXPECT_EQ(listener->last.m12, 20.0f);
}

TEST(ViewTransforms, DuplicateNullAndExpiredListeners) {
  ViewTransform view(254, 254);
  auto first = std::make_shared<Recorder>();
  view.addListener(first);
  view.addListener(first);
  view.addListener(nullptr);
  EXPECT_EQ(first->calls, 1);
  auto second = std::make_shared<Recorder>();
  view.addListener(second);
  EXPECT_EQ(first->calls, 2);  // everybody hears the current transform again
  second.reset();
  view.notify();
  EXPECT_EQ(first->calls, 3);
  view.removeListener(std::make_shared<Recorder>());
  view.notify();
  EXPECT_EQ(first->calls, 4);
  view.removeListener(first);
  view.notify();
  EXPECT_EQ(first->calls, 4);
}

TEST(ViewTransforms, ACopyHasNoListeners) {
  ViewTransform view(254, 254);
  auto listener = std::make_shared<Recorder>();
  view.addListener(listener);
  ViewTransform copy = view;
  copy.scale = 3;
  copy.notify();
  EXPECT_EQ(listener->calls, 1);
  EXPECT_EQ(copy.pixelsPerMmX, view.pixelsPerMmX);
}

TEST(ViewTransforms, FitToWidthCentresTheWidth) {
  for (float ymax : {500.0f, 1.0f}) {
    const ViewTransform fit = ViewTransform::fitToWidth({0, 0, 100, ymax}, 20.7f, 0, 254, 254, 980, 1000);
    EXPECT_FLOAT_EQ(fit.scale, 1000.0f / 960.0f);
    EXPECT_NEAR(fit.offset.x, -10, 1e-3);
    EXPECT_NEAR(fit.offset.y, 4.8f, 1e-3);
    EXPECT_NEAR(100 * fit.pixelsPerMmX / fit.scale - fit.offset.x, 970, 1e-3);
    EXPECT_NEAR(0.5f * fit.pixelsPerMmY / fit.scale - fit.offset.y, 0, 1e-3);
  }
}

}  // namespace

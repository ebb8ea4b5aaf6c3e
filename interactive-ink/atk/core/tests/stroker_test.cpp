#include <gtest/gtest.h>

#include "atk/core/color_utils.h"
#include "atk/core/pending_stroke.h"
#include "atk/core/stroker.h"

namespace {

using atk::core::Stroker;

TEST(Brushes, IndicesCoefficientsAndNames) {
  const std::tuple<const char*, int, float> cases[] = {
      {"DynamicEnvelopePolyline", 7, 0.5f},  // the earliest row decides
      {"QuadBezier", 8, 0.6f},
      {"FountainPen", 1, 0.45374113f},
      {"Square", 6, 1.5084945f},
      {"dash", 9, 0.5f},
      {"", 0, 0.41690385f},
      {"polyline", 0, 0.41690385f},  // case-sensitive
  };
  for (const auto& [name, index, coefficient] : cases) {
    EXPECT_EQ(Stroker::getBrushIndex(name), index) << name;
    EXPECT_EQ(Stroker::getBrushWidthCoef(name), coefficient) << name;
  }
  EXPECT_EQ(Stroker::getBrushName(2), "CalligraphicQuill");
  EXPECT_EQ(Stroker::getBrushName(10), "default");
}

TEST(Brushes, PendingStrokeWidth) {
  velinor::ink::InkStyle style = atk::core::defaultInkStyle();
  style.width = 2;
  style.brush = "Highlighter";
  const atk::core::PendingStroke highlighted(3, {}, "", "", style, {}, atk::core::PointerType::Pen,
                                             atk::core::ButtonType::Primary, 1, "");
  EXPECT_EQ(highlighted.width, 2 * 0.53298396f);
  EXPECT_EQ(highlighted.inkSamplerId, 3);
  EXPECT_EQ(highlighted.state, atk::core::PendingStrokeState::Capturing);
  style.brush = "";
  EXPECT_EQ((atk::core::PendingStroke(0, {}, "", "", style, {}, atk::core::PointerType::Pen,
                                      atk::core::ButtonType::Primary, 1, ""))
                .width,
            2.0f);
}

}  // namespace

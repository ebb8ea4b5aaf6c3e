#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "atk/core/extracted_objects.h"
#include "atk/core/painter.h"
#include "model_engine.h"
#include "test_page_view.h"

namespace {

using atk::core::GuideDash;
using atk::core::Painter;
using test_support::TestPageView;

class Painters : public ::testing::Test {
 protected:
  std::vector<std::string> lines() {
    std::vector<std::string> found;
    for (const auto& call : target->calls())
      if (call.name == "drawLine") found.push_back(call.detail);
    return found;
  }
  velinor::ink::InkStyle guideStyle(const char* brush, uint32_t color = 0x000000FF) {
    velinor::ink::InkStyle style{};
    style.color = color;
    style.brush = brush;
    return style;
  }
  std::shared_ptr<atk::core::ViewTransform> view = std::make_shared<atk::core::ViewTransform>(254, 254);
  std::shared_ptr<TestPageView> target = std::make_shared<TestPageView>(100, 100, view);
};

TEST_F(Painters, GuideLinesLieInTheWidenedExtent) {
  const struct {
    int32_t count, first;
    std::vector<std::string> expected;
  } table[] = {
      {3, 0, {"0,10,50,10,00", "0,15,50,15,00", "0,20,50,20,00"}},
      {3, 2, {"0,20,50,20,00", "0,25,50,25,00", "0,30,50,30,00"}},
  };
  for (const auto& row : table) {
    target->clearCalls();
    Painter painter(target, view, {0, 0, 100, 100}, nullptr);
    painter.styleChanged(guideStyle("Pen"), 3269);
    painter.drawGuideLines({QE_HORIZONTAL_LINE_SET, 0, 10, 5, row.count, row.first, 0, 50}, "g");
    EXPECT_EQ(lines(), row.expected);
    const auto calls = target->calls();
    EXPECT_EQ(calls[1].name, "startItem");
    EXPECT_EQ(calls.back().name, "endItem");
  }
  target->clearCalls();
  Painter unbounded(target, view, {0, 0, 10, 10}, nullptr);
  unbounded.drawGuideLines({QE_VERTICAL_LINE_SET, 0, 0, 5, 0, 0, 0, 1}, "v");
  EXPECT_EQ(lines(), (std::vector<std::string>{"0,0,0,1,00", "5,0,5,1,00", "10,0,10,1,00"}));
}

TEST_F(Painters, DashPatternsFromTheGuideBrush) {
  const struct {
    const char* brush;
    std::vector<std::string> expected;
  } table[] = {
      {"dash.4,2,0,true", {"0,1,4,1,00", "6,1,10,1,00", "12,1,13,1,00"}},
      {"dash.4,2,0.5,true", {"0,1,2,1,00", "4,1,8,1,00", "10,1,13,1,00"}},
      {"dash.4,2,0.5,false", {"1,1,5,1,00", "7,1,11,1,00"}},
      {"Pen", {"0,1,13,1,00"}},
      {"dash.0,0,0,true", {"0,1,13,1,00"}},  // no progress: solid
  };
  for (const auto& row : table) {
    target->clearCalls();
    Painter painter(target, view, {0, 0, 100, 100}, nullptr);
    painter.styleChanged(guideStyle(row.brush), 3269);
    painter.drawGuideLines({QE_HORIZONTAL_LINE_SET, 0, 1, 5, 1, 0, 0, 13}, "g");
    EXPECT_EQ(lines(), row.expected) << row.brush;
  }
}

TEST_F(Painters, DashesBeforeTheCullEdgeAreSkipped) {
  Painter painter(target, view, {10, 0, 100, 100}, nullptr);
  painter.styleChanged(guideStyle("dash.4,2,0,true"), 3269);
  painter.drawGuideLines({QE_HORIZONTAL_LINE_SET, 0, 1, 5, 1, 0, 0, 13}, "g");
  EXPECT_EQ(lines(), (std::vector<std::string>{"6,1,10,1,00", "12,1,13,1,00"}));
}

TEST_F(Painters, UnplaceableGuidesDrawNothing) {
  for (float gap : {0.0f, -5.0f, NAN, INFINITY}) {
    target->clearCalls();
    Painter painter(target, view, {0, 0, 100, 100}, nullptr);
    painter.drawGuideLines({QE_HORIZONTAL_LINE_SET, 0, 1, gap, 0, 0, 0, 13}, "g");
    EXPECT_TRUE(lines().empty()) << gap;
  }
  target->clearCalls();
  Painter painter(target, view, {0, 0, 100, 100}, nullptr);
  painter.drawGuideLines({7, 0, 1, 5, 0, 0, 0, 13}, "g");
  EXPECT_TRUE(lines().empty());
}

TEST_F(Painters, GuideBrushesAndTransparency) {
  Painter painter(target, view, {0, 0, 100, 100}, nullptr);
  painter.styleChanged(guideStyle("Pen;dash.4,2,0,true;Other"), 3269);
  EXPECT_EQ(painter.guideDash(), "dash.4,2,0,true");
  EXPECT_EQ(painter.guideBrush(), "Pen;;Other");
  EXPECT_EQ(target->calls().back().detail, "Pen;;Other");
  painter.styleChanged(guideStyle("Pen;dash.4,2,0,true;Other"), 3264);  // not a guide: unchanged
  EXPECT_EQ(target->calls().back().detail, "Pen;dash.4,2,0,true;Other");

  painter.styleChanged(guideStyle("Pen", 0x00000000), 3269);
  EXPECT_TRUE(painter.transparent());
  target->clearCalls();
  painter.drawGuideLines({QE_HORIZONTAL_LINE_SET, 0, 1, 5, 1, 0, 0, 13}, "g");
  EXPECT_TRUE(target->calls().empty());
  painter.styleChanged(guideStyle("Pen"), 3264);
  EXPECT_FALSE(painter.transparent());

  target->clearCalls();
  painter.visitLayer("layer", 0xFFFFFF00);
  EXPECT_EQ(target->calls().at(0).name, "background");
}

TEST_F(Painters, ParsedDashes) {
  const GuideDash full = GuideDash::parse("dash.4,2,0.5,true");
  EXPECT_TRUE(full.dashed && full.phaseIsDash);
  EXPECT_EQ(full.dash, 4);
  EXPECT_EQ(full.phase, 0.5);
  const GuideDash partial = GuideDash::parse("dash.3");
  EXPECT_EQ(partial.dash, 3);
  EXPECT_EQ(partial.gap, 0);
  EXPECT_FALSE(partial.phaseIsDash);
  EXPECT_FALSE(GuideDash::parse("Pen").dashed);
  EXPECT_EQ(GuideDash::parse("dash. +1.5,x,2,truer").dash, 1.5);
  EXPECT_TRUE(GuideDash::parse("dash. +1.5,x,2,truer").phaseIsDash);
}

TEST_F(Painters, AdjustedStyles) {
  velinor::ink::InkStyle style{};
  style.color = 0x112233FF;
  style.fillColor = 0x44556680;
  style.width = 2;
  style.fontSize = 10;
  const auto same = atk::core::adjustedStyle(style, 1, 1);
  EXPECT_EQ(same.color, style.color);
  const auto half = atk::core::adjustedStyle(style, 0.5f, 2);
  EXPECT_EQ(half.color, 0x1122337Fu);  // 255 becomes 127
  EXPECT_EQ(half.fillColor, 0x44556640u);
  EXPECT_EQ(half.width, 4.0f);
  EXPECT_EQ(half.fontSize, 20.0f);
}

TEST_F(Painters, TheSingleGlyphFlagComesFromTheRenderTarget) {
  Painter painter(true, target, view, {0, 0, 1, 1}, nullptr);
  EXPECT_TRUE(painter.prepareObjects());
  EXPECT_FALSE(painter.singleGlyphStrings());
}

}  // namespace

namespace {

TEST(ExtractedObjects, OneMillisecondTwoImagesTwoFiles) {
  ASSERT_TRUE(model_engine::context());  // paths are normalised by the engine's file services
  const std::string directory = ::testing::TempDir() + "extracted_objects_test";
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  std::map<std::string, std::string> recorded;
  const std::string first = atk::core::extractedObjectPath(directory, ".png", 0x18c2a5f3e01, recorded);
  EXPECT_EQ(first, directory + "/0000018c2a5f3e01.png");
  std::ofstream(first) << "png";
  const std::string second = atk::core::extractedObjectPath(directory, ".png", 0x18c2a5f3e01, recorded);
  EXPECT_EQ(second, directory + "/0000018c2a5f3e02.png");
  recorded["b"] = second;  // recorded but not written (its extraction may have failed): still taken
  EXPECT_EQ(atk::core::extractedObjectPath(directory, ".png", 0x18c2a5f3e01, recorded),
            directory + "/0000018c2a5f3e03.png");
  EXPECT_EQ(atk::core::extractedObjectPath(directory, ".jpg", 0x18c2a5f3e01, recorded),
            directory + "/0000018c2a5f3e01.jpg");

  auto& clock = atk::core::extractionClock();
  EXPECT_GT(clock(), 0x18c2a5f3e01);  // the system clock in milliseconds
  const auto saved = clock;
  clock = [] { return int64_t{42}; };
  EXPECT_EQ(clock(), 42);
  clock = saved;
  std::filesystem::remove_all(directory);
}

}  // namespace

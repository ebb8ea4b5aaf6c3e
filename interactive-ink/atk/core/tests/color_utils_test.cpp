#include <gtest/gtest.h>

#include <stdexcept>

#include "atk/core/color_utils.h"

namespace {

using atk::core::ColorUtils;

TEST(Colors, ClassesFromColours) {
  const std::pair<unsigned, const char*> text[] = {{0x000000FF, "black-color"}, {0x12345678, ""}};
  for (const auto& [color, name] : text) EXPECT_EQ(ColorUtils::colorSelectorFromColor(color), name) << color;
  const std::pair<unsigned, const char*> highlight[] = {{0xFF405066, "red-color"},
                                                        {0xFF1A40FF, "red-color"},
                                                        {0xFFED2666, "black-color"},
                                                        {0x1A9FFF66, "indigo-color"},
                                                        {0x12345678, ""}};
  for (const auto& [color, name] : highlight)
    EXPECT_EQ(ColorUtils::highlightColorSelectorFromColor(color), name) << std::hex << color;
  EXPECT_EQ(ColorUtils::colorSelectorFromStyleSelector("selectorStroke black-color-decoration highlight-red-color"),
            "highlight-red-color");
  EXPECT_EQ(ColorUtils::colorSelectorFromStyleSelector("selectorStroke selector-lasso"), "");
  EXPECT_EQ(ColorUtils::colors().size(), 8u);
  EXPECT_EQ(ColorUtils::fullColors().size(), 19u);
  EXPECT_EQ(ColorUtils::fullColors()[18], "blue-bic-color");
}

TEST(Colors, Texts) {
  EXPECT_EQ(ColorUtils::styleFromColor("black-color", ColorUtils::COLORS.at("black-color")),
            ".black-color { color: #000000FF;} \n.black-color-decoration {-velinor-text-decoration-background-color:"
            "#FFED2666 ; -velinor-text-decoration-color: #000000FF;} \n");
  EXPECT_EQ(ColorUtils::RGBA_to_ARGB("#1A8CFFFF"), "#FF1A8CFF");
  EXPECT_EQ(ColorUtils::RGBA_to_ARGB("#123456"), "#123456");
  EXPECT_THROW(ColorUtils::RGBA_to_ARGB("#12345"), std::out_of_range);
  EXPECT_EQ(ColorUtils::ARGB_to_RGBA("80FF0000"), "#FF000080");
  EXPECT_EQ(ColorUtils::highlightColorFromStyle("red-color", true), "#66FF4050");
  EXPECT_THROW(ColorUtils::foregroundColorFromStyle("no-color", false), std::out_of_range);
  EXPECT_EQ(ColorUtils::colorToStringRGBA(0x0000000A), "0000000a");
  EXPECT_EQ(ColorUtils::stylePropertyFromColor("color", 0xFF0000FF), "color: #ff0000ff;");
  EXPECT_EQ(ColorUtils::overrideStyleFromColor(0x1A8CFFFF, true, true, true),
            "-velinor-text-decoration-color: #1a8cffff;-velinor-text-decoration-background-color: #1a8cff66;"
            "color: #1a8cffff;");
  EXPECT_EQ(ColorUtils::overrideStyleFromColor(0x1A8CFFFF, false, false, false), "");
  EXPECT_EQ(ColorUtils::colorsStyle().find(".blue-bic-color-decoration"), ColorUtils::colorsStyle().rfind(".blue-bic-color-decoration"));
  EXPECT_EQ(atk::core::defaultInkStyle().fillColor, 0xFFFFFF00u);
  EXPECT_STREQ(atk::core::defaultInkStyle().endArrowType, "default");
}

}  // namespace

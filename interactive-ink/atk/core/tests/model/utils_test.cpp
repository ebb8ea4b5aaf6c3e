// Model utilities, page formats, colour coordinates, office constants and grapheme clusters.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "atk/core/model/document.h"
#include "atk/core/model/grapheme_iterator.h"
#include "atk/core/model/page_format.h"
#include "atk/core/model/utils.h"
#include "model_engine.h"
#include "velinor/ink/stroke.h"

namespace {

using atk::core::Utils;
using velinor::ink::InkStroke;
using velinor::ink::InkStrokeBuilder;
using velinor::ink::InkStrokeFormatBuilder;

class UtilsTest : public model_engine::ModelTest {};

// A stroke of channels X, Y and T (in `timeUnit`), one sample per (x, y, t).
InkStroke strokeOf(const std::string& timeUnit, const std::vector<std::array<double, 3>>& samples) {
  InkStrokeFormatBuilder builder;
  builder.addChannel_("X").get();
  builder.addChannel_("Y").get();
  builder.addChannel_("T").get();
  builder.setChannelUnit_("T", timeUnit).get();
  InkStrokeBuilder stroke(builder.createStrokeFormat_().get());
  for (const auto& s : samples) stroke.addSample("FFJ", s[0], s[1], static_cast<long long>(s[2]));
  return stroke.createStroke_().get();
}

TEST_F(UtilsTest, PathsOfStrokes) {
  // The kit's own format: pressure and milliseconds as stored.
  InkStrokeBuilder kit(atk::core::DocumentConfiguration::inkStrokeFormat());
  kit.addSample("FFFJ", 1.0, 2.0, 0.25, static_cast<long long>(100));
  kit.addSample("FFFJ", 1.0, 2.0, 0.5, static_cast<long long>(110));
  kit.addSample("FFFJ", 3.0, 4.0, 0.75, static_cast<long long>(120));
  kit.addSample("FFFJ", 1.0, 2.0, 1.0, static_cast<long long>(130));
  const InkStroke stroke = kit.createStroke_().get();
  const atk::core::Path all = Utils::extract_path(stroke, false);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_FLOAT_EQ(all.samples()[2].pressure, 0.75f);
  EXPECT_EQ(all.samples()[3].timestamp, 130);
  EXPECT_EQ(all.samples()[0].pointerId, -1);
  // A repeated point is dropped only right after itself.
  const atk::core::Path kept = Utils::extract_path(stroke, true);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.samples()[2].timestamp, 130);
  EXPECT_EQ(Utils::extract_timestamps(stroke), std::make_pair(int64_t{100}, int64_t{130}));

  // Without pressure: 0, then 1.0. Microseconds ("µs": the ink module knows no "us") are divided by 1000.
  const InkStroke micro = strokeOf("\xC2\xB5s", {{0, 0, 1000}, {1, 1, 2500}, {2, 2, 4000}});
  const atk::core::Path path = Utils::extract_path(micro, false);
  ASSERT_EQ(path.size(), 3u);
  EXPECT_FLOAT_EQ(path.samples()[0].pressure, 0.0f);
  EXPECT_FLOAT_EQ(path.samples()[1].pressure, 1.0f);
  EXPECT_FLOAT_EQ(path.samples()[2].pressure, 1.0f);
  EXPECT_EQ(path.samples()[1].timestamp, 2);
  EXPECT_EQ(Utils::extract_all_timestamps(micro), (std::vector<int64_t>{1, 2, 4}));
  // The ink module makes no stroke without samples, so the empty case is not reachable from here.

}

TEST_F(UtilsTest, ColourTexts) {
  struct Case {
    uint32_t color;
    bool hash, upper;
    const char* text;
  };
  for (const Case& c : {Case{0x1A8CFFFF, true, false, "#1a8cffff"}, Case{0x1A8CFFFF, true, true, "#1A8CFFFF"},
                        Case{0, false, false, "00000000"}, Case{0x0000000F, false, true, "0000000F"}}) {
    EXPECT_EQ(Utils::toHexadecimalString(c.color, c.hash, c.upper), c.text);
  }
  struct Back {
    const char* text;
    uint32_t color;
  };
  for (const Back& b : {Back{"1a8cffff", 0x1A8CFFFF}, Back{"#1a8cffff", 0}, Back{"  0xFF", 0xFF}, Back{"12g4", 0x12},
                        Back{"", 0}, Back{"zz", 0}, Back{"123456789", 0xFFFFFFFF}}) {
    EXPECT_EQ(Utils::fromHexadecimalString(b.text), b.color) << b.text;
  }
}

TEST_F(UtilsTest, StyleComparison) {
  velinor::ink::InkStyle a{};
  velinor::ink::InkStyle b{};
  struct Case {
    float x, y;
    bool same;
  };
  for (const Case& c : {Case{12.0f, 12.001f, true}, Case{12.0f, 12.002f, true}, Case{12.0f, 12.003f, false},
                        Case{0.0f, 0.002f, false}}) {
    a.fontSize = c.x;
    b.fontSize = c.y;
    EXPECT_EQ(Utils::compareStyles(a, b, nullptr, atk::core::FONT_SIZE), c.same) << c.x << " " << c.y;
  }
  // No flag: equal, nothing written.
  std::string description = "kept; ";
  EXPECT_TRUE(Utils::compareStyles(a, b, &description, 0));
  EXPECT_EQ(description, "kept; ");
  // Differences carry b's values, appended.
  a.color = 0xFF0000FF;
  b.color = 0x1A8CFFFF;
  char brush[] = "pencil";
  char other[] = "pencil";
  a.brush = brush;
  b.brush = other;
  a.fontWeight = 400;
  b.fontWeight = 700;
  EXPECT_FALSE(Utils::compareStyles(a, b, &description, atk::core::ALL_STYLE_PROPERTIES));
  EXPECT_EQ(description, "kept; font-weight:700; font-size:0.002; color:#1a8cffff; ");
  // An absent text equals only an absent one; arrow names compare by content.
  char arrow[] = "triangle";
  char arrow2[] = "triangle";
  a.beginArrowType = arrow;
  b.beginArrowType = arrow2;
  EXPECT_TRUE(Utils::compareStyles(a, b, nullptr, atk::core::BEGIN_ARROW_TYPE | atk::core::PEN_BRUSH));
  b.beginArrowType = nullptr;
  std::string missing;
  EXPECT_FALSE(Utils::compareStyles(a, b, &missing, atk::core::BEGIN_ARROW_TYPE));
  EXPECT_EQ(missing, "-velinor-begin-arrow-type:; ");
}

TEST_F(UtilsTest, ActiveAreaOfAFieldId) {
  for (const auto& [id, area] : std::vector<std::pair<std::string, std::string>>{
           {"area/text1", "area"}, {"/text1", "/text1"}, {"a/b/c", "a"}, {"plain", "plain"}, {"", ""}}) {
    EXPECT_EQ(Utils::getActiveAreaFromContentField(id), area) << id;
  }
}

TEST(PageFormatTest, LocaleNamesChooseTheSheet) {
  struct Case {
    const char* name;
    int portrait;
  };
  for (const Case& c : {Case{"en_US.UTF-8", 2}, Case{"fr_CA.UTF-8", 2}, Case{"English_United States.1252", 2},
                        Case{"ca", 2}, Case{"fr_FR.UTF-8", 0}, Case{"C", 0}, Case{"Welsh_CANADA", 2}}) {
    EXPECT_EQ(atk::core::PageFormat::formatsFromLocaleName(c.name, false), c.portrait) << c.name;
    EXPECT_EQ(atk::core::PageFormat::formatsFromLocaleName(c.name, true), c.portrait + 1) << c.name;
  }
  const atk::core::PageFormat letter = atk::core::PageFormat::build(2);
  EXPECT_EQ(letter.width, 216);
  EXPECT_EQ(letter.bottomMargin, 19);
  const atk::core::PageFormat wide = atk::core::PageFormat::build(1);
  EXPECT_EQ(wide.width, 279);
  EXPECT_EQ(wide.height, 216);
  EXPECT_EQ(wide.bottomMargin, 45);
  const atk::core::PageFormat none = atk::core::PageFormat::build(4);
  EXPECT_EQ(none.width + none.height + none.leftMargin + none.rightMargin + none.topMargin + none.bottomMargin, 0);
  const atk::core::PageFormat same(10, 20, 3);
  EXPECT_EQ(same.topMargin, 3);
  const int chosen = atk::core::PageFormat::formatsFromLocale(false);
  EXPECT_TRUE(chosen == 0 || chosen == 2);
}

TEST(ColourConversionTest, HslAndLuv) {
  struct Case {
    uint32_t color;
    double l, s, h;
  };
  for (const Case& c : {Case{0x000000FF, 0, 0, 0}, Case{0xFFFFFFFF, 100, 0, 0}, Case{0xFF0000FF, 50, 100, 0},
                        Case{0x00FF00FF, 50, 100, 120}, Case{0x0000FFFF, 50, 100, 240},
                        Case{0x808080FF, 50.196, 0, 0}, Case{0xFF0080FF, 50, 100, -30.118}}) {
    double hsl[3];
    atk::core::rgbaToHsl(c.color, hsl);
    EXPECT_NEAR(hsl[0], c.l, 0.01) << std::hex << c.color;
    EXPECT_NEAR(hsl[1], c.s, 0.01) << std::hex << c.color;
    EXPECT_NEAR(hsl[2], c.h, 0.01) << std::hex << c.color;
  }
  double luv[3];
  atk::core::rgbaToLuv(0x000000FF, luv);
  EXPECT_EQ(luv[0], 0);
  EXPECT_EQ(luv[1], 0);
  EXPECT_EQ(luv[2], 0);
  atk::core::rgbaToLuv(0xFFFFFFFF, luv);
  EXPECT_NEAR(luv[2], 100, 0.01);
  EXPECT_NEAR(luv[1], -0.13, 0.01);
  EXPECT_NEAR(luv[0], 0.04, 0.01);
}

TEST(OfficeConstantsTest, HighlightColoursAndTexts) {
  const auto& colors = atk::core::OpenXML::highlightColors;
  ASSERT_EQ(colors.size(), 16u);
  EXPECT_EQ(colors.begin()->first, "black");
  EXPECT_EQ(colors.begin()->second, 0u);
  EXPECT_EQ(colors.rbegin()->first, "yellow");
  EXPECT_EQ(colors.at("darkGray"), 0x404040FFu);
  EXPECT_EQ(atk::core::OpenXML::DrawingContent::ContentNamePrefix.size(), 15u);
  EXPECT_EQ(atk::core::OpenXML::InlineRun::BREAK_PAGE_BALISE, "<w:br w:type=\"page\"/>");
  EXPECT_EQ(atk::core::OpenXML::StyleProperty::defaultColor, "000000");
}

TEST_F(UtilsTest, GraphemeClusters) {
  atk::core::grapheme_iterator clusters("a" "e\xCC\x81" "b");
  EXPECT_EQ(clusters.ends(), (std::vector<uint32_t>{1, 4, 5}));
  std::vector<std::string> seen;
  for (; !clusters.atEnd(); clusters.next()) seen.push_back(clusters.current());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "e\xCC\x81", "b"}));
  EXPECT_EQ(atk::core::grapheme_iterator("").count(), 0u);
  EXPECT_EQ(atk::core::grapheme_iterator("\r\n").count(), 1u);
}

}  // namespace

// The colour classes of the page style sheet (text and highlight colour of each), conversions between
// colour values 0xRRGGBBAA and their "#" texts, and fixed style-class strings.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "velinor/ink/geometry.h"

namespace atk::core {

struct DocumentColor {
  DocumentColor(std::string foregroundText, std::string highlightText)
      : foreground(std::move(foregroundText)), highlight(std::move(highlightText)) {}
  std::string foreground;  // "#RRGGBBAA"
  std::string highlight;
};

struct ColorUtils {
  static const std::string COLORS_BLACK, COLORS_DARK_GREY, COLORS_LIGHT_GREY, COLORS_WHITE, COLORS_BLUE, COLORS_RED,
      COLORS_GREEN, COLORS_YELLOW, COLORS_RED2, COLORS_FUCHSIA, COLORS_PURPLE, COLORS_INDIGO, COLORS_BLUE2,
      COLORS_TURQUOISE, COLORS_GREEN2, COLORS_LIME, COLORS_AMBER, COLORS_TAUPE, COLORS_BLUE_BIC;
  static const std::string HIGHLIGHT_PREFIX;
  static const std::string DECORATION_SUFFIX;
  static const std::map<std::string, DocumentColor> COLORS;

  static std::string styleFromColor(std::string className, std::string foreground, std::string highlight);
  static std::string styleFromColor(std::string className, DocumentColor color);
  static std::string colorsStyle();
  // "#RRGGBBAA" to "#AARRGGBB"; a text under 7 characters throws std::out_of_range.
  static std::string RGBA_to_ARGB(std::string text);
  // "AARRGGBB" (no "#") to "#RRGGBBAA".
  static std::string ARGB_to_RGBA(std::string text);
  // Throw std::out_of_range for a class not in the table.
  static std::string foregroundColorFromStyle(std::string className, bool argb);
  static std::string highlightColorFromStyle(std::string className, bool argb);
  static std::vector<std::string> fullColors();
  static std::vector<std::string> colors();
  static std::string colorSelectorFromStyleSelector(const std::string& selector);
  static std::string colorSelectorFromColor(unsigned color);
  static std::string highlightColorSelectorFromColor(unsigned color);
  static std::string stylePropertyFromColor(std::string property, unsigned color);
  static std::string colorToStringRGBA(unsigned color);
  static std::string overrideStyleFromColor(unsigned color, bool text, bool decoration, bool background);
};

struct StyleUtils {
  static const std::string DROP_SHADOW_INDICATOR;
  static const std::string SELECTOR_STYLE;
  static const std::string SELECTOR_CLOSING_LINE_STYLE;
};

velinor::ink::InkStyle defaultInkStyle();

}  // namespace atk::core

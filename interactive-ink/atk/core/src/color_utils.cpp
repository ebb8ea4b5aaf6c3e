#include "atk/core/color_utils.h"

#include <iomanip>
#include <sstream>

namespace atk::core {

// Defined in this order, before the table that is built from them.
const std::string ColorUtils::COLORS_BLACK = "black-color";
const std::string ColorUtils::COLORS_DARK_GREY = "drak-grey-color";  // the name the default style sheets carry
const std::string ColorUtils::COLORS_LIGHT_GREY = "light-grey-color";
const std::string ColorUtils::COLORS_WHITE = "white-color";
const std::string ColorUtils::COLORS_BLUE = "blue-color";
const std::string ColorUtils::COLORS_RED = "red-color";
const std::string ColorUtils::COLORS_GREEN = "green-color";
const std::string ColorUtils::COLORS_YELLOW = "yellow-color";
const std::string ColorUtils::COLORS_RED2 = "red2-color";
const std::string ColorUtils::COLORS_FUCHSIA = "fuchsia-color";
const std::string ColorUtils::COLORS_PURPLE = "purple-color";
const std::string ColorUtils::COLORS_INDIGO = "indigo-color";
const std::string ColorUtils::COLORS_BLUE2 = "blue2-color";
const std::string ColorUtils::COLORS_TURQUOISE = "turquoise-color";
const std::string ColorUtils::COLORS_GREEN2 = "green2-color";
const std::string ColorUtils::COLORS_LIME = "lime-color";
const std::string ColorUtils::COLORS_AMBER = "amber-color";
const std::string ColorUtils::COLORS_TAUPE = "taupe-color";
const std::string ColorUtils::COLORS_BLUE_BIC = "blue-bic-color";
const std::string ColorUtils::HIGHLIGHT_PREFIX = "highlight-";
const std::string ColorUtils::DECORATION_SUFFIX = "-decoration";

const std::map<std::string, DocumentColor> ColorUtils::COLORS = {
    {COLORS_BLACK, {"#000000FF", "#FFED2666"}},      {COLORS_DARK_GREY, {"#808080FF", "#FFED2666"}},
    {COLORS_LIGHT_GREY, {"#D9D9D9FF", "#FFED2666"}}, {COLORS_WHITE, {"#FFFFFFFF", "#FFED2666"}},
    {COLORS_BLUE, {"#1A8CFFFF", "#66CCFF66"}},       {COLORS_RED, {"#FF1A40FF", "#FF405066"}},
    {COLORS_GREEN, {"#2BD965FF", "#2BD96566"}},      {COLORS_YELLOW, {"#FFDD33FF", "#FFED2666"}},
    {COLORS_RED2, {"#FF1A1AFF", "#FF1A1A66"}},       {COLORS_FUCHSIA, {"#FF3387FF", "#FF338766"}},
    {COLORS_PURPLE, {"#9B24B3FF", "#9B24B366"}},     {COLORS_INDIGO, {"#3939BEFF", "#1A9FFF66"}},
    {COLORS_BLUE2, {"#1A9FFFFF", "#1A9FFF66"}},      {COLORS_TURQUOISE, {"#00D9D9FF", "#00D9D966"}},
    {COLORS_GREEN2, {"#00D97EFF", "#00D97E66"}},     {COLORS_LIME, {"#60F160FF", "#60F16066"}},
    {COLORS_AMBER, {"#FFB937FF", "#FFB93766"}},      {COLORS_TAUPE, {"#4D4B49FF", "#4D4B4966"}},
    {COLORS_BLUE_BIC, {"#0645ADFF", "#0645AD66"}},
};

const std::string StyleUtils::DROP_SHADOW_INDICATOR = "shadow";
const std::string StyleUtils::SELECTOR_STYLE = "selectorStroke selector-lasso";
const std::string StyleUtils::SELECTOR_CLOSING_LINE_STYLE = "selectorStrokeClosingLine selector-lasso-closing-line";

namespace {
// The value of a "#" text: its digits after the first character.
unsigned valueOf(const std::string& text) { return static_cast<unsigned>(std::stoul(text.substr(1), nullptr, 16)); }
}  // namespace

std::string ColorUtils::styleFromColor(std::string className, std::string foreground, std::string highlight) {
  return "." + className + " { color: " + foreground + ";} \n." + className + DECORATION_SUFFIX +
         " {-velinor-text-decoration-background-color:" + highlight + " ; -velinor-text-decoration-color: " +
         foreground + ";} \n";
}
std::string ColorUtils::styleFromColor(std::string className, DocumentColor color) {
  return styleFromColor(std::move(className), color.foreground, color.highlight);
}
std::string ColorUtils::colorsStyle() {
  std::string style;
  for (const std::string& name : fullColors()) style += styleFromColor(name, COLORS.at(name));
  return style;
}
std::string ColorUtils::RGBA_to_ARGB(std::string text) { return "#" + text.substr(7, 2) + text.substr(1, 6); }
std::string ColorUtils::ARGB_to_RGBA(std::string text) { return "#" + text.substr(2, 7) + text.substr(0, 2); }
std::string ColorUtils::foregroundColorFromStyle(std::string className, bool argb) {
  const std::string& text = COLORS.at(className).foreground;
  return argb ? RGBA_to_ARGB(text) : text;
}
std::string ColorUtils::highlightColorFromStyle(std::string className, bool argb) {
  const std::string& text = COLORS.at(className).highlight;
  return argb ? RGBA_to_ARGB(text) : text;
}
std::vector<std::string> ColorUtils::fullColors() {
  return {COLORS_BLACK,  COLORS_DARK_GREY, COLORS_LIGHT_GREY, COLORS_WHITE,  COLORS_BLUE,     COLORS_RED,
          COLORS_GREEN,  COLORS_YELLOW,    COLORS_RED2,       COLORS_FUCHSIA, COLORS_PURPLE,  COLORS_INDIGO,
          COLORS_BLUE2,  COLORS_TURQUOISE, COLORS_GREEN2,     COLORS_LIME,   COLORS_AMBER,    COLORS_TAUPE,
          COLORS_BLUE_BIC};
}
std::vector<std::string> ColorUtils::colors() {
  std::vector<std::string> all = fullColors();
  all.resize(8);
  return all;
}
std::string ColorUtils::colorSelectorFromStyleSelector(const std::string& selector) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    const size_t space = selector.find(' ', start);
    words.push_back(selector.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  for (auto word = words.rbegin(); word != words.rend(); ++word)
    if (word->find("-color") != std::string::npos) return *word;
  return "";
}
std::string ColorUtils::colorSelectorFromColor(unsigned color) {
  for (const std::string& name : fullColors()) {
    const std::string found = colorSelectorFromStyleSelector(name);
    if (valueOf(COLORS.at(found).foreground) == color) return name;
  }
  return "";
}
std::string ColorUtils::highlightColorSelectorFromColor(unsigned color) {
  const std::vector<std::string> names = fullColors();
  if ((color & 0xFF) != 0xFF) {
    for (const std::string& name : names)
      if (valueOf(COLORS.at(name).highlight) == color) {
        color = valueOf(COLORS.at(name).foreground);
        break;
      }
  }
  for (const std::string& name : names)
    if (valueOf(COLORS.at(name).foreground) == color) return name;
  return "";
}
std::string ColorUtils::colorToStringRGBA(unsigned color) {
  std::ostringstream text;
  text << std::hex << std::setfill('0');
  for (int shift = 24; shift >= 0; shift -= 8) text << std::setw(2) << ((color >> shift) & 0xFF);
  return text.str();
}
std::string ColorUtils::stylePropertyFromColor(std::string property, unsigned color) {
  return property + ": #" + colorToStringRGBA(color) + ";";
}
std::string ColorUtils::overrideStyleFromColor(unsigned color, bool text, bool decoration, bool background) {
  std::string style;
  if (decoration) style += "-velinor-text-decoration-color: #" + colorToStringRGBA(color) + ";";
  if (background)
    style += "-velinor-text-decoration-background-color: #" + colorToStringRGBA((color & 0xFFFFFF00u) | 0x66u) + ";";
  if (text) style += "color: #" + colorToStringRGBA(color) + ";";
  return style;
}

velinor::ink::InkStyle defaultInkStyle() {
  return velinor::ink::InkStyle{"sans serif", "normal", "normal", 400,        10.0f,  1.2f,  0x000000FFu,
                                1.0f,         "none",   "default", "none",    0xFFFFFF00u, "none", 0x000000FFu,
                                0xFFFFFF00u,  1.0f,     0xFFFFFF00u, "default", 0.0f,   "default", 0.0f};
}

}  // namespace atk::core

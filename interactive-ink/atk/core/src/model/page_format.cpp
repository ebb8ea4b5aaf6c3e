#include "atk/core/model/page_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <locale>

namespace atk::core {

PageFormat PageFormat::build(int32_t format) {
  switch (format) {
    case A4_PORTRAIT: return PageFormat(210, 297, 25, 25, 25, 45);
    // Landscape outside North America is the letter sheet with the A4 bottom margin.
    case A4_LANDSCAPE: return PageFormat(279, 216, 25, 25, 25, 45);
    case LETTER_PORTRAIT: return PageFormat(216, 279, 25, 25, 25, 19);
    case LETTER_LANDSCAPE: return PageFormat(279, 216, 25, 25, 25, 19);
    default: return PageFormat(0, 0, 0, 0, 0, 0);
  }
}

namespace {
std::string lowerWithoutCodeSet(const std::string& name) {
  std::string cut = name.substr(0, name.rfind('.'));
  std::transform(cut.begin(), cut.end(), cut.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return cut;
}
bool endsWith(const std::string& text, const char* suffix) {
  const std::string end(suffix);
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

PageFormat::Formats PageFormat::formatsFromLocaleName(const std::string& name, bool landscape) {
  const std::string lower = lowerWithoutCodeSet(name);
  const bool northAmerica = endsWith(lower, "us") || endsWith(lower, "ca") ||
                            lower.find("canada") != std::string::npos ||
                            lower.find("united states") != std::string::npos;
  if (northAmerica) return landscape ? LETTER_LANDSCAPE : LETTER_PORTRAIT;
  return landscape ? A4_LANDSCAPE : A4_PORTRAIT;
}

// A locale the library cannot build throws out of the static's initializer: nothing is kept, the next
// call tries again.
PageFormat::Formats PageFormat::formatsFromLocale(bool landscape) {
  static const std::string preferred = std::locale("").name();
  return formatsFromLocaleName(preferred, landscape);
}

void rgbaToHsl(uint32_t color, double hsl[3]) {
  const double r = ((color >> 24) & 0xFF) / 255.0;
  const double g = ((color >> 16) & 0xFF) / 255.0;
  const double b = ((color >> 8) & 0xFF) / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  const double lightness = (max + min) / 2;
  double hue = 0;
  double saturation = 0;
  if (delta != 0) {
    saturation = delta / (1 - std::fabs(2 * lightness - 1)) * 100;
    if (r == max) hue = (g - b) / delta * 60;
    if (g == max) hue = ((b - r) / delta + 2) * 60;
    if (b == max) hue = ((r - g) / delta + 4) * 60;
  }
  hsl[0] = lightness * 100;
  hsl[1] = saturation;
  hsl[2] = hue;
}

void rgbaToLuv(uint32_t color, double luv[3]) {
  const double r = ((color >> 24) & 0xFF) / 255.0;
  const double g = ((color >> 16) & 0xFF) / 255.0;
  const double b = ((color >> 8) & 0xFF) / 255.0;
  const double x = 0.412453 * r + 0.357580 * g + 0.180423 * b;
  const double y = 0.212671 * r + 0.715160 * g + 0.072169 * b;
  const double z = 0.019334 * r + 0.119193 * g + 0.950227 * b;
  const double l = y > 0.008856 ? 116 * std::cbrt(y) - 16 : 903.3 * y;
  const double d = x + 15 * y + 3 * z;
  const double u1 = d != 0 ? 4 * x / d : 0;
  const double v1 = d != 0 ? 9 * y / d : 0;
  luv[0] = 13 * l * (v1 - 0.46831096);
  luv[1] = 13 * l * (u1 - 0.19793943);
  luv[2] = l;
}

namespace OpenXML {
const std::map<std::string, uint32_t> highlightColors = {
    {"black", 0u},                {"blue", 0x0000FFFFu},      {"cyan", 0x00FFFFFFu},     {"darkBlue", 0x000080FFu},
    {"darkCyan", 0x008080FFu},    {"darkGray", 0x404040FFu},  {"darkGreen", 0x008000FFu}, {"darkMagenta", 0x800080FFu},
    {"darkRed", 0x800000FFu},     {"darkYellow", 0x808000FFu}, {"green", 0x00FF00FFu},   {"lightGray", 0xC0C0C0FFu},
    {"magenta", 0xFF00FFFFu},     {"red", 0xFF0000FFu},       {"white", 0xFFFFFFFFu},    {"yellow", 0xFFFF00FFu},
};
namespace DrawingContent {
const std::string ContentNamePrefix = "DrawingContent ";
}
namespace StyleProperty {
const std::string defaultColor = "000000";
}
namespace ShapeTree {
const std::string URI_LockedCanvas = "http://schemas.openxmlformats.org/drawingml/2006/lockedCanvas";
}
namespace Graphic {
const std::string XMLNS = "http://schemas.openxmlformats.org/drawingml/2006/main";
}
namespace InlineRun {
const std::string BREAK_BALISE = "<w:br/>";
const std::string BREAK_PAGE_BALISE = "<w:br w:type=\"page\"/>";
const std::string TAB_BALISE = "<w:tab/>";
}  // namespace InlineRun
}  // namespace OpenXML

}  // namespace atk::core

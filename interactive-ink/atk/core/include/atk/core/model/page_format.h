// Paper sizes and margins of exported documents, chosen by the user's locale; colour coordinates used to
// find the closest highlight colour; the constants of the office drawing writer.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace atk::core {

class PageFormat {
 public:
  enum Formats : int32_t { A4_PORTRAIT = 0, A4_LANDSCAPE = 1, LETTER_PORTRAIT = 2, LETTER_LANDSCAPE = 3 };

  PageFormat(float width, float height, float left, float right, float top, float bottom)
      : width(width), height(height), leftMargin(left), rightMargin(right), topMargin(top), bottomMargin(bottom) {}
  PageFormat(float width, float height, float margin) : PageFormat(width, height, margin, margin, margin, margin) {}
  virtual ~PageFormat() = default;

  // Values of 4 or more give all zeros.
  static PageFormat build(int32_t format);
  // The format of the user's preferred locale (read once per process).
  static Formats formatsFromLocale(bool landscape);
  // The same rule on a given locale name ("en_US.UTF-8", "English_United States.1252", "C").
  static Formats formatsFromLocaleName(const std::string& name, bool landscape);

  float width;
  float height;
  float leftMargin;
  float rightMargin;
  float topMargin;
  float bottomMargin;
};

// Lightness %, saturation %, hue in degrees (not wrapped: negative when red leads and blue exceeds green).
void rgbaToHsl(uint32_t color, double hsl[3]);
// v*, u*, L* of the components taken as they are (no gamma expansion).
void rgbaToLuv(uint32_t color, double luv[3]);

namespace OpenXML {
extern const std::map<std::string, uint32_t> highlightColors;
namespace DrawingContent {
extern const std::string ContentNamePrefix;
}
namespace StyleProperty {
extern const std::string defaultColor;
}
namespace ShapeTree {
extern const std::string URI_LockedCanvas;
}
namespace Graphic {
extern const std::string XMLNS;
}
namespace InlineRun {
extern const std::string BREAK_BALISE;
extern const std::string BREAK_PAGE_BALISE;
extern const std::string TAB_BALISE;
}  // namespace InlineRun
}  // namespace OpenXML

}  // namespace atk::core

// Static helpers of the document model: stroke samples as paths and time stamps, colour texts, style
// comparison and content-field ids.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "atk/core/model/selection.h"
#include "atk/core/path.h"
#include "velinor/document/decorations.h"
#include "velinor/document/items.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/stroke.h"

namespace atk::core {

// Which properties of an ink style `compareStyles` looks at: bit n for row n of its table.
enum InkStyleFlag : uint32_t {
  FONT_FAMILY = 1u << 0,
  FONT_STYLE = 1u << 1,
  FONT_VARIANT = 1u << 2,
  FONT_WEIGHT = 1u << 3,
  FONT_SIZE = 1u << 4,
  LINE_HEIGHT = 1u << 5,
  COLOR = 1u << 6,
  PEN_WIDTH = 1u << 7,
  PEN_SMOOTHING = 1u << 8,
  PEN_BRUSH = 1u << 9,
  PEN_FILL_STYLE = 1u << 10,
  PEN_FILL_COLOR = 1u << 11,
  TEXT_DECORATION_STYLE = 1u << 12,
  TEXT_DECORATION_COLOR = 1u << 13,
  TEXT_DECORATION_BACKGROUND_COLOR = 1u << 14,
  TEXT_DECORATION_PEN_WIDTH = 1u << 15,
  BACKGROUND_COLOR = 1u << 16,
  BEGIN_ARROW_TYPE = 1u << 17,
  BEGIN_ARROW_SIZE = 1u << 18,
  END_ARROW_TYPE = 1u << 19,
  END_ARROW_SIZE = 1u << 20,
  ALL_STYLE_PROPERTIES = (1u << 21) - 1,
};

class Utils {
 public:
  // Binds a tag of the scope's layout to a working selection its user keeps; the pointers are the user's.
  struct TagInfo {
    std::string* tagName = nullptr;
    Selection* selection = nullptr;
    int64_t* tagId = nullptr;
    Selection scope;
  };

  // Samples in page coordinates; without a pressure channel the first sample reads 0 and the others 1.0.
  // An empty stroke gives an empty path.
  static Path extract_path(const velinor::ink::InkStroke& stroke, bool skipDuplicates);
  static std::vector<int64_t> extract_all_timestamps(const velinor::ink::InkStroke& stroke);
  // First and last time stamp; (0, 0) for an empty stroke.
  static std::pair<int64_t, int64_t> extract_timestamps(const velinor::ink::InkStroke& stroke);

  static std::string toHexadecimalString(uint32_t color, bool withHash, bool upperCase);
  static uint32_t fromHexadecimalString(const std::string& text);

  // True when no selected property differs; the differences (b's values) are appended to `description`.
  static bool compareStyles(velinor::ink::InkStyle a, velinor::ink::InkStyle b, std::string* description,
                            uint32_t flags);

  static std::string getActiveAreaFromContentField(const std::string& fieldId);

  // The decoration's points as a path, repeats of the last point skipped; pressure and time stay 0.
  static Path extract_path(const velinor::document::LayoutItemDecoration& decoration);
  // Strokes, arcs and lines give their style, strings their first run's; other items an all-zero style.
  static velinor::ink::InkStyle getFirstStyle(const velinor::document::LayoutItem& item);

  // The first tag of the name within the scope becomes the working selection (nothing changes without one).
  static void loadTagInfo(TagInfo& info);
  // The working selection and the tag both follow `selection` by the mode; a tag left without items is removed
  // (id -1), a missing one is made from a non-empty working selection.
  static void updateTagInfo(TagInfo& info, Selection selection, Selection::Mode mode);
  static void clearTagInfo(TagInfo& info);
};

}  // namespace atk::core

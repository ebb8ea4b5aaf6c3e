// A selection of items on one page: an engine page selection together with the page's layout.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/model/layout.h"
#include "atk/core/path.h"
#include "velinor/document/items.h"
#include "velinor/document/detached_layout.h"
#include "velinor/document/page_selection.h"
#include "velinor/ink/ink.h"
#include "velinor/ink/selection.h"

namespace atk::core {

class Page;
class Content;
class Transform;

struct SelectionPrivate {
  Layout layout;
  velinor::document::PageSelection selection;
};

// Copies share one state; clone() makes an independent selection.
class Selection {
 public:
  enum class Mode : int32_t { SET = 0, UNION = 1, INTERSECTION = 2, DIFFERENCE = 3 };
  enum class GeometricMode : int32_t { EXACT = 0, INTERSECTION = 1 };
  // 0: without pen widths, 1: the items' own extents, 2: widened by the largest pen width.
  enum class ExtentPolicy : int32_t { NO_STYLING = 0, APPROXIMATE_STYLING = 1, PRECISE_STYLING = 2 };

  Selection() = default;
  explicit Selection(std::shared_ptr<SelectionPrivate> d) : d(std::move(d)) {}
  // A new, empty selection of the layout's page.
  explicit Selection(const Layout& layout);
  explicit Selection(const Page& page);
  // On the layout of the content's page.
  explicit Selection(const Content& content);

  Selection clone() const;

  bool valid() const { return d != nullptr; }
  Layout layout() const;
  velinor::document::PageSelection _selection() const;
  velinor::ink::InkSegment inkSegment() const;

  bool isEmpty() const;
  bool hasGlyph() const;
  bool hasStroke() const;
  bool hasPrimitive() const;
  bool intersects(const Selection& other) const;
  int inkItemsCount() const;
  // Throws std::invalid_argument for a policy outside 0-2.
  Extent extent(ExtentPolicy policy) const;
  // The selected layout items in drawing order (a new iterator each time), and all of them at once.
  velinor::document::LayoutIterator items() const;
  std::vector<velinor::document::LayoutItem> layoutItems() const;
  // Polyline length of strokes, segment length of lines, the arc measure of arcs, the extent perimeter of
  // strings; other items add nothing.
  float length() const;
  // The pen width of a stroke, arc, line or point item; 0 for other kinds.
  static float inkWidth(const velinor::document::LayoutItem& item);
  // Ids of the tags of that name whose ink meets the selected ink.
  std::vector<long long> tags(const std::string& name) const;

  // Each throws velinor::engine::EngineError when the engine refuses.
  Selection& selectNone();
  Selection& selectAll();
  Selection& selectTag(long long tagId, Mode mode);
  Selection& selectInkItem(const velinor::ink::InkStroke& stroke, Mode mode);
  // An id the ink does not know clears the selection under SET and INTERSECTION and throws otherwise.
  Selection& selectInkItem(const velinor::ink::InkStrokeId& id, Mode mode);
  Selection& selectInkSegment(const velinor::ink::InkSegment& segment, Mode mode);
  Selection& selectPolygon(const Point* points, int count, Mode mode);
  // The path's points in order; a path too long for one call throws std::length_error "vector::reserve".
  Selection& selectPolygon(const Path& path, Mode mode);
  Selection& selectRectangle(const Rectangle* rectangle, Mode mode);
  Selection& selectCircle(const velinor::ink::Circle* circle, Mode mode);
  Selection& combine(const Selection& other, Mode mode);
  Selection& adjustToStrokeBoundaries(float ratio);
  // A layer the selection does not know clears it under SET and INTERSECTION and changes nothing otherwise.
  Selection& selectLayer(const std::string& name, Mode mode);
  // Engine item type ids: 3264 strokes, 3265-3267 primitives, 3268 objects, 3269 guides, 3270 strings.
  Selection& selectByType(int engineTypeId, Mode mode);
  Selection& selectLayoutItem(const velinor::document::LayoutItem& item, Mode mode);
  Selection& selectLayoutGroup(const velinor::document::LayoutGroup& group, Mode mode);

  // Hands a copy of this selection to Layout::transform.
  void transform(const Transform& transform);

  // Throws std::invalid_argument for a mode outside 0-1.
  void setMode(GeometricMode mode);

 private:
  const SelectionPrivate& state() const;
  std::shared_ptr<SelectionPrivate> d;
};

// Takes and releases the model lock of the selection's page; writes nothing.
void logSelection(const Selection& selection);

// The engine's verdict on the two page selections.
bool operator==(const Selection& a, const Selection& b);
bool operator!=(const Selection& a, const Selection& b);
// "[empty]", or the selected ink's engine text, then the counts of objects, decorations and guides, each
// group as "[n object(s)]", "[n deco(s)]", "[n guide(s)]", joined by "U". The exchange writer stores this text.
std::ostream& operator<<(std::ostream& stream, const Selection& selection);

}  // namespace atk::core

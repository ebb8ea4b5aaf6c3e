#include "atk/core/model/selection.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "item_types.h"
#include "atk/core/model/content.h"
#include "atk/core/model/page.h"
#include "atk/core/transaction.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/document/primitive_items.h"
#include "velinor/engine/error.h"

namespace atk::core {
namespace {

constexpr int32_t kPageSelectionType = 3202;
constexpr int32_t kGeometricModeProperty = kPageSelectionType * 65536 + 0;
constexpr int32_t kExtentModeProperty = kPageSelectionType * 65536 + 1;

velinor::ink::SelectionModifier modifier(Selection::Mode mode) {
  return static_cast<velinor::ink::SelectionModifier>(mode);
}

_qeReference* configuredEngine() {
  _qeReference* engine = velinor::engine::Context::raw_engine();
  if (!engine) throw std::runtime_error("Context not configured");
  return engine;
}

// Another handle on the same engine object, as the calls taking any object want it.
velinor::engine::EngineObject asObject(const velinor::engine::ManagedObject& object) {
  return velinor::engine::EngineObject(velinor::engine::adopt_reference,
                                       velinor::engine::acquire_reference(object.reference()));
}

static_assert(sizeof(Point) == sizeof(velinor::ink::Point), "points are passed as the engine's");
static_assert(sizeof(Rectangle) == sizeof(velinor::ink::Rectangle), "rectangles are passed as the engine's");

}  // namespace

Selection::Selection(const Layout& layout)
    : d(std::make_shared<SelectionPrivate>(SelectionPrivate{layout, layout.createPageSelection()})) {}

Selection::Selection(const Page& page) : Selection(page.layout()) {}

Selection::Selection(const Content& content) : Selection(content.page().layout()) {}

const SelectionPrivate& Selection::state() const {
  if (!d) throw std::logic_error("invalid selection");
  return *d;
}

Selection Selection::clone() const {
  Selection copy(state().layout);
  copy.combine(*this, Mode::SET);
  return copy;
}

Layout Selection::layout() const { return state().layout; }

velinor::document::PageSelection Selection::_selection() const { return state().selection; }

velinor::ink::InkSegment Selection::inkSegment() const {
  return state().selection.getInkSelection_().get().toSegment_().get();
}

bool Selection::isEmpty() const { return state().selection.isEmpty_().get(); }

int Selection::inkItemsCount() const { return state().selection.getInkSelection_().get().getStrokeCount_().get(); }

namespace {
// True at the first selected ink item whose engine type is in [low, high].
bool hasInkType(const velinor::document::PageSelection& selection, int32_t low, int32_t high) {
  const velinor::ink::InkSelection ink = selection.getInkSelection_().get();
  const int count = ink.getStrokeCount_().get();
  _qeReference* engine = velinor::engine::Context::raw_engine();
  for (int k = 0; k < count; ++k) {
    const velinor::ink::InkStroke item = ink.getStrokeAt_(k).get();
    const int32_t type = qeGetType(engine, item.reference());
    if (type == -1) velinor::engine::throw_last_error();
    if (type >= low && type <= high) return true;
  }
  return false;
}
}  // namespace

bool Selection::hasGlyph() const { return hasInkType(state().selection, 3109, 3109); }
bool Selection::hasStroke() const { return hasInkType(state().selection, 3102, 3102); }
bool Selection::hasPrimitive() const { return hasInkType(state().selection, 3110, 3112); }

bool Selection::intersects(const Selection& other) const {
  const velinor::ink::ISelectionPriv self(state().selection);
  return self.intersects_(asObject(other.state().selection)).get();
}

Extent Selection::extent(ExtentPolicy policy) const {
  const auto p = static_cast<int32_t>(policy);
  if (p < 0 || p > 2) throw std::invalid_argument("invalid extent policy");
  _qeReference* engine = configuredEngine();
  const int32_t engineMode = 2 - p;
  // The mode stays set on the engine selection, as every copy sees it.
  (void)qeSetProperty(engine, state().selection.reference(), kExtentModeProperty, &engineMode, sizeof engineMode);
  const velinor::ink::Extent e = state().selection.getExtent_().get();
  return Extent{e.xMin, e.yMin, e.xMax, e.yMax};
}

velinor::document::LayoutIterator Selection::items() const {
  return velinor::document::LayoutIterator(state().selection);
}

std::vector<velinor::document::LayoutItem> Selection::layoutItems() const {
  std::vector<velinor::document::LayoutItem> found;
  for (const velinor::document::LayoutIterator it = items(); !it.isAtEnd_().get(); it.next_().get())
    found.push_back(it.getItem_().get());
  return found;
}

namespace {
constexpr int32_t kStrokeItem = 3264;
constexpr int32_t kArcItem = 3265;
constexpr int32_t kLineItem = 3266;
constexpr int32_t kPointItem = 3267;
constexpr int32_t kStringItem = 3270;

using detail::as;
using detail::itemType;

double polylineLength(const velinor::document::LayoutItemStroke& stroke) {
  const int count = stroke.getSampleCount_().get();
  if (count < 2) return 0.0;
  std::vector<velinor::ink::Point> copy;
  const velinor::ink::Point* points = nullptr;
  if (stroke.isPointArrayCompatible_().get()) {
    points = stroke.getPointArray_().get();
  } else {
    copy.resize(static_cast<size_t>(count));
    stroke.getPoints_(0, count, copy.data()).get();
    points = copy.data();
  }
  double total = 0.0;
  for (int k = 1; k < count; ++k)
    total += std::hypot(double(points[k].x) - points[k - 1].x, double(points[k].y) - points[k - 1].y);
  return total;
}
}  // namespace

float Selection::length() const {
  double total = 0.0;
  for (const velinor::document::LayoutItem& item : layoutItems()) {
    switch (itemType(item)) {
      case kStrokeItem:
        total += polylineLength(as<velinor::document::LayoutItemStroke>(item));
        break;
      case kLineItem: {
        const velinor::ink::LineSegment s = as<velinor::document::LayoutItemLine>(item).getLineSegment_().get();
        total += std::hypot(double(s.x2) - s.x1, double(s.y2) - s.y1);
        break;
      }
      case kArcItem: {
        const velinor::ink::CenterEllipticArc a =
            as<velinor::document::LayoutItemArc>(item).getCenterParametrization_().get();
        const double rx = a.rx;
        const double ry = a.ry;
        // The sweep angle itself is the factor (kept as the stored measure has it).
        total += a.sweepAngle * (3.0 * (rx + ry) - std::sqrt((3.0 * rx + ry) * (rx + 3.0 * ry)));
        break;
      }
      case kStringItem: {
        const velinor::ink::Extent e = item.getExtent_().get();
        total += 2.0 * (double(e.xMax) - e.xMin) + 2.0 * (double(e.yMax) - e.yMin);
        break;
      }
      default:
        break;
    }
  }
  return static_cast<float>(total);
}

float Selection::inkWidth(const velinor::document::LayoutItem& item) {
  switch (itemType(item)) {
    case kStrokeItem: return as<velinor::document::LayoutItemStroke>(item).getStyle_().get().width;
    case kArcItem: return as<velinor::document::LayoutItemArc>(item).getStyle_().get().width;
    case kLineItem: return as<velinor::document::LayoutItemLine>(item).getStyle_().get().width;
    case kPointItem: return as<velinor::document::LayoutItemPoint>(item).getStyle_().get().width;
    default: return 0.0f;
  }
}

std::vector<long long> Selection::tags(const std::string& name) const {
  const SelectionPrivate& s = state();
  ModelLock lock(s.layout);
  std::vector<long long> ids;
  if (s.selection.isNull()) return ids;
  velinor::ink::InkTagQuery query;
  query.id = -1;
  query.name = name;
  query.intervals = s.selection.getInkSelection_().get();
  query.mode = velinor::ink::InkIntervalsMatchMode::INTERSECT;
  for (velinor::ink::InkTagIterator it = s.layout._ink().tagLookup_(&query).get(); !it.isAtEnd_().get();
       it.next_().get())
    ids.push_back(it.getId_().get());
  return ids;
}

Selection& Selection::selectNone() {
  state().selection.selectNone_().get();
  return *this;
}

Selection& Selection::selectAll() {
  state().selection.selectAll_().get();
  return *this;
}

Selection& Selection::selectTag(long long tagId, Mode mode) {
  // The ink's own selection words refuse page selections: select the tag's segment through the page
  // selection's object entry instead (an unknown tag still fails).
  const velinor::ink::InkSegment segment = velinor::ink::ZOrePriv(state().layout._ink()).getTagSegment_(tagId).get();
  return selectInkSegment(segment, mode);
}

Selection& Selection::selectInkItem(const velinor::ink::InkStroke& stroke, Mode mode) {
  // The ink's own selection words refuse page selections, and the object entry refuses client stroke
  // handles: the stroke goes in as a one-stroke ink selection of the page's ink.
  const velinor::ink::InkSelection single(state().layout._ink());
  single.selectStroke_(stroke, velinor::ink::SelectionModifier::SET).get();
  velinor::document::IPageSelectionPriv(state().selection).select_(single, modifier(mode)).get();
  return *this;
}

Selection& Selection::selectInkItem(const velinor::ink::InkStrokeId& id, Mode mode) {
  const velinor::ink::Ink ink = state().layout._ink();
  auto stroke = ink.getStrokeFromId_(&id);
  if (!stroke.valid) {
    // Nothing can be both selected and unknown: such a selection is empty.
    if (mode == Mode::SET || mode == Mode::INTERSECTION) return selectNone();
    stroke.rethrow();
  }
  return selectInkItem(stroke.get(), mode);
}

Selection& Selection::selectInkSegment(const velinor::ink::InkSegment& segment, Mode mode) {
  velinor::document::IPageSelectionPriv(state().selection).select_(segment, modifier(mode)).get();
  return *this;
}

Selection& Selection::selectPolygon(const Point* points, int count, Mode mode) {
  state().selection.selectPolygon_(reinterpret_cast<const velinor::ink::Point*>(points), count, modifier(mode)).get();
  return *this;
}

Selection& Selection::selectPolygon(const Path& path, Mode mode) {
  if (path.size() > static_cast<size_t>(std::numeric_limits<int>::max())) throw std::length_error("vector::reserve");
  std::vector<Point> points;
  points.reserve(path.size());
  for (size_t k = 0; k < path.size(); ++k) points.push_back(path.pointAt(k));
  return selectPolygon(points.data(), static_cast<int>(points.size()), mode);
}

Selection& Selection::selectRectangle(const Rectangle* rectangle, Mode mode) {
  state()
      .selection.selectRectangle_(reinterpret_cast<const velinor::ink::Rectangle*>(rectangle), modifier(mode))
      .get();
  return *this;
}

Selection& Selection::selectCircle(const velinor::ink::Circle* circle, Mode mode) {
  state().selection.selectCircle_(circle, modifier(mode)).get();
  return *this;
}

Selection& Selection::combine(const Selection& other, Mode mode) {
  state().selection.combine_(asObject(other.state().selection), modifier(mode)).get();
  return *this;
}

Selection& Selection::adjustToStrokeBoundaries(float ratio) {
  state().selection.adjustToStrokeBoundaries_(ratio).get();
  return *this;
}

Selection& Selection::selectLayer(const std::string& name, Mode mode) {
  // The page's layer: a selection's own layers list only what it selects, and the module takes only the
  // layout's iterators here.
  const velinor::document::LayerIterator layer = state().layout._layout().getLayer_(name).get();
  if (layer.isAtEnd_().get()) {
    if (mode == Mode::SET || mode == Mode::INTERSECTION) selectNone();
    return *this;
  }
  state().selection.selectLayer_(layer, modifier(mode)).get();
  return *this;
}

Selection& Selection::selectByType(int engineTypeId, Mode mode) {
  velinor::document::IPageSelectionPriv(state().selection).selectByType_(int32_t{engineTypeId}, modifier(mode)).get();
  return *this;
}

Selection& Selection::selectLayoutItem(const velinor::document::LayoutItem& item, Mode mode) {
  velinor::document::IPageSelectionPriv(state().selection).selectLayoutItem_(item, modifier(mode)).get();
  return *this;
}

Selection& Selection::selectLayoutGroup(const velinor::document::LayoutGroup& group, Mode mode) {
  velinor::document::IPageSelectionPriv(state().selection).selectLayoutGroup_(group, modifier(mode)).get();
  return *this;
}

void Selection::transform(const Transform& transform) {
  const Selection copy(*this);
  copy.layout().transform(copy, transform);
}

void Selection::setMode(GeometricMode mode) {
  const auto value = static_cast<int32_t>(mode);
  if (value < 0 || value > 1) throw std::invalid_argument("invalid geometric mode");
  _qeReference* engine = configuredEngine();
  (void)qeSetProperty(engine, state().selection.reference(), kGeometricModeProperty, &value, sizeof value);
}

void logSelection(const Selection& selection) { ModelLock lock(selection.layout()); }

bool operator==(const Selection& a, const Selection& b) {
  return velinor::ink::ISelectionPriv(a._selection()).equals_(asObject(b._selection())).get();
}

bool operator!=(const Selection& a, const Selection& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& stream, const Selection& selection) {
  if (selection.isEmpty()) return stream << "[empty]";
  bool written = false;
  const velinor::ink::InkSelection ink = selection._selection().getInkSelection_().get();
  if (!ink.isEmpty_().get()) {
    stream << ink;
    written = true;
  }
  // Exact types only: strokes are the ink text's, and derived kinds (fill-area decorations) are not counted.
  int objects = 0;
  int guides = 0;
  int decorations = 0;
  for (const velinor::document::LayoutIterator it = selection.items(); !it.isAtEnd_().get(); it.next_().get()) {
    const int32_t type = itemType(it.getItem_().get());
    if (type == QE_LayoutItemObject) ++objects;
    if (type == QE_LayoutItemGuide) ++guides;
    if (type == QE_LayoutItemDecoration) ++decorations;
  }
  for (const auto& [count, noun] : {std::pair{objects, " object"}, std::pair{decorations, " deco"},
                                    std::pair{guides, " guide"}}) {
    if (count == 0) continue;
    if (written) stream << "U";
    stream << "[" << count << noun << (count > 1 ? "s" : "") << "]";
    written = true;
  }
  return stream;
}

}  // namespace atk::core

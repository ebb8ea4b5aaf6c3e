// The kit's handle on a page's layout: the engine layout binding shared by every layout of the page, the
// page it belongs to, and the per-layout record through which ink and layout listeners hear the engine.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/model/page.h"
#include "qe/document.h"
#include "qe/ink.h"
#include "velinor/document/items.h"
#include "velinor/document/layout.h"
#include "velinor/document/page_selection.h"
#include "velinor/document/primitive_items.h"
#include "velinor/document/string_items.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/glyph.h"
#include "velinor/ink/ink.h"
#include "velinor/json/json.h"
#include "velinor/ink/stroke.h"

namespace atk::core {

class Layout;
class Selection;
class Transform;
class Path;

// One ink tag update as the engine reports it.
struct InkUpdate {
  int64_t tagId;
  int32_t change;
  uint32_t flags;
};
static_assert(sizeof(InkUpdate) == sizeof(QeInkUpdateTagInfo) && offsetof(InkUpdate, change) ==
                  offsetof(QeInkUpdateTagInfo, change) && offsetof(InkUpdate, flags) == offsetof(QeInkUpdateTagInfo, flags),
              "an update is the engine's record");
static_assert(sizeof(Extent) == sizeof(QeExtent) && sizeof(Extent) == sizeof(_qeExtent), "extents are the engine's");

class InkListener {
 public:
  virtual ~InkListener() = default;
  virtual void modified(const Extent& area, const std::vector<InkUpdate>& updates) = 0;
  virtual void onStrokeAdded(const velinor::ink::InkStroke& stroke) = 0;
  virtual void onStrokeRemoved(const velinor::ink::InkStroke& stroke) = 0;
  virtual void onGlyphAdded(const velinor::ink::Glyph& glyph) = 0;
  virtual void onGlyphRemoved(const velinor::ink::Glyph& glyph) = 0;
};

class LayoutListener {
 public:
  virtual ~LayoutListener() = default;
  virtual void modified(const Layout& layout, const Extent& area, int value) = 0;
  virtual void modified(const Layout& layout, const Extent& area) = 0;
};

class Layout {
 public:
  // The per-engine-layout record, freed with the engine layout.
  struct Data {
    std::mutex mutex;  // guards the lists and the listener objects; never held while a listener runs or the engine is called
    // Serializes registrations with the engine. Entries never take it: the engine calls them under its own
    // locks, which a registration takes inside this one.
    std::mutex registrationMutex;
    std::vector<std::weak_ptr<InkListener>> inkListeners;
    std::vector<std::weak_ptr<LayoutListener>> layoutListeners;
    velinor::engine::UserObject pageListenerObject;
    velinor::engine::UserObject inkListenerObject;

    static void destroy(_qeReference* engine, _qeReference* userObject);
    static const QeZOreChangeListenerClient inkChangeListenerTable;
    static const QeZOreUpdateListenerClient inkUpdateListenerTable;
    static const QeIPageUpdateListener iPageUpdateListener;
  };

  static const std::string DOCUMENT_LAYER_NAME;           // "SNT_LAYER"
  static const std::string BACKGROUND_LAYER_NAME;         // "backgroundLayer"
  static const std::string BACKGROUND_OBJECT_LAYER_NAME;  // "background-objects"
  static const std::string DEFAULT_GROUP_NAME;            // "Group"

  Layout() = default;
  // Binds the record to the engine layout when it has none yet.
  Layout(std::shared_ptr<velinor::document::Layout> layout, Page page);
  virtual ~Layout() = default;

  const Page& page() const { return mPage; }
  velinor::document::Page _page() const { return mPage._page(); }
  velinor::document::Layout _layout() const { return mLayout ? *mLayout : velinor::document::Layout(); }
  // The binding itself: every layout of one page shares it while any is alive.
  const std::shared_ptr<velinor::document::Layout>& binding() const { return mLayout; }
  velinor::ink::Ink _ink() const;

  // Tags of the page's ink, each with an optional JSON value (its metadata). Each write is one ghost step.
  // The intervals forms serve the selection forms, which come with page selections.
  // -1 when the engine refuses (nothing is kept).
  long long addTag(const velinor::ink::InkIntervals& intervals, const std::string& name,
                   const velinor::json::Json& data);
  // A refused update changes nothing and raises nothing.
  void updateTag(long long id, const velinor::ink::InkIntervals& intervals, const velinor::json::Json& data);
  void removeTag(long long id);
  // A negative id is false without asking the engine.
  bool hasTag(long long id);
  std::vector<long long> tags(const std::string& name) const;
  // These three throw std::runtime_error "unexpected failure" when no tag has the id.
  void setMetadata(long long id, const velinor::json::Json& data);
  bool hasMetadata(long long id);
  velinor::json::Json metadata(long long id);

  // A listener is held weakly and never registered twice; the engine hears of the first of each kind and
  // of the removal of the last.
  void addInkListener(std::shared_ptr<InkListener> listener);
  void removeInkListener(std::shared_ptr<InkListener> listener);
  void addLayoutListener(std::shared_ptr<LayoutListener> listener);
  void removeLayoutListener(std::shared_ptr<LayoutListener> listener);

  // Layers and groups. Writes are ghost steps; a layer made on demand belongs to the caller's step.
  // False when the engine refuses (the error is dropped).
  bool appendLayerWithName(const std::string& name);
  // The named layer, made when missing; when it cannot be made, the ended iterator of the lookup.
  velinor::document::LayerIterator getOrCreateLayer(const std::string& name);
  void addLayer(const std::string& name);
  // A missing layer removes nothing and raises nothing.
  void removeLayer(const std::string& name);
  void setLayerColor(const std::string& name, unsigned int color);
  // The named layer as a group; null without such a layer.
  velinor::document::LayoutGroup layoutGroup(const std::string& name) const;
  // The first group, depth first from `group` itself, whose attribute `key` is `value`; a failed read of
  // the attribute ends that branch with a null group.
  velinor::document::LayoutGroup find(velinor::document::LayoutGroup group, const std::string& key,
                                      const std::string& value) const;
  // As find, below the layer's own groups; the layer itself is not tested.
  velinor::document::LayoutGroup findGroupUsingCustomAttribute(const std::string& layer, const std::string& key,
                                                               const std::string& value) const;
  void moveSelectionToLayer(const Selection& selection, const std::string& layer);
  Transform transform(const std::string& id);

  // Items added to a named layer, made on demand; each answers a selection of what it added.
  Selection addLayoutItem(const velinor::document::LayoutItem& item, const std::string& layer);
  Selection addStroke(const velinor::ink::InkStroke& stroke, const std::string& classes, const std::string& layer);
  // With the stroke's own inline style as well.
  Selection addStroke(const velinor::ink::InkStroke& stroke, const std::string& classes, const std::string& style,
                      const std::string& layer);
  Selection addGuide(const std::string& guideId, const std::string& classes, const std::string& layer);
  // No transaction of its own and no layer made; `copy` first stores the file under the URL.
  Selection addObject(const std::string& file, const std::string& url, Rectangle rect, const std::string& mimeType,
                      const std::string& layer, bool copy);
  void removeObject(const std::string& url);

  // Styles, fonts and the view port.
  void applyStyle(const Selection& selection, const std::string& classes, const std::string& style);
  void removeStyle(const Selection& selection, const std::string& className);
  velinor::ink::InkStyle resolveStyle(int type, const std::string& classes, const std::string& style) const;
  void listStyles(const Selection& selection, const std::string& properties,
                  void (*callback)(const velinor::document::Layout&, const std::string&, void*), void* user);
  void setFontSpaceWidth(const std::string& font, float size, float width);
  bool hasFontSpaceWidth(const std::string& font, float size);
  float getFontSpaceWidth(const std::string& font, float size);
  Rectangle getViewPort() const;
  void setViewPort(const Rectangle& viewport);

  // The selection forms: the selected ink's intervals.
  long long addTag(const Selection& selection, const std::string& name, const velinor::json::Json& data);
  void updateTag(long long id, const Selection& selection, const velinor::json::Json& data);

  // Selections of this layout's page. Each holds the model lock while it is made.
  Selection allSelection() const;
  velinor::document::PageSelection createPageSelection() const;
  // The stroke of that id, or a null stroke when the ink has none.
  velinor::ink::InkStroke inkItem(const velinor::ink::InkStrokeId& id);

  // Every item of `a` lies above every item of `b` (true when b is empty).
  bool isAbove(const Selection& a, const Selection& b) const;
  // The items of the tag's ink; empty when the tag cannot be selected.
  std::vector<velinor::document::LayoutItem> layoutItemsFromTag(long long tagId);
  // Objects by exact MIME type, URL or custom attribute, in drawing order; empty arguments give none.
  std::vector<velinor::document::LayoutItemObject> layoutItemObjectsFromMimeType(const std::string& mimeType) const;
  std::vector<velinor::document::LayoutItemObject> layoutItemObjectsFromUrl(const std::string& url);
  // Within the scope's objects, or all objects of the layout when the scope is empty.
  std::vector<velinor::document::LayoutItemObject> layoutItemObjectsFromCustomAttribute(const std::string& key,
                                                                                        const std::string& value,
                                                                                        Selection scope);
  std::vector<velinor::document::LayoutItemObject> layoutItemObjectsFromCustomAttribute(const std::string& key,
                                                                                        const std::string& value);

  // Edits of selected items, each one ghost step; a refused edit raises and leaves the page as it was.
  void erase(const Selection& selection);
  void transform(const Selection& selection, const Transform& transform);
  void bringToFront(const Selection& selection);
  void pushToBack(const Selection& selection);
  void stackUnder(const Selection& moved, const Selection& reference);
  void stackAbove(const Selection& moved, const Selection& reference);
  // Erases everything, in a transaction of its own around the erase's.
  void clear();

  // A free stroke item, from an ink stroke as it is or from a path's samples (x, y, pressure, time stamp) in
  // the document's ink format.
  velinor::document::LayoutItemStroke makeStroke(const velinor::ink::InkStroke& stroke, const std::string& classes,
                                                 const std::string& style) const;
  velinor::document::LayoutItemStroke makeStroke(const Path& path, const std::string& classes,
                                                 const std::string& style) const;
  velinor::document::LayoutItemString makeString(const velinor::ink::Glyph& glyph, const std::string& classes,
                                                 const std::string& style) const;
  // False for objects, decorations and strings of other than one glyph.
  static bool itemCanBeDetached(const velinor::document::LayoutItem& item);
  // A free copy with the given style, or with the item's own; items that cannot be copied come back as
  // themselves (guides too, for now: no guide item binding).
  velinor::document::LayoutItem detach(const velinor::document::LayoutItem& item, const std::string& classes,
                                       const std::string& style) const;
  velinor::document::LayoutItem detach(const velinor::document::LayoutItem& item) const;

  // Free items bound to this layout, on no layer: lines, arcs and glyphs in CHANNEL_UNIT, points in "mm".
  velinor::document::LayoutItemLine makeLine(const Point& from, const Point& to, const std::string& classes,
                                             const std::string& style, bool firstArrow, bool lastArrow) const;
  velinor::document::LayoutItemPoint makePoint(const Point& point, const std::string& classes,
                                               const std::string& style) const;
  velinor::document::LayoutItemArc makeArc(const velinor::ink::CenterEllipticArc& arc, const std::string& classes,
                                           const std::string& style, bool firstArrow, bool lastArrow) const;
  // The five floats follow the arc record after its centre: rx, ry, phi, startAngle, sweepAngle.
  velinor::document::LayoutItemArc makeArc(const Point& center, float rx, float ry, float phi, float startAngle,
                                           float sweepAngle, const std::string& classes, const std::string& style,
                                           bool firstArrow, bool lastArrow) const;
  // One glyph per grapheme cluster, each from an input character whose only alternate is the cluster
  // (score 1.0). Vectors shorter than the label's clusters throw std::invalid_argument before any glyph is made.
  std::vector<velinor::ink::Glyph> createGlyphsFromLabel(const std::vector<velinor::ink::Parallelogram>& boxes,
                                                         const std::string& label);
  std::vector<velinor::ink::Glyph> createGlyphsFromLabel(const std::vector<velinor::ink::GlyphLines>& lines,
                                                         const std::vector<velinor::ink::Parallelogram>& boxes,
                                                         const std::string& label);
  std::vector<velinor::ink::Glyph> createGlyphsFromLabel(const std::vector<velinor::ink::Parallelogram>& boxes,
                                                         const std::vector<velinor::ink::GlyphSlices>& slices,
                                                         const std::string& label);
  std::vector<velinor::ink::Glyph> createGlyphsFromLabel(const std::vector<velinor::ink::GlyphLines>& lines,
                                                         const std::vector<velinor::ink::Parallelogram>& boxes,
                                                         const std::vector<velinor::ink::GlyphSlices>& slices,
                                                         const std::string& label);
  // Throws the engine's error when the layout has no record.
  static Data* user_data(const Layout* layout);
  static Page make_page(_qeReference* page);

 private:
  std::shared_ptr<velinor::document::Layout> mLayout;
  Page mPage;
};

}  // namespace atk::core

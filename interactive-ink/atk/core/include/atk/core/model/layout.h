// The kit's handle on a page's layout: the engine layout binding shared by every layout of the page, the
// page it belongs to, and the per-layout record through which ink and layout listeners hear the engine.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "atk/core/geometry.h"
#include "atk/core/model/page.h"
#include "qe/document.h"
#include "qe/ink.h"
#include "velinor/document/layout.h"
#include "velinor/engine/user_object.h"
#include "velinor/ink/glyph.h"
#include "velinor/ink/stroke.h"

namespace atk::core {

class Layout;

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
    std::mutex mutex;  // guards the lists and the listener objects; never held while a listener runs
    std::vector<std::weak_ptr<InkListener>> inkListeners;
    std::vector<std::weak_ptr<LayoutListener>> layoutListeners;
    velinor::engine::UserObject pageListenerObject;
    velinor::engine::UserObject inkListenerObject;

    static void destroy(_qeReference* engine, _qeReference* userObject);
    static const QeZOreChangeListenerClient inkChangeListenerTable;
    static const QeZOreUpdateListenerClient inkUpdateListenerTable;
    static const QeIPageUpdateListener iPageUpdateListener;
  };

  Layout() = default;
  // Binds the record to the engine layout when it has none yet.
  Layout(std::shared_ptr<velinor::document::Layout> layout, Page page);
  virtual ~Layout() = default;

  const Page& page() const { return mPage; }
  velinor::document::Page _page() const { return mPage._page(); }
  velinor::document::Layout _layout() const { return mLayout ? *mLayout : velinor::document::Layout(); }
  // The binding itself: every layout of one page shares it while any is alive.
  const std::shared_ptr<velinor::document::Layout>& binding() const { return mLayout; }

  // A listener is held weakly and never registered twice; the engine hears of the first of each kind and
  // of the removal of the last.
  void addInkListener(std::shared_ptr<InkListener> listener);
  void removeInkListener(std::shared_ptr<InkListener> listener);
  void addLayoutListener(std::shared_ptr<LayoutListener> listener);
  void removeLayoutListener(std::shared_ptr<LayoutListener> listener);

  // Throws the engine's error when the layout has no record.
  static Data* user_data(const Layout* layout);
  static Page make_page(_qeReference* page);

 private:
  std::shared_ptr<velinor::document::Layout> mLayout;
  Page mPage;
};

}  // namespace atk::core

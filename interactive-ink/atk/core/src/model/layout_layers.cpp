// The layout's layers and groups, the items added to them, its styles, font space widths and view port.
#include <stdexcept>

#include "atk/core/model/layout.h"
#include "atk/core/model/selection.h"
#include "atk/core/transaction.h"
#include "atk/core/transform.h"
#include "velinor/document/layout_priv.h"
#include "velinor/document/private_interfaces.h"

namespace atk::core {

using velinor::document::LayerIterator;
using velinor::document::LayoutGroup;

namespace {
velinor::document::ILayoutPriv editor(const Layout& layout) { return velinor::document::ILayoutPriv(layout._layout()); }

// A failed at-end query counts as a missing layer.
bool isPresent(const velinor::engine::Expected<LayerIterator>& layer) {
  if (!layer.valid) return false;
  const auto atEnd = layer.value.isAtEnd_();
  return atEnd.valid && !atEnd.value;
}

Selection selectionOf(const Layout& layout, velinor::document::PageSelection selection) {
  return Selection(std::make_shared<SelectionPrivate>(SelectionPrivate{layout, std::move(selection)}));
}

// The depth-first walk of find, over the children of `group`.
LayoutGroup findBelow(const Layout& layout, const LayoutGroup& group, const std::string& key,
                      const std::string& value) {
  const int count = group.getChildGroupCount_().get();
  for (int k = 0; k < count; ++k) {
    LayoutGroup found = layout.find(group.getChildGroupAt_(k).get(), key, value);
    if (!found.isNull()) return found;
  }
  return LayoutGroup();
}
}  // namespace

bool Layout::appendLayerWithName(const std::string& name) {
  Transaction transaction(*this);
  if (!_layout().addLayer_(name).valid) return false;
  transaction.commitAsGhost();
  return true;
}

LayerIterator Layout::getOrCreateLayer(const std::string& name) {
  ModelLock lock(*this);
  auto layer = _layout().getLayer_(name);
  if (isPresent(layer)) return layer.value;
  Transaction transaction(*this);
  if (!appendLayerWithName(name)) return layer.valid ? layer.value : LayerIterator();
  LayerIterator made = _layout().getLayer(name);
  transaction.commitAsGhost();
  return made;
}

void Layout::addLayer(const std::string& name) {
  Transaction transaction(*this);
  getOrCreateLayer(name);
  transaction.commitAsGhost();
}

void Layout::removeLayer(const std::string& name) {
  Transaction transaction(*this);
  const auto layer = _layout().getLayer_(name);
  if (isPresent(layer)) layer.value.remove_().get();
  transaction.commitAsGhost();
}

void Layout::setLayerColor(const std::string& name, unsigned int color) {
  Transaction transaction(*this);
  _layout().getLayer_(name).get().setBackgroundColor_(color).get();
  transaction.commitAsGhost();
}

LayoutGroup Layout::layoutGroup(const std::string& name) const {
  const LayerIterator layer = _layout().getLayer_(name).get();
  if (layer.isNull()) return LayoutGroup();
  return LayoutGroup(velinor::engine::adopt_reference, velinor::engine::acquire_reference(layer.reference()));
}

LayoutGroup Layout::find(LayoutGroup group, const std::string& key, const std::string& value) const {
  const auto attribute = group.getCustomAttribute_(key);
  if (!attribute.valid) return LayoutGroup();
  if (attribute.value == value) return group;
  return findBelow(*this, group, key, value);
}

LayoutGroup Layout::findGroupUsingCustomAttribute(const std::string& layer, const std::string& key,
                                                  const std::string& value) const {
  const auto found = _layout().getLayer_(layer);
  if (!isPresent(found)) return LayoutGroup();
  return findBelow(*this, layoutGroup(layer), key, value);
}

void Layout::moveSelectionToLayer(const Selection& selection, const std::string& layer) {
  Transaction transaction(*this);
  const LayerIterator target = getOrCreateLayer(layer);
  _page().moveToLayer_(selection._selection(), target).get();
  transaction.commitAsGhost();
}

Transform Layout::transform(const std::string& id) {
  ModelLock lock(*this);
  return Transform(_layout().getTransform_(id).get());
}

namespace {
// The add pattern: a step, the layer made on demand, the engine's selection of what it added.
template <typename Add>
Selection addToLayer(Layout& layout, const std::string& layer, Add&& add) {
  Transaction transaction(layout);
  layout.getOrCreateLayer(layer);
  Selection added = selectionOf(layout, add(editor(layout)));
  transaction.commitAsGhost();
  return added;
}
}  // namespace

Selection Layout::addLayoutItem(const velinor::document::LayoutItem& item, const std::string& layer) {
  return addToLayer(*this, layer, [&](const velinor::document::ILayoutPriv& l) {
    return l.addLayoutItem_(layer, item).get();
  });
}

Selection Layout::addStroke(const velinor::ink::InkStroke& stroke, const std::string& classes,
                            const std::string& layer) {
  return addToLayer(*this, layer, [&](const velinor::document::ILayoutPriv& l) {
    return l.addStroke_(layer, stroke, classes).get();
  });
}

Selection Layout::addStroke(const velinor::ink::InkStroke& stroke, const std::string& classes,
                            const std::string& style, const std::string& layer) {
  return addToLayer(*this, layer, [&](const velinor::document::ILayoutPriv& l) {
    return l.addStroke2_(layer, stroke, classes, style).get();
  });
}

Selection Layout::addGuide(const std::string& guideId, const std::string& classes, const std::string& layer) {
  return addToLayer(*this, layer, [&](const velinor::document::ILayoutPriv& l) {
    return l.addGuide_(layer, guideId, classes).get();
  });
}

Selection Layout::addObject(const std::string& file, const std::string& url, Rectangle rect,
                            const std::string& mimeType, const std::string& layer, bool copy) {
  if (copy) {
    const std::shared_ptr<IObjectManager> objects = mPage.getObjectManager();
    if (!objects) throw std::logic_error("page without object manager");
    objects->add(url, file);
  }
  const velinor::ink::Rectangle box{rect.x, rect.y, rect.width, rect.height};
  return selectionOf(*this, editor(*this).addObject_(layer, url, &box, mimeType).get());
}

void Layout::removeObject(const std::string& url) {
  Transaction transaction(*this);
  const std::shared_ptr<IObjectManager> objects = mPage.getObjectManager();
  if (!objects) throw std::logic_error("page without object manager");
  objects->remove(url);
  transaction.commitAsGhost();
}

void Layout::applyStyle(const Selection& selection, const std::string& classes, const std::string& style) {
  Transaction transaction(*this);
  editor(*this).applyStyle2_(selection._selection(), classes, style).get();
  transaction.commitAsGhost();
}

void Layout::removeStyle(const Selection& selection, const std::string& className) {
  Transaction transaction(*this);
  editor(*this).removeStyle_(selection._selection(), className).get();
  transaction.commitAsGhost();
}

velinor::ink::InkStyle Layout::resolveStyle(int type, const std::string& classes, const std::string& style) const {
  velinor::ink::InkStyle resolved{};
  editor(*this).resolveStyle2_(type, classes, style, &resolved).get();
  return resolved;
}

void Layout::listStyles(const Selection& selection, const std::string& properties,
                        void (*callback)(const velinor::document::Layout&, const std::string&, void*), void* user) {
  ModelLock lock(*this);
  constexpr int kInkType = 3104;
  editor(*this).listStyles_(selection._selection(), kInkType, properties, callback, user).get();
}

void Layout::setFontSpaceWidth(const std::string& font, float size, float width) {
  Transaction transaction(*this);
  editor(*this).setFontSpaceWidth_(font, size, width).get();
  transaction.commitAsGhost();
}

bool Layout::hasFontSpaceWidth(const std::string& font, float size) {
  ModelLock lock(*this);
  return editor(*this).hasFontSpaceWidth_(font, size).get();
}

float Layout::getFontSpaceWidth(const std::string& font, float size) {
  ModelLock lock(*this);
  return editor(*this).getFontSpaceWidth_(font, size).get();
}

Rectangle Layout::getViewPort() const {
  const velinor::ink::Rectangle r = _layout().getViewport_().get();
  return Rectangle{r.x, r.y, r.width, r.height};
}

void Layout::setViewPort(const Rectangle& viewport) {
  const velinor::ink::Rectangle r{viewport.x, viewport.y, viewport.width, viewport.height};
  _layout().setViewport_(&r).get();
}

}  // namespace atk::core

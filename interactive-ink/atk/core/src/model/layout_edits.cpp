// The layout's selections and its edits of selected items: each edit runs in a transaction on the layout and
// is committed as a ghost step, so a refused one rolls back.
#include <stdexcept>

#include "atk/core/model/layout.h"
#include "atk/core/model/selection.h"
#include "atk/core/transaction.h"
#include "atk/core/transform.h"
#include "velinor/document/private_interfaces.h"

namespace atk::core {

namespace {
// One ghost step around an edit of the engine page; an exception leaves it uncommitted.
template <typename Edit>
void ghostEdit(const Layout& layout, Edit&& edit) {
  Transaction transaction(layout);
  edit(layout._page());
  transaction.commitAsGhost();
}
}  // namespace

long long Layout::addTag(const Selection& selection, const std::string& name, const velinor::json::Json& data) {
  return addTag(selection._selection().getInkSelection_().get(), name, data);
}

void Layout::updateTag(long long id, const Selection& selection, const velinor::json::Json& data) {
  updateTag(id, selection._selection().getInkSelection_().get(), data);
}

velinor::document::PageSelection Layout::createPageSelection() const {
  ModelLock lock(*this);
  return velinor::document::PageSelection(_page());
}

Selection Layout::allSelection() const {
  ModelLock lock(*this);
  Selection selection(*this);
  selection.selectAll();
  return selection;
}

velinor::ink::InkStroke Layout::inkItem(const velinor::ink::InkStrokeId& id) {
  ModelLock lock(*this);
  auto stroke = _ink().getStrokeFromId_(&id);
  return stroke.valid ? stroke.get() : velinor::ink::InkStroke();
}

void Layout::erase(const Selection& selection) {
  ghostEdit(*this, [&](const velinor::document::Page& page) { page.erase_(selection._selection()).get(); });
}

void Layout::transform(const Selection& selection, const Transform& transform) {
  ghostEdit(*this, [&](const velinor::document::Page& page) {
    page.transform_(selection._selection(), transform.engine()).get();
  });
}

void Layout::bringToFront(const Selection& selection) {
  ghostEdit(*this, [&](const velinor::document::Page& page) { page.bringToFront_(selection._selection()).get(); });
}

void Layout::pushToBack(const Selection& selection) {
  ghostEdit(*this, [&](const velinor::document::Page& page) { page.pushToBack_(selection._selection()).get(); });
}

void Layout::stackUnder(const Selection& moved, const Selection& reference) {
  ghostEdit(*this, [&](const velinor::document::Page& page) {
    velinor::document::IPagePriv(page).stackUnder_(moved._selection(), reference._selection()).get();
  });
}

void Layout::stackAbove(const Selection& moved, const Selection& reference) {
  ghostEdit(*this, [&](const velinor::document::Page& page) {
    velinor::document::IPagePriv(page).stackAbove_(moved._selection(), reference._selection()).get();
  });
}

void Layout::clear() {
  Transaction transaction(*this);
  erase(allSelection());
  transaction.commitAsGhost();
}

}  // namespace atk::core

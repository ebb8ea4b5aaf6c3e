// Paste into a page: what a page selection selects, in one transaction and field batch, told to the page's
// direct listeners as one relay; a target selection receives exactly what the paste added.
#include "module/tables.h"
#include "page/page.h"
#include "page/page_edit.h"

namespace doc::page {
namespace {

const QePageSelectionMethods* selectionMethods(void* selection) {
  return static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}

}  // namespace

int32_t paste(Ctx* c, void* page, void* source, void* target) {
  PageEdit edit(c, page);
  if (!edit.open()) {
    edit.close(false);
    return 0;
  }
  // What the page held before, so that the target can be given only what the paste added.
  void* before = nullptr;
  bool ok = true;
  if (target) {
    const QePageSelectionPageParameters block{page, nullptr};
    before = hold(c, services(c)->types->createObjectWithParams(c, QE_PageSelection, &block, sizeof block));
    ok = before && selectionMethods(before)->select(c, before, page, QE_SELECT_SET);
  }
  ok = ok && methodsOf(page)->relayPageNotice(c, page);
  if (ok) {
    ok = kPageModelInternal.pasteSelection(c, page, source, nullptr) != 0;
    // The relay ends whatever the paste did; a failure's error stays.
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    const bool told = methodsOf(page)->relayPageNoticeValue(c, page, 0) != 0;
    const int32_t late = services(c)->memory->exchangeError(c, code);
    if (ok && !told) services(c)->memory->exchangeError(c, late ? late : QE_INVALID_STATE);
    ok = ok && told;
  }
  if (ok && target)
    ok = selectionMethods(target)->select(c, target, page, QE_SELECT_SET) &&
         selectionMethods(target)->select(c, target, before, QE_SELECT_DIFFERENCE);
  drop(c, before);
  return edit.close(ok) ? 1 : 0;
}

}  // namespace doc::page

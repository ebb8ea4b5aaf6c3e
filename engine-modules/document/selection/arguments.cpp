// Selection arguments of interface entries.
#include "selection/arguments.h"

#include "page/page.h"

namespace doc::selection {
namespace {

void* check(Context* c, _qeReference* handle, void* page, void* ink, bool messages) {
  void* object = services(c)->references->resolveReference(c, handle);
  if (!object) return nullptr;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  const void* selection = services(c)->objects->queryInterface(c, object, QE_ISelection);
  services(c)->memory->exchangeError(c, saved);
  if (!selection) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  if (isA(c, object, QE_PageSelection)) {
    const auto* methods = static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
    void* own = methods->getPage(c, object);
    // Pages are compared by the page under them: a document page and its page are one.
    const bool same = page && own && page::methodsOf(page)->getPage(c, page) == page::methodsOf(own)->getPage(c, own);
    if (same) return methods->getInkSelection(c, object);
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT,
                                     messages ? "selection does not belong to the same page" : nullptr);
    return nullptr;
  }
  if (isA(c, object, QE_InkSelection)) {
    const auto* methods = static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(object)->methods);
    if (ink && methods->getInk(c, object) == ink) return object;
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT,
                                     messages ? "selection does not belong to the same ink" : nullptr);
    return nullptr;
  }
  return nullptr;
}

}  // namespace

void* validateSelectionArgument(Context* c, _qeReference* selection, void* page, void* ink) {
  return check(c, selection, page, ink, true);
}
void* resolveSelectionArgument(Context* c, _qeReference* selection, void* page, void* ink) {
  return check(c, selection, page, ink, false);
}

}  // namespace doc::selection

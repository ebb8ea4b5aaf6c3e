// QE_IGuideIteratorPriv (3236) as clients call it, over the content's guide iterators (QE_GuideIterator): the
// current guide's id, its line set as guide data, its positioning, and its removal.
#include <cstring>

#include "content/content.h"
#include "interfaces/entry.h"
#include "module/tables.h"

namespace doc::api {
namespace {

const QeGuideIteratorMethods* methodsOf(void* iterator) {
  return static_cast<const QeGuideIteratorMethods*>(static_cast<const QeObjectHeader*>(iterator)->methods);
}

Context* enter(QeRef engine, QeRef reference, void** iterator) {
  Context* c = entryContext(engine);
  if (!c) return nullptr;
  *iterator = services(c)->references->resolveReference(c, reference);
  if (!*iterator) return nullptr;
  if (!isA(c, *iterator, QE_GuideIterator)) return report(c, QE_INVALID_OPERATION), nullptr;
  return c;
}
// The current guide; NO_SUCH_ELEMENT at the end.
QeDomNode* current(Context* c, void* iterator) {
  QeDomNode* guide = methodsOf(iterator)->current(c, iterator);
  if (!guide) report(c, QE_NO_SUCH_ELEMENT);
  return guide;
}

// The stored purpose names, by value (the writer's table in content/guides.cpp).
int32_t purposeOf(Context* c, QeDomNode* guide) {
  static const char* const kNames[] = {"baseline", "midline", "ascender", "descender", "staff"};
  QeDomNode* attribute = services(c)->dom->getAttributeNode(c, guide, "purpose");
  const char* text = attribute ? services(c)->dom->nodeText(c, attribute) : nullptr;
  if (!attribute) clearError(c);
  for (int32_t k = 0; text && k < 5; ++k)
    if (std::strcmp(text, kNames[k]) == 0) return k + 1;
  return QE_GUIDE_PURPOSE_NONE;
}
int32_t positionOf(Context* c, QeDomNode* guide, const char* name) {
  const int64_t v = services(c)->dom->getInt64Attribute(c, guide, name, 0);
  clearError(c);
  return v > INT32_MAX || v < INT32_MIN ? 0 : static_cast<int32_t>(v);
}
int32_t readData(Context* c, void* iterator, QeGuideData* data, QeGuidePositioning* positioning) {
  QeDomNode* guide = current(c, iterator);
  if (!guide) return 0;
  QeGuideLineSet set{};
  if (!methodsOf(iterator)->getLineSet(c, iterator, &set, 0)) return 0;
  *data = {set.orientation, purposeOf(c, guide), set.origin, set.spacing, set.count, set.first, set.begin, set.end};
  if (positioning)
    *positioning = {positionOf(c, guide, "zeroIndexedPos"), positionOf(c, guide, "lineBegPos"),
                    positionOf(c, guide, "lineEndPos")};
  return 1;
}

int32_t isAtEnd(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  return c ? (methodsOf(it)->isAtEnd(c, it) ? 1 : 0) : -1;
}
int32_t next(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  return c ? methodsOf(it)->next(c, it) : 0;
}
// Null or ended counts as ended; -1 when an argument is no guide iterator.
int32_t equals(QeRef e, QeRef a, QeRef b) {
  return iteratorEquals(
      e, a, b,
      [](Context* c, void* o) { return o && isA(c, o, QE_GuideIterator) ? methodsOf(o) : nullptr; },
      [](Context* c, const QeGuideIteratorMethods* m, void* o) { return m->isAtEnd(c, o) != 0; },
      [](Context* c, const QeGuideIteratorMethods* const* m, void* const* o) {
        return m[0]->current(c, o[0]) == m[1]->current(c, o[1]);
      });
}
int32_t getId(QeRef e, QeRef i, QeRef charset, _qeString* out) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  QeDomNode* guide = c ? current(c, it) : nullptr;
  if (!guide) return 0;
  QeDomNode* attribute = services(c)->dom->getAttributeNode(c, guide, "id");
  const char* text = attribute ? services(c)->dom->nodeText(c, attribute) : nullptr;
  if (!attribute) clearError(c);
  return exportText(c, text ? text : "", charset, out);
}
int32_t getData(QeRef e, QeRef i, QeGuideData* data) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  if (!c) return 0;
  if (!data) return report(c, QE_INVALID_USER_BUFFER), 0;
  return readData(c, it, data, nullptr);
}
int32_t getDataEx(QeRef e, QeRef i, QeGuideData* data, QeGuidePositioning* positioning) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  if (!c) return 0;
  if (!data || !positioning) return report(c, QE_INVALID_USER_BUFFER), 0;
  return readData(c, it, data, positioning);
}
// A guide that has left the document reads as the end of the walk: the iterator steps to the next match
// first, where the remover stands.
int32_t remove(QeRef e, QeRef i) {
  void* it = nullptr;
  Context* c = enter(e, i, &it);
  QeDomNode* guide = c ? current(c, it) : nullptr;
  if (!guide) return 0;
  void* history = content::pageHistory(c, guide);
  if (!history || !services(c)->history->beginTransaction(c, history)) return 0;
  const int32_t saved = services(c)->memory->exchangeError(c, 0);
  methodsOf(it)->next(c, it);
  services(c)->memory->exchangeError(c, saved);
  if (!services(c)->dom->detach(c, guide)) {
    content::rollbackKeepingError(c, history);
    return 0;
  }
  services(c)->dom->freeNode(c, guide);
  return content::commitOrUndo(c, history) ? 1 : 0;
}

}  // namespace
}  // namespace doc::api

namespace doc {
const QeIGuideIteratorPriv kGuideIteratorApi = {api::isAtEnd, api::next,   api::equals,   api::getId,
                                                api::getData,  api::remove, api::getDataEx};
}  // namespace doc

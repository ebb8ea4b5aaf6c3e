// QE_IContentFieldPriv (3224) and QE_IContentFieldProcessor (3230): the entries through which clients reach
// one content field (a node of a field element) and hand a field to an object that processes fields.
#include <cstring>
#include <initializer_list>

#include "content/content.h"
#include "interfaces/entry.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::content {

namespace {

using QeRef = _qeReference*;
using Table = QeContentFieldImpl;

// Optional words of a field kind's table (guides and line spacing), read by position: slots 6, 7, 10-13.
struct OptionalWords {
  int32_t (*addGuide)(Context*, void*, const char*);
  void* (*getGuide)(Context*, void*, const char*);
  int32_t (*setLineSpacing)(Context*, void*, float);
  int32_t (*hasLineSpacing)(Context*, void*);
  float (*getLineSpacing)(Context*, void*);
  int32_t (*removeLineSpacing)(Context*, void*);
};
OptionalWords optional(const Table* t) {
  OptionalWords o{};
  std::memcpy(&o.addGuide, &t->reserved6[0], sizeof(void*));
  std::memcpy(&o.getGuide, &t->reserved6[1], sizeof(void*));
  std::memcpy(&o.setLineSpacing, &t->reserved10[0], sizeof(void*));
  std::memcpy(&o.hasLineSpacing, &t->reserved10[1], sizeof(void*));
  std::memcpy(&o.getLineSpacing, &t->reserved10[2], sizeof(void*));
  std::memcpy(&o.removeLineSpacing, &t->reserved10[3], sizeof(void*));
  return o;
}

Context* contextOf(QeRef engine) { return api::entryContext(engine); }
bool refuse(Context* c, int32_t code) {
  report(c, code);
  return false;
}
const Table* tableOf(Context* c, void* target) {
  const auto* t = static_cast<const Table*>(implementation(c, target, QE_IContentFieldPriv));
  if (!t) report(c, QE_INVALID_OPERATION);
  return t;
}
Context* enter(QeRef engine, QeRef reference, void** field, const Table** table) {
  return api::enterNode(engine, reference, QE_IContentFieldPriv, field, table);
}
template <typename F>
bool present(Context* c, F slot) {
  return slot != nullptr || refuse(c, QE_INVALID_OPERATION);
}
bool readable(const _qeString* s) { return s && (s->byteCount <= 0 || s->bytes); }

struct Text {
  Context* c;
  QeTextView view{nullptr, 0, 0};
  bool ok = false;
  Text(Context* context, QeRef charset, const _qeString* s) : c(context) {
    void* from = charset ? services(c)->references->resolveReference(c, charset) : nullptr;
    if (charset && !from) return;
    ok = services(c)->strings->importString(c, s, from, &view, nullptr, 1) != 0;
  }
  ~Text() { services(c)->strings->releaseText(c, &view); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  const char* chars() const { return view.text ? view.text : ""; }
};

using api::handOut;
int32_t exportText(Context* c, QeRef charset, const char* text, int32_t length, _qeString* out) {
  void* to = charset ? services(c)->references->resolveReference(c, charset) : nullptr;
  if (charset && !to) return 0;
  void* internal = services(c)->engine->getEngineProperty(c, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
  const QeTextView view{text ? text : "", text ? length : 0, 0};
  return services(c)->strings->exportString(c, &view, internal, out, to);
}

int32_t apiGetType(QeRef e, QeRef f) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  int32_t type = -1;
  return c && t->getType(c, field, &type) ? type : -1;
}
int32_t apiGetId(QeRef e, QeRef f, QeRef charset, _qeString* out) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  if (!c) return 0;
  QeTextBuffer id{nullptr, 0, 0};
  int32_t ok = t->getId(c, field, &id);
  if (ok) ok = exportText(c, charset, id.data, static_cast<int32_t>(id.length), out);
  release(c, id.data);
  return ok;
}
int32_t apiClear(QeRef e, QeRef f) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  return c ? t->clear(c, field) : 0;
}
int32_t itemsEntry(QeRef e, QeRef f, QeRef i, bool add) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  void* items = c ? services(c)->references->resolveReference(c, i) : nullptr;
  if (!items) return 0;
  return add ? t->addItems(c, field, items) : t->removeItems(c, field, items, 1);
}
int32_t apiAddItems(QeRef e, QeRef f, QeRef i) { return itemsEntry(e, f, i, true); }
int32_t apiRemoveItems(QeRef e, QeRef f, QeRef i) { return itemsEntry(e, f, i, false); }
QeRef apiGetResult(QeRef e, QeRef f) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  return c ? handOut(c, t->getResult(c, field)) : nullptr;
}
int32_t apiAddGuide(QeRef e, QeRef f, QeRef charset, const _qeString* id) {
  Context* c = contextOf(e);
  void* field = c ? services(c)->references->resolveReference(c, f) : nullptr;
  if (!field) return 0;
  if (!isA(c, field, QE_DomNode)) return refuse(c, QE_INVALID_OPERATION), 0;
  if (!readable(id)) return refuse(c, QE_INVALID_USER_BUFFER), 0;
  const Table* t = tableOf(c, field);
  if (!t || !present(c, optional(t).addGuide)) return 0;
  const Text text(c, charset, id);
  return text.ok ? optional(t).addGuide(c, field, text.chars()) : 0;
}
QeRef guideEntry(QeRef e, QeRef f, QeRef charset, const _qeString* id, bool one) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  if (!c || !present(c, optional(t).getGuide)) return nullptr;
  if (one && !readable(id)) return refuse(c, QE_INVALID_USER_BUFFER), nullptr;
  if (!one) return handOut(c, optional(t).getGuide(c, field, nullptr));
  const Text text(c, charset, id);
  return text.ok ? handOut(c, optional(t).getGuide(c, field, text.chars())) : nullptr;
}
QeRef apiGetGuide(QeRef e, QeRef f, QeRef charset, const _qeString* id) { return guideEntry(e, f, charset, id, true); }
QeRef apiGetGuides(QeRef e, QeRef f) { return guideEntry(e, f, nullptr, nullptr, false); }

int32_t apiSetConfiguration(QeRef e, QeRef f, QeRef charset, const _qeString* bundle, const _qeString* name,
                            const _qeString* configuration) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  if (!c) return 0;
  if ((!bundle) != (!name) || (!bundle && !configuration)) return refuse(c, QE_INVALID_ARGUMENT), 0;
  for (const _qeString* s : {bundle, name, configuration})
    if (s && !readable(s)) return refuse(c, QE_INVALID_USER_BUFFER), 0;
  const Text b(c, charset, bundle), n(c, charset, name), v(c, charset, configuration);
  if ((bundle && !b.ok) || (name && !n.ok) || (configuration && !v.ok)) return 0;
  QeContentFieldConfiguration record{};
  record.bundle = bundle ? b.chars() : nullptr;
  record.name = name ? n.chars() : nullptr;
  record.text = configuration && *v.chars() ? v.chars() : nullptr;
  const bool hasBundle = record.bundle && *record.bundle, hasName = record.name && *record.name;
  if (hasBundle ? !hasName : (hasName || !record.text)) return refuse(c, QE_INVALID_ARGUMENT), 0;
  return t->setConfiguration(c, field, &record);
}
int32_t apiGetConfiguration(QeRef e, QeRef f, QeRef charset, _qeString* bundle, _qeString* name,
                            _qeString* configuration) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  if (!c) return 0;
  QeContentFieldConfiguration record{};
  int32_t result = t->getConfiguration(c, field, &record);
  const char* texts[3] = {record.bundle, record.name, record.text};
  _qeString* outs[3] = {bundle, name, configuration};
  for (int k = 0; k < 3 && result; ++k)
    if (outs[k])
      result = exportText(c, charset, texts[k], texts[k] ? static_cast<int32_t>(std::strlen(texts[k])) : 0, outs[k]);
  return result;
}

// The page selection's own ink-selection words: selectIntervals is the fourth.
struct PageInkSelection {
  const void* words[3];
  int32_t (*selectIntervals)(Context*, void*, void*, uint32_t);
};
int32_t apiSelectInput(QeRef e, QeRef f, QeRef s, int32_t modifier) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  void* selection = c ? services(c)->references->resolveReference(c, s) : nullptr;
  if (!selection) return 0;
  const bool inkSelection = isA(c, selection, QE_InkSelection);
  const auto* own = inkSelection ? nullptr
                                 : static_cast<const PageInkSelection*>(implementation(c, selection, QE_ZOreSelection));
  if (!inkSelection && !own) return refuse(c, QE_INVALID_OBJECT), 0;
  QeDomNode* node = services(c)->dom->nodeOfObject(c, field);
  QeDomNode* input = node ? services(c)->dom->firstChildElement(c, node, "input") : nullptr;
  const int64_t tag = input ? services(c)->dom->getInt64Attribute(c, input, "tag", -1) : -1;
  void* segment = nullptr;
  if (tag != -1) {
    void* page = services(c)->dom->getOwner(c, services(c)->dom->ownerTree(c, node));
    void* ink = isA(c, page, QE_Page) ? page::methodsOf(page)->getInk(c, page) : nullptr;
    if (ink) {
      const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(ink)->methods);
      segment = reinterpret_cast<void* (*)(Context*, void*, int64_t)>(const_cast<void*>(words[33]))(c, ink, tag);
    }
    clearError(c);
  }
  // Held while the selection reads it; the selection is called with none when there is none.
  segment = hold(c, segment);
  int32_t result = 0;
  if (inkSelection) {
    const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(selection)->methods);
    result = reinterpret_cast<int32_t (*)(Context*, void*, void*, uint32_t)>(const_cast<void*>(words[12]))(
        c, selection, segment, static_cast<uint32_t>(modifier));
  } else {
    result = own->selectIntervals(c, selection, segment, static_cast<uint32_t>(modifier));
  }
  drop(c, segment);
  return result;
}
int32_t apiSetLineSpacing(QeRef e, QeRef f, float spacing) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  if (!c || !present(c, optional(t).setLineSpacing)) return 0;
  if (!(spacing > 0)) return refuse(c, QE_INVALID_ARGUMENT), 0;
  return optional(t).setLineSpacing(c, field, spacing);
}
int32_t apiHasLineSpacing(QeRef e, QeRef f) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  return c && present(c, optional(t).hasLineSpacing) ? optional(t).hasLineSpacing(c, field) : -1;
}
float apiGetLineSpacing(QeRef e, QeRef f) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  return c && present(c, optional(t).getLineSpacing) ? optional(t).getLineSpacing(c, field) : -1.0f;
}
int32_t apiRemoveLineSpacing(QeRef e, QeRef f) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  return c && present(c, optional(t).removeLineSpacing) ? optional(t).removeLineSpacing(c, field) : 0;
}
int32_t apiClearResult(QeRef e, QeRef f) {
  void* field = nullptr;
  const Table* t = nullptr;
  Context* c = enter(e, f, &field, &t);
  return c ? t->clearResult(c, field) : 0;
}

// ---- QE_IContentFieldProcessor (3230)

using ProcessorImpl = QeContentFieldProcessorImpl;
int32_t apiProcess(QeRef e, QeRef p, QeRef f, QeFieldProgressFn callback, void* user) {
  Context* c = contextOf(e);
  void* processor = c ? services(c)->references->resolveReference(c, p) : nullptr;
  if (!processor) return 0;
  const auto* impl = static_cast<const ProcessorImpl*>(implementation(c, processor, QE_IContentFieldProcessor));
  if (!impl || impl == QE_INTERFACE_API_TABLE) return refuse(c, QE_INVALID_OPERATION), 0;
  void* field = services(c)->references->resolveReference(c, f);
  if (!field) return 0;
  if (!isA(c, field, QE_DomNode)) return refuse(c, QE_INVALID_OBJECT), 0;
  QeDomNode* node = services(c)->dom->nodeOfObject(c, field);
  void* page = node ? services(c)->dom->getOwner(c, services(c)->dom->ownerTree(c, node)) : nullptr;
  void* ink = isA(c, page, QE_Page) ? page::methodsOf(page)->getInk(c, page) : nullptr;
  if (!ink) return 0;
  void* const record[5] = {field, ink, nullptr, nullptr, nullptr};
  return impl->process(c, processor, record, callback, user);
}

// ---- QE_IContentFieldIterator (3296)

using IteratorImpl = QeContentFieldIteratorImpl;
const IteratorImpl* iteratorImpl(Context* c, void* object) {
  const auto* impl = static_cast<const IteratorImpl*>(implementation(c, object, QE_IContentFieldIterator));
  return impl == QE_INTERFACE_API_TABLE ? nullptr : impl;
}
Context* enterIterator(QeRef engine, QeRef reference, void** iterator, const IteratorImpl** impl) {
  Context* c = contextOf(engine);
  *iterator = c ? services(c)->references->resolveReference(c, reference) : nullptr;
  if (!*iterator) return nullptr;
  if (!(*impl = iteratorImpl(c, *iterator))) return refuse(c, QE_INVALID_OPERATION), nullptr;
  return c;
}
int32_t apiIsAtEnd(QeRef e, QeRef i) {
  void* iterator = nullptr;
  const IteratorImpl* impl = nullptr;
  Context* c = enterIterator(e, i, &iterator, &impl);
  return c ? impl->isAtEnd(c, iterator) : -1;
}
int32_t apiNext(QeRef e, QeRef i) {
  void* iterator = nullptr;
  const IteratorImpl* impl = nullptr;
  Context* c = enterIterator(e, i, &iterator, &impl);
  if (!c) return 0;
  if (impl->isAtEnd(c, iterator) != 0) return refuse(c, QE_NO_SUCH_ELEMENT), 0;
  return impl->next(c, iterator);
}
QeRef apiGetFieldOf(QeRef e, QeRef i) {
  void* iterator = nullptr;
  const IteratorImpl* impl = nullptr;
  Context* c = enterIterator(e, i, &iterator, &impl);
  if (!c) return nullptr;
  if (impl->isAtEnd(c, iterator) != 0) return refuse(c, QE_NO_SUCH_ELEMENT), nullptr;
  return handOut(c, impl->getField(c, iterator));
}
// Null or ended counts as ended; -1 when an argument is no field iterator.
int32_t apiEquals(QeRef e, QeRef a, QeRef b) {
  return api::iteratorEquals(
      e, a, b, iteratorImpl, [](Context* c, const IteratorImpl* t, void* o) { return t->isAtEnd(c, o) != 0; },
      [](Context* c, const IteratorImpl* const* t, void* const* o) {
        return t[0] != t[1] ? 0 : t[0]->equals(c, o[0], o[1]);
      });
}

}  // namespace

}  // namespace doc::content

namespace doc {
const QeIContentFieldPriv kContentFieldApi = {
    content::apiGetType,           content::apiGetId,          content::apiClear,
    content::apiAddItems,          content::apiRemoveItems,    content::apiGetResult,
    content::apiAddGuide,          content::apiGetGuide,       content::apiGetGuides,
    content::apiSetConfiguration,  content::apiGetConfiguration, content::apiSelectInput,
    content::apiSetLineSpacing,    content::apiHasLineSpacing, content::apiGetLineSpacing,
    content::apiRemoveLineSpacing, content::apiClearResult};
const QeIContentFieldProcessor kContentFieldProcessorApi = {content::apiProcess};
const QeIContentFieldIterator kContentFieldIteratorApi = {content::apiIsAtEnd, content::apiNext, content::apiEquals,
                                                          content::apiGetFieldOf};
}  // namespace doc

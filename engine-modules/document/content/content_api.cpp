// QE_IContentPriv (3223): the entries through which clients reach a page's content (a node of its
// "content" element): fields, guides, active areas, the page and the gesture configuration. Each checks
// and converts its arguments, then asks the content's table.
#include <cmath>
#include <cstring>

#include "content/content.h"
#include "interfaces/entry.h"
#include "module/tables.h"
#include "page/page.h"

namespace doc::content {

namespace {

using QeRef = _qeReference*;
using Table = QeContentElementTable;

Context* contextOf(QeRef engine) { return api::entryContext(engine); }
bool isNode(Context* c, void* target) {
  if (isA(c, target, QE_DomNode)) return true;
  report(c, QE_INVALID_OPERATION);
  return false;
}
const Table* tableOf(Context* c, void* target) {
  const auto* t = static_cast<const Table*>(implementation(c, target, QE_IContentPriv));
  if (!t) report(c, QE_INVALID_OPERATION);
  return t;
}
Context* enter(QeRef engine, QeRef reference, void** target, const Table** table) {
  return api::enterNode(engine, reference, QE_IContentPriv, target, table);
}
bool readable(const _qeString* s) { return s && (s->byteCount <= 0 || s->bytes); }
bool refuse(Context* c, int32_t code) {
  report(c, code);
  return false;
}
bool knownType(Context* c, int32_t type) {
  return static_cast<uint32_t>(type) <= QE_FIELD_DRAWING || refuse(c, QE_INVALID_ARGUMENT);
}

// A converted text, freed when it goes.
struct Text {
  Context* c;
  QeTextView view{nullptr, 0, 0};
  bool ok = false;
  Text(Context* context, QeRef charset, const _qeString* s, bool acceptEmpty) : c(context) {
    void* from = charset ? services(c)->references->resolveReference(c, charset) : nullptr;
    if (charset && !from) return;
    if (!services(c)->strings->importString(c, s, from, &view, nullptr, 1)) return;
    if (!acceptEmpty && view.byteCount <= 0) {
      report(c, QE_INVALID_ARGUMENT);
      return;
    }
    ok = true;
  }
  ~Text() { services(c)->strings->releaseText(c, &view); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  const char* chars() const { return view.text ? view.text : ""; }
};

using api::handOut;

QeRef apiAddNewField(QeRef e, QeRef t, int32_t type, QeRef charset, const _qeString* id) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c || !knownType(c, type) || (!readable(id) && refuse(c, QE_INVALID_USER_BUFFER))) return nullptr;
  const Text text(c, charset, id, true);
  return text.ok ? handOut(c, table->addNewField(c, content, type, text.chars())) : nullptr;
}
QeRef apiGetField(QeRef e, QeRef t, QeRef charset, const _qeString* id) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c) return nullptr;
  const Text text(c, charset, id, true);
  return text.ok ? handOut(c, table->getField(c, content, text.chars())) : nullptr;
}
int32_t apiRemoveField(QeRef e, QeRef t, QeRef charset, const _qeString* id) {
  Context* c = contextOf(e);
  void* content = c ? services(c)->references->resolveReference(c, t) : nullptr;
  if (!content || !isNode(c, content)) return 0;
  if (!readable(id)) return refuse(c, QE_INVALID_USER_BUFFER), 0;
  const Table* table = tableOf(c, content);
  if (!table) return 0;
  const Text text(c, charset, id, true);
  return text.ok ? table->removeField(c, content, text.chars()) : 0;
}
int32_t apiGetFieldCount(QeRef e, QeRef t, int32_t type) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  return c && knownType(c, type) ? table->getFieldCount(c, content, type) : -1;
}
QeRef apiGetFieldAt(QeRef e, QeRef t, int32_t type, int32_t index) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c || !knownType(c, type)) return nullptr;
  if (index < 0 || index >= table->getFieldCount(c, content, type)) return refuse(c, QE_INDEX_OUT_OF_BOUNDS), nullptr;
  return handOut(c, table->getFieldAt(c, content, type, index));
}
int32_t addGuideWith(QeRef e, QeRef t, QeRef charset, const _qeString* id, const QeGuideData* data,
                     const QeGuidePositioning* positioning, bool needPositioning) {
  Context* c = contextOf(e);
  void* content = c ? services(c)->references->resolveReference(c, t) : nullptr;
  if (!content || !isNode(c, content)) return 0;
  if (!readable(id) || !data || (needPositioning && !positioning)) return refuse(c, QE_INVALID_USER_BUFFER), 0;
  const Table* table = tableOf(c, content);
  if (!table) return 0;
  const Text text(c, charset, id, true);
  return text.ok ? table->addGuideEx(c, content, text.chars(), data, positioning) : 0;
}
int32_t apiAddGuide(QeRef e, QeRef t, QeRef charset, const _qeString* id, const QeGuideData* data) {
  return addGuideWith(e, t, charset, id, data, nullptr, false);
}
int32_t apiAddGuideEx(QeRef e, QeRef t, QeRef charset, const _qeString* id, const QeGuideData* data,
                      const QeGuidePositioning* positioning) {
  return addGuideWith(e, t, charset, id, data, positioning, true);
}
QeRef apiGetGuide(QeRef e, QeRef t, QeRef charset, const _qeString* id) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c || (!readable(id) && refuse(c, QE_INVALID_USER_BUFFER))) return nullptr;
  const Text text(c, charset, id, true);
  return text.ok ? handOut(c, table->getGuide(c, content, text.chars())) : nullptr;
}
QeRef apiGetGuides(QeRef e, QeRef t) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  return c ? handOut(c, table->getGuide(c, content, nullptr)) : nullptr;
}
// A transform that can be undone and holds only finite values.
bool invertible(const float* m) {
  for (int k = 0; k < 6; ++k)
    if (!std::isfinite(m[k])) return false;
  const double determinant = static_cast<double>(m[0]) * m[4] - static_cast<double>(m[1]) * m[3];
  return determinant != 0 && std::isfinite(determinant);
}
int32_t apiTransformGuide(QeRef e, QeRef t, QeRef charset, const _qeString* id, const QeInkTransform* given) {
  const float* transform = given ? &given->a : nullptr;
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c) return 0;
  if (!readable(id) || !transform) return refuse(c, QE_INVALID_USER_BUFFER), 0;
  if (!invertible(transform)) return refuse(c, QE_INVALID_ARGUMENT), 0;
  const Text text(c, charset, id, true);
  QeInkTransform m{};
  std::memcpy(&m, transform, sizeof m);
  return text.ok ? table->transformGuide(c, content, text.chars(), &m) : 0;
}
int32_t apiRenameField(QeRef e, QeRef t, QeRef charset, const _qeString* from, const _qeString* to) {
  Context* c = contextOf(e);
  void* content = c ? services(c)->references->resolveReference(c, t) : nullptr;
  if (!content) return 0;
  const Table* table = isA(c, content, QE_DomNode)
                           ? static_cast<const Table*>(implementation(c, content, QE_IContentPriv))
                           : nullptr;
  if (!table) {
    services(c)->memory->reportError(c, QE_INVALID_OPERATION, "target is not a qeContent");
    return 0;
  }
  if (!readable(from)) {
    services(c)->memory->reportError(c, QE_INVALID_USER_BUFFER, "srcId is not readable");
    return 0;
  }
  if (!readable(to)) {
    services(c)->memory->reportError(c, QE_INVALID_USER_BUFFER, "dstId is not readable");
    return 0;
  }
  const Text source(c, charset, from, true);
  if (!source.ok) return 0;
  const Text destination(c, charset, to, true);
  return destination.ok ? table->renameField(c, content, source.chars(), destination.chars()) : 0;
}
QeRef apiAddActiveArea(QeRef e, QeRef t, const QeExtent* extent, QeRef charset, const _qeString* id) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c) return nullptr;
  if (!extent || !id) return refuse(c, QE_INVALID_USER_BUFFER), nullptr;
  const Text text(c, charset, id, false);
  return text.ok ? handOut(c, table->addActiveArea(c, content, extent, text.chars())) : nullptr;
}
QeRef apiGetActiveArea(QeRef e, QeRef t, QeRef charset, const _qeString* id) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c) return nullptr;
  const Text text(c, charset, id, false);
  return text.ok ? handOut(c, table->getActiveArea(c, content, text.chars())) : nullptr;
}
int32_t apiRemoveActiveArea(QeRef e, QeRef t, QeRef charset, const _qeString* id) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c) return 0;
  const Text text(c, charset, id, false);
  return text.ok ? table->removeActiveArea(c, content, text.chars()) : 0;
}
int32_t apiGetActiveAreaCount(QeRef e, QeRef t) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  return c ? table->getActiveAreaCount(c, content) : -1;
}
QeRef apiGetActiveAreaAt(QeRef e, QeRef t, int32_t index) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c) return nullptr;
  if (index < 0) return refuse(c, QE_INDEX_OUT_OF_BOUNDS), nullptr;
  return handOut(c, table->getActiveAreaAt(c, content, index));
}
QeRef apiGetPage(QeRef e, QeRef t) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c) return nullptr;
  QeDomNode* node = services(c)->dom->nodeOfObject(c, content);
  void* page = node ? services(c)->dom->getOwner(c, services(c)->dom->ownerTree(c, node)) : nullptr;
  if (!isA(c, page, QE_Page)) return refuse(c, QE_INVALID_STATE), nullptr;
  if (isA(c, page, QE_DocumentPage)) return services(c)->references->newReference(c, page, 0);
  const QeDocumentPageParameters block = {page, page::methodsOf(page)->getDocument(c, page)};
  void* made = services(c)->types->createObjectWithParams(c, QE_DocumentPage, &block, sizeof block);
  if (!made) return nullptr;
  QeRef reference = services(c)->references->newReference(c, made, 0);
  if (!reference) services(c)->types->discardObject(c, made);
  return reference;
}

// A gesture id given and not empty, or none.
const char* gestureId(const Text& id) { return id.view.text && id.view.byteCount > 0 ? id.view.text : nullptr; }

int32_t apiSetGestureConfiguration(QeRef e, QeRef t, QeRef charset, const _qeString* id, const _qeString* bundle,
                                   const _qeString* name, const _qeString* configuration) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c) return 0;
  if ((!bundle) != (!name) || (!bundle && !configuration)) return refuse(c, QE_INVALID_ARGUMENT), 0;
  const Text idText(c, charset, id ? id : nullptr, true);
  if (id && !idText.ok) return 0;
  const Text b(c, charset, bundle, true), n(c, charset, name, true), v(c, charset, configuration, true);
  if ((bundle && !b.ok) || (name && !n.ok) || (configuration && !v.ok)) return 0;
  QeGestureConfiguration record{};
  record.bundle = bundle ? b.chars() : nullptr;
  record.name = name ? n.chars() : nullptr;
  record.value = configuration ? v.chars() : nullptr;
  const bool hasBundle = record.bundle && *record.bundle, hasName = record.name && *record.name;
  const bool hasValue = record.value && *record.value;
  if (hasBundle ? !hasName : (hasName || !hasValue)) return refuse(c, QE_INVALID_ARGUMENT), 0;
  return table->setGestureConfiguration(c, content, id ? gestureId(idText) : nullptr, &record);
}
int32_t apiGetGestureConfiguration(QeRef e, QeRef t, QeRef charset, const _qeString* id, _qeString* bundle,
                                   _qeString* name, _qeString* configuration) {
  void* content = nullptr;
  const Table* table = nullptr;
  Context* c = enter(e, t, &content, &table);
  if (!c) return 0;
  const Text idText(c, charset, id, true);
  if (id && !idText.ok) return 0;
  QeGestureConfiguration record{};
  if (!table->getGestureConfiguration(c, content, id ? gestureId(idText) : nullptr, &record)) return 0;
  void* to = charset ? services(c)->references->resolveReference(c, charset) : nullptr;
  void* internal = services(c)->engine->getEngineProperty(c, QE_ENGINE_PROPERTY_DEFAULT_CHARSET);
  int32_t result = 1;
  const char* texts[3] = {record.bundle, record.name, record.value};
  _qeString* outs[3] = {bundle, name, configuration};
  for (int k = 0; k < 3 && result; ++k) {
    if (!outs[k]) continue;
    const QeTextView view{texts[k] ? texts[k] : "", texts[k] ? static_cast<int32_t>(std::strlen(texts[k])) : 0, 0};
    result = services(c)->strings->exportString(c, &view, internal, outs[k], to);
  }
  return result;
}

}  // namespace

}  // namespace doc::content

namespace doc {
const QeIContentPriv kContentApi = {
    content::apiAddNewField,        content::apiGetField,          content::apiRemoveField,
    content::apiGetFieldCount,      content::apiGetFieldAt,        content::apiAddGuide,
    content::apiGetGuide,           content::apiGetGuides,         content::apiTransformGuide,
    content::apiRenameField,        content::apiAddActiveArea,     content::apiGetActiveArea,
    content::apiRemoveActiveArea,   content::apiGetActiveAreaCount, content::apiGetActiveAreaAt,
    content::apiAddGuideEx,         content::apiGetPage,           content::apiSetGestureConfiguration,
    content::apiGetGestureConfiguration};
}  // namespace doc

// QE_IContentPriv (3223), QE_IContentFieldPriv (3224) and QE_ILayoutGroup (3285) as clients call them: each entry resolves its
// handle, finds the element's own table and hands the call to it. Words the element tables do not serve
// yet answer INVALID_OPERATION.
#include <string>

#include "interfaces/entry.h"
#include "module/tables.h"

namespace doc::api {
namespace {

template <typename Table>
struct Entered {
  Context* context = nullptr;
  void* object = nullptr;
  const Table* table = nullptr;
  explicit operator bool() const { return table != nullptr; }
};

template <typename Table>
Entered<Table> enter(QeRef engine, QeRef reference, int32_t interfaceId) {
  Entered<Table> e;
  e.context = entryContext(engine);
  if (!e.context) return e;
  e.object = reference ? services(e.context)->references->resolveReference(e.context, reference) : nullptr;
  if (!e.object) {
    if (!errorCode(e.context)) report(e.context, QE_INVALID_OBJECT);
    return e;
  }
  const void* own = implementation(e.context, e.object, interfaceId);
  if (!own || own == QE_INTERFACE_API_TABLE) {
    report(e.context, QE_INVALID_OPERATION);
    return e;
  }
  e.table = static_cast<const Table*>(own);
  return e;
}

QeRef adopt(Context* c, void* held) {
  if (!held) return nullptr;
  QeRef reference = services(c)->references->newReference(c, held, QE_REFERENCE_ADOPT);
  if (!reference) drop(c, held);
  return reference;
}

// The word is not served: the failure every unserved entry gives.
template <typename Result>
Result unserved(QeRef engine) {
  if (Context* c = entryContext(engine)) report(c, QE_INVALID_OPERATION);
  return Result{};
}

// An optional text: an empty one is none.
bool optionalText(Context* c, QeRef charset, QeInText* in, std::string& out, bool& present) {
  present = in && in->bytes && in->byteCount != 0;
  if (!present) return true;
  Text text(c, charset, in);
  if (!text) return false;
  out = text.get();
  return true;
}

int32_t exportOptional(Context* c, const char* text, QeRef charset, _qeString* out) {
  if (text) return exportText(c, text, charset, out);
  if (!out) {
    report(c, QE_INVALID_USER_BUFFER);
    return 0;
  }
  out->byteCount = 0;
  return 1;
}

// ---- content

using ContentEntered = Entered<QeContentElementTable>;
ContentEntered content(QeRef engine, QeRef reference) {
  return enter<QeContentElementTable>(engine, reference, QE_IContentPriv);
}

// The content and the caller's one text (a field path or an id), or `failure`.
template <typename Result, typename Call>
Result withText(QeRef engine, QeRef c, QeRef cs, QeInText* in, Result failure, Call&& call) {
  ContentEntered e = content(engine, c);
  if (!e) return failure;
  Text text(e.context, cs, in);
  return text ? call(e, text.get()) : failure;
}

QeRef addNewField(QeRef engine, QeRef c, int32_t type, QeRef cs, QeInText* id) {
  return withText<QeRef>(engine, c, cs, id, nullptr, [&](ContentEntered& e, const char* path) {
    return adopt(e.context, e.table->addNewField(e.context, e.object, type, path));
  });
}
QeRef getField(QeRef engine, QeRef c, QeRef cs, QeInText* id) {
  return withText<QeRef>(engine, c, cs, id, nullptr, [](ContentEntered& e, const char* path) {
    return adopt(e.context, e.table->getField(e.context, e.object, path));
  });
}
int32_t removeField(QeRef engine, QeRef c, QeRef cs, QeInText* id) {
  return withText<int32_t>(engine, c, cs, id, 0, [](ContentEntered& e, const char* path) {
    return e.table->removeField(e.context, e.object, path);
  });
}
int32_t getFieldCount(QeRef engine, QeRef c, int32_t type) {
  ContentEntered e = content(engine, c);
  return e ? e.table->getFieldCount(e.context, e.object, type) : -1;
}
QeRef getFieldAt(QeRef engine, QeRef c, int32_t type, int32_t index) {
  ContentEntered e = content(engine, c);
  return e ? adopt(e.context, e.table->getFieldAt(e.context, e.object, type, index)) : nullptr;
}
int32_t addGuideWith(QeRef engine, QeRef c, QeRef cs, QeInText* id, const QeGuideData* data,
                     const QeGuidePositioning* positioning) {
  return withText<int32_t>(engine, c, cs, id, 0, [&](ContentEntered& e, const char* text) {
    return e.table->addGuideEx(e.context, e.object, text, data, positioning);
  });
}
int32_t addGuide(QeRef engine, QeRef c, QeRef cs, QeInText* id, const QeGuideData* data) {
  return addGuideWith(engine, c, cs, id, data, nullptr);
}
QeRef getGuide(QeRef engine, QeRef, QeRef, QeInText*) { return unserved<QeRef>(engine); }
QeRef getGuides(QeRef engine, QeRef) { return unserved<QeRef>(engine); }
int32_t transformGuide(QeRef engine, QeRef c, QeRef cs, QeInText* id, const QeInkTransform* transform) {
  return withText<int32_t>(engine, c, cs, id, 0, [&](ContentEntered& e, const char* text) {
    return e.table->transformGuide(e.context, e.object, text, transform);
  });
}
int32_t renameField(QeRef engine, QeRef c, QeRef cs, QeInText* from, QeInText* to) {
  ContentEntered e = content(engine, c);
  if (!e) return 0;
  Text source(e.context, cs, from);
  if (!source) return 0;
  Text target(e.context, cs, to);
  return target ? e.table->renameField(e.context, e.object, source.get(), target.get()) : 0;
}
QeRef addActiveArea(QeRef engine, QeRef c, const QeExtent* extent, QeRef cs, QeInText* id) {
  return withText<QeRef>(engine, c, cs, id, nullptr, [&](ContentEntered& e, const char* text) {
    return adopt(e.context, e.table->addActiveArea(e.context, e.object, extent, text));
  });
}
QeRef getActiveArea(QeRef engine, QeRef c, QeRef cs, QeInText* id) {
  return withText<QeRef>(engine, c, cs, id, nullptr, [](ContentEntered& e, const char* text) {
    return adopt(e.context, e.table->getActiveArea(e.context, e.object, text));
  });
}
int32_t removeActiveArea(QeRef engine, QeRef c, QeRef cs, QeInText* id) {
  return withText<int32_t>(engine, c, cs, id, 0, [](ContentEntered& e, const char* text) {
    return e.table->removeActiveArea(e.context, e.object, text);
  });
}
int32_t getActiveAreaCount(QeRef engine, QeRef c) {
  ContentEntered e = content(engine, c);
  return e ? e.table->getActiveAreaCount(e.context, e.object) : -1;
}
QeRef getActiveAreaAt(QeRef engine, QeRef c, int32_t index) {
  ContentEntered e = content(engine, c);
  return e ? adopt(e.context, e.table->getActiveAreaAt(e.context, e.object, index)) : nullptr;
}
QeRef getPage(QeRef engine, QeRef) { return unserved<QeRef>(engine); }

int32_t setGestureConfiguration(QeRef engine, QeRef c, QeRef cs, QeInText* id, QeInText* bundle, QeInText* name,
                                QeInText* script) {
  ContentEntered e = content(engine, c);
  if (!e) return 0;
  std::string texts[4];
  bool present[4] = {};
  QeInText* in[4] = {id, bundle, name, script};
  for (int k = 0; k < 4; ++k)
    if (!optionalText(e.context, cs, in[k], texts[k], present[k])) return 0;
  QeGestureConfiguration record{};
  record.bundle = present[1] ? texts[1].c_str() : nullptr;
  record.name = present[2] ? texts[2].c_str() : nullptr;
  record.value = present[3] ? texts[3].c_str() : nullptr;
  return e.table->setGestureConfiguration(e.context, e.object, present[0] ? texts[0].c_str() : nullptr, &record);
}
int32_t getGestureConfiguration(QeRef engine, QeRef c, QeRef cs, QeInText* id, _qeString* bundle, _qeString* name,
                                _qeString* script) {
  ContentEntered e = content(engine, c);
  if (!e) return 0;
  std::string field;
  bool present = false;
  if (!optionalText(e.context, cs, id, field, present)) return 0;
  QeGestureConfiguration record{};
  if (!e.table->getGestureConfiguration(e.context, e.object, present ? field.c_str() : nullptr, &record)) return 0;
  return exportOptional(e.context, record.bundle, cs, bundle) && exportOptional(e.context, record.name, cs, name) &&
                 exportOptional(e.context, record.value, cs, script)
             ? 1
             : 0;
}

// ---- fields

using FieldEntered = Entered<QeContentFieldImpl>;
FieldEntered field(QeRef engine, QeRef reference) {
  return enter<QeContentFieldImpl>(engine, reference, QE_IContentFieldPriv);
}

int32_t getType(QeRef engine, QeRef f) {
  FieldEntered e = field(engine, f);
  int32_t type = -1;
  return e && e.table->getType(e.context, e.object, &type) ? type : -1;
}
int32_t getId(QeRef engine, QeRef f, QeRef cs, _qeString* id) {
  FieldEntered e = field(engine, f);
  if (!e) return 0;
  QeTextBuffer buffer{nullptr, 0, 0};
  int32_t ok = e.table->getId(e.context, e.object, &buffer);
  std::string text;
  if (ok && buffer.data) text.assign(buffer.data, buffer.length);
  release(e.context, buffer.data);
  return ok ? exportText(e.context, text.c_str(), cs, id) : 0;
}
int32_t clear(QeRef engine, QeRef f) {
  FieldEntered e = field(engine, f);
  return e ? e.table->clear(e.context, e.object) : 0;
}
void* itemsOf(Context* c, QeRef items) {
  void* object = items ? services(c)->references->resolveReference(c, items) : nullptr;
  if (!object && !errorCode(c)) report(c, QE_INVALID_OBJECT);
  return object;
}
int32_t addItems(QeRef engine, QeRef f, QeRef items) {
  FieldEntered e = field(engine, f);
  void* selected = e ? itemsOf(e.context, items) : nullptr;
  return selected ? e.table->addItems(e.context, e.object, selected) : 0;
}
int32_t removeItems(QeRef engine, QeRef f, QeRef items) {
  FieldEntered e = field(engine, f);
  void* selected = e ? itemsOf(e.context, items) : nullptr;
  return selected ? e.table->removeItems(e.context, e.object, selected, 0) : 0;
}
QeRef getResult(QeRef engine, QeRef f) {
  FieldEntered e = field(engine, f);
  if (!e) return nullptr;
  QeRef result = adopt(e.context, e.table->getResult(e.context, e.object));
  // No result is a failure the caller can tell apart.
  if (!result && !errorCode(e.context)) report(e.context, QE_NO_SUCH_ELEMENT);
  return result;
}
int32_t fieldAddGuide(QeRef engine, QeRef, QeRef, QeInText*) { return unserved<int32_t>(engine); }
QeRef fieldGetGuide(QeRef engine, QeRef, QeRef, QeInText*) { return unserved<QeRef>(engine); }
QeRef fieldGetGuides(QeRef engine, QeRef) { return unserved<QeRef>(engine); }
int32_t setConfiguration(QeRef engine, QeRef f, QeRef cs, QeInText* bundle, QeInText* name, QeInText* script) {
  FieldEntered e = field(engine, f);
  if (!e || !e.table->setConfiguration) return e ? unserved<int32_t>(engine) : 0;
  std::string texts[3];
  bool present[3] = {};
  QeInText* in[3] = {bundle, name, script};
  for (int k = 0; k < 3; ++k)
    if (!optionalText(e.context, cs, in[k], texts[k], present[k])) return 0;
  // An empty text is written as one, so that a new configuration replaces all three.
  QeContentFieldConfiguration record{};
  record.bundle = texts[0].c_str();
  record.name = texts[1].c_str();
  record.text = texts[2].c_str();
  return e.table->setConfiguration(e.context, e.object, &record);
}
int32_t getConfiguration(QeRef engine, QeRef f, QeRef cs, _qeString* bundle, _qeString* name, _qeString* script) {
  FieldEntered e = field(engine, f);
  if (!e || !e.table->getConfiguration) return e ? unserved<int32_t>(engine) : 0;
  QeContentFieldConfiguration record{};
  if (!e.table->getConfiguration(e.context, e.object, &record)) return 0;
  return exportOptional(e.context, record.bundle, cs, bundle) && exportOptional(e.context, record.name, cs, name) &&
                 exportOptional(e.context, record.text, cs, script)
             ? 1
             : 0;
}
int32_t selectInput(QeRef engine, QeRef, QeRef, int32_t) { return unserved<int32_t>(engine); }
int32_t setLineSpacing(QeRef engine, QeRef, float) { return unserved<int32_t>(engine); }
int32_t hasLineSpacing(QeRef engine, QeRef) {
  unserved<int32_t>(engine);
  return -1;
}
float getLineSpacing(QeRef engine, QeRef) {
  unserved<int32_t>(engine);
  return -1.0f;
}
int32_t removeLineSpacing(QeRef engine, QeRef) { return unserved<int32_t>(engine); }
int32_t clearResult(QeRef engine, QeRef f) {
  FieldEntered e = field(engine, f);
  if (!e || !e.table->clearResult) return e ? unserved<int32_t>(engine) : 0;
  return e.table->clearResult(e.context, e.object);
}



// ---- layout groups

using GroupEntered = Entered<QeLayoutGroupTable>;
GroupEntered group(QeRef engine, QeRef reference) {
  return enter<QeLayoutGroupTable>(engine, reference, QE_ILayoutGroup);
}

int32_t groupIsLayer(QeRef engine, QeRef g) {
  GroupEntered e = group(engine, g);
  return e ? e.table->isLayer(e.context, e.object) : -1;
}
int32_t groupGetChildGroupCount(QeRef engine, QeRef g) {
  GroupEntered e = group(engine, g);
  return e ? e.table->getChildGroupCount(e.context, e.object) : -1;
}
QeRef groupGetChildGroupAt(QeRef engine, QeRef g, int32_t index) {
  GroupEntered e = group(engine, g);
  return e ? adopt(e.context, e.table->getChildGroupAt(e.context, e.object, index)) : nullptr;
}
QeRef groupGetParentGroup(QeRef engine, QeRef g) {
  GroupEntered e = group(engine, g);
  return e ? adopt(e.context, e.table->getParentGroup(e.context, e.object)) : nullptr;
}
int32_t groupGetIndexInParentGroup(QeRef engine, QeRef g) {
  GroupEntered e = group(engine, g);
  return e ? e.table->getIndexInParentGroup(e.context, e.object) : -1;
}
int32_t groupRemoveChildGroupAt(QeRef engine, QeRef, int32_t) { return unserved<int32_t>(engine); }
int32_t groupRemoveChildGroup(QeRef engine, QeRef, QeRef) { return unserved<int32_t>(engine); }
QeRef groupAppendChildGroup(QeRef engine, QeRef) { return unserved<QeRef>(engine); }
int32_t groupAppendInto(QeRef engine, QeRef, QeRef) { return unserved<int32_t>(engine); }
int32_t groupSetChildGroupIndex(QeRef engine, QeRef, QeRef, int32_t) { return unserved<int32_t>(engine); }
int32_t groupAddToGroup(QeRef engine, QeRef, QeRef) { return unserved<int32_t>(engine); }
int32_t groupRemoveFromGroup(QeRef engine, QeRef, QeRef) { return unserved<int32_t>(engine); }
int32_t groupGetBox(QeRef engine, QeRef g, QeRectangle* box) {
  GroupEntered e = group(engine, g);
  if (!e) return 0;
  if (!box) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return e.table->getBox(e.context, e.object, &box->x, &box->y, &box->width, &box->height);
}
int32_t groupSetBox(QeRef engine, QeRef g, const QeRectangle* box) {
  GroupEntered e = group(engine, g);
  if (!e) return 0;
  if (!box) {
    report(e.context, QE_INVALID_USER_BUFFER);
    return 0;
  }
  return e.table->setBox(e.context, e.object, box->x, box->y, box->width, box->height);
}
int32_t groupGetId(QeRef engine, QeRef g, QeRef cs, _qeString* id) {
  GroupEntered e = group(engine, g);
  return e ? exportElementId(e.context, e.object, cs, id) : 0;
}

}  // namespace
}  // namespace doc::api

namespace doc {
const QeIContentPriv kContentApi = {
    api::addNewField,        api::getField,        api::removeField,      api::getFieldCount,
    api::getFieldAt,         api::addGuide,        api::getGuide,         api::getGuides,
    api::transformGuide,     api::renameField,     api::addActiveArea,    api::getActiveArea,
    api::removeActiveArea,   api::getActiveAreaCount, api::getActiveAreaAt, api::addGuideWith,
    api::getPage,            api::setGestureConfiguration, api::getGestureConfiguration,
};
const QeIContentFieldPriv kContentFieldApi = {
    api::getType,          api::getId,          api::clear,           api::addItems,       api::removeItems,
    api::getResult,        api::fieldAddGuide,  api::fieldGetGuide,   api::fieldGetGuides, api::setConfiguration,
    api::getConfiguration, api::selectInput,    api::setLineSpacing,  api::hasLineSpacing, api::getLineSpacing,
    api::removeLineSpacing, api::clearResult,
};
const QeILayoutGroup kLayoutGroupApi = {
    api::groupIsLayer,          api::groupGetChildGroupCount, api::groupGetChildGroupAt,  api::groupGetParentGroup,
    api::groupGetIndexInParentGroup, api::groupRemoveChildGroupAt, api::groupRemoveChildGroup,
    api::groupAppendChildGroup, api::groupAppendInto,         api::groupSetChildGroupIndex, api::groupAddToGroup,
    api::groupRemoveFromGroup,  api::groupGetBox,             api::groupSetBox,           api::groupGetId,
};
}  // namespace doc

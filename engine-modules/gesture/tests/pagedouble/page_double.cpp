#include "page_double.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "qe/dom.h"
#include "qe/ink.h"
#include "qe/json.h"
#include "qe/math.h"

namespace pagedouble {
namespace {

constexpr int32_t kContentType = 60210;

const QeServiceDirectory* services(QeModuleContext* context) { return qeServices(context); }

bool constructUserBase(QeModuleContext* context, void* object) {
  return services(context)->types->getConstructorTable(context, QE_UserObjectBase)->construct(context, object);
}
void destroyUserBase(QeModuleContext* context, void* object) {
  static_cast<const QeMethodTableHeader*>(services(context)->types->getMethodTable(context, QE_UserObjectBase))
      ->destroy(context, object);
}
void drop(QeModuleContext* context, void* object) {
  if (object) services(context)->holds->releaseObject(context, object);
}
void* hold(QeModuleContext* context, void* object) {
  return object ? services(context)->holds->retainObject(context, object) : nullptr;
}

// ---- document

struct Document {
  QeObjectHeader header;
  void* metadata;  // held JSON value, or null
  int32_t open;
  int32_t keptFlag;
  std::map<std::string, std::string>* package;
};

void* getMetadata(QeModuleContext*, void* object) { return static_cast<Document*>(object)->metadata; }

int32_t storeBytes(QeModuleContext* context, void* object, const char* name, const void* bytes, uint32_t byteCount,
                   int32_t inObjects) {
  auto* d = static_cast<Document*>(object);
  if (!d->open) {
    services(context)->memory->reportError(context, QE_INVALID_STATE, nullptr);
    return 0;
  }
  if (!name || (!bytes && byteCount)) {
    services(context)->memory->reportError(context, QE_INVALID_ARGUMENT, nullptr);
    return 0;
  }
  (*d->package)[std::string(inObjects ? "objects/" : "") + name] =
      std::string(static_cast<const char*>(bytes), byteCount);
  return 1;
}

void destroyDocument(QeModuleContext* context, void* object) {
  auto* d = static_cast<Document*>(object);
  drop(context, d->metadata);
  delete d->package;
  destroyUserBase(context, object);
}

int32_t getKept(QeModuleContext*, void* holder, void* buffer) {
  if (!buffer) return 0;
  *static_cast<unsigned char*>(buffer) = static_cast<unsigned char>(static_cast<Document*>(holder)->keptFlag > 0);
  return 1;
}
int32_t setKept(QeModuleContext*, void* holder, const void* buffer) {
  static_cast<Document*>(holder)->keptFlag = buffer ? *static_cast<const unsigned char*>(buffer) : 0;
  return 1;
}
const QePropertyDescriptor kKept = {QE_DOCUMENT_PROPERTY_AUTO_SAVE, 1, getKept, setKept, 1};
int32_t documentProperty(QeModuleContext*, void* object, int32_t key, const QePropertyDescriptor** descriptor,
                         void** holder) {
  if (key != kKept.key) return 0;
  *descriptor = &kKept;
  *holder = object;
  return 1;
}

int32_t constructDocument(QeModuleContext* context, void* object, const void* block, int32_t byteSize) {
  if (!block || byteSize != static_cast<int32_t>(sizeof(DocumentBlock))) {
    services(context)->memory->reportError(context, QE_NO_SUCH_CONSTRUCTOR, nullptr);
    return 0;
  }
  if (!constructUserBase(context, object)) return 0;
  auto* d = static_cast<Document*>(object);
  const auto* b = static_cast<const DocumentBlock*>(block);
  d->metadata = b->metadataJson ? hold(context, services(context)->json->parseValue(context, b->metadataJson, -1))
                                : nullptr;
  d->open = b->open;
  d->keptFlag = -1;
  d->package = new std::map<std::string, std::string>;
  return 1;
}

extern const QeTypeDescriptor kDocumentDescriptor;
const QeGestureDocumentMethods kDocumentMethods = {{destroyDocument, &kDocumentDescriptor}, {}, getMetadata, {},
                                                   storeBytes};
const QeConstructorTable kDocumentConstructors = {nullptr, nullptr, constructDocument, nullptr};
uint32_t documentSize() { return sizeof(Document); }
const void* noInterface(QeModuleContext*, int32_t) { return nullptr; }
const QeClassRecord kDocumentClass = {documentSize, &kDocumentMethods, &kDocumentConstructors,
                                      noInterface,  documentProperty,  nullptr};
const QeTypeDescriptor kDocumentDescriptor = {QE_KIND_TYPE, 0, QE_Document, QE_UserObjectBase, -1, &kDocumentClass,
                                              nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

// ---- content: a root answering the field interface with the page's math fields, and its guides

struct TextState;
// The model with its owner behind it: the model's operations find the test's records through it.
struct OwnedModel {
  QeTextModel model;
  const TextState* owner;
};

// One text field's records as its result's text model shows them.
struct TextState {
  TextField field;
  std::vector<QeTextItem> items;  // one per character
  std::vector<QeTextCharRecord> chars;
  std::vector<QeTextWordRecord> words;
  std::vector<QeTextLineRecord> lines;
  OwnedModel model{};
  void* result = nullptr;  // held QE_TextFieldResult, made on first request
};

struct PageData {
  std::vector<std::unique_ptr<TextState>> text, retiredText;
  MathFields math;
  std::vector<void*> states;   // one field result per math field (held; null until first asked)
  std::vector<void*> retired;  // results of fields replaced (held until the page goes)
  Guides guides;
  void* tree = nullptr;  // held DOM tree of the guide elements, made on first request
  std::vector<QeDomNode*> guideElements;
};

// ---- math field results: the math module's record layout, indexed from the entries on first use

const std::vector<MathEntry>* entriesOf(const QeMathFieldResult* r) {
  return static_cast<const std::vector<MathEntry>*>(r->field);
}
int32_t buildIndex(QeModuleContext*, void* object) {
  auto* r = static_cast<QeMathFieldResult*>(object);
  static const std::vector<MathEntry> kNone;
  const std::vector<MathEntry>& entries = entriesOf(r) ? *entriesOf(r) : kNone;
  delete[] r->records;
  r->records = new QeMathIndexRecord[entries.size() + 1];
  r->recordCount = r->recordCapacity = static_cast<uint32_t>(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    const MathEntry& e = entries[k];
    r->records[k] = {nullptr, e.itemId, {e.box[0], e.box[1], e.box[2], e.box[3]}, e.sequence, "", 0};
  }
  r->stale = 0;
  return 1;
}
int32_t hitTest(QeModuleContext*, void*, float, float) { return -1; }
void destroyResult(QeModuleContext* context, void* object) {
  delete[] static_cast<QeMathFieldResult*>(object)->records;
  destroyUserBase(context, object);
}
int32_t constructResult(QeModuleContext* context, void* object) {
  if (!constructUserBase(context, object)) return 0;
  auto* r = static_cast<QeMathFieldResult*>(object);
  r->records = nullptr;
  r->recordCount = r->recordCapacity = 0;
  r->stale = 1;
  return 1;
}
uint32_t resultSize() { return sizeof(QeMathFieldResult); }
extern const QeTypeDescriptor kResultDescriptor;
const QeMathFieldResultMethods kResultMethods = {{destroyResult, &kResultDescriptor}, buildIndex, hitTest};
const QeConstructorTable kResultConstructors = {constructResult, nullptr, nullptr, nullptr};
const QeClassRecord kResultClass = {resultSize, &kResultMethods, &kResultConstructors, nullptr, nullptr, nullptr};
const QeTypeDescriptor kResultDescriptor = {QE_KIND_TYPE, 0, QE_MathFieldResult, QE_UserObjectBase, -1,
                                            &kResultClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

// ---- text field results: a text model over the test's records

const TextState& stateOfModel(const QeTextModel* m) { return *reinterpret_cast<const OwnedModel*>(m)->owner; }
int32_t charBox(QeModuleContext*, const QeTextModel* m, int32_t index, float corners[8]) {
  const TextState& t = stateOfModel(m);
  if (index < 0 || static_cast<size_t>(index) >= t.field.chars.size()) return 0;
  std::memcpy(corners, t.field.chars[static_cast<size_t>(index)].corners, 8 * sizeof(float));
  return 1;
}
int32_t lineBaseline(QeModuleContext*, const QeTextModel* m, int32_t line, float ends[4]) {
  const TextState& t = stateOfModel(m);
  if (line < 0 || static_cast<size_t>(line) >= t.field.lines.size()) return 0;
  std::memcpy(ends, t.field.lines[static_cast<size_t>(line)].baseline, 4 * sizeof(float));
  return 1;
}
int32_t charOfItem(QeModuleContext*, const QeTextModel* m, int64_t id) {
  for (uint32_t k = 0; k < m->charCount; ++k)
    if (m->chars[k].itemId == id) return static_cast<int32_t>(k);
  return -1;
}
int32_t wordOfItem(QeModuleContext*, const QeTextModel* m, int64_t id) {
  for (uint32_t k = 0; k < m->wordCount; ++k)
    if (m->words[k].itemId == id) return static_cast<int32_t>(k);
  return -1;
}
const QeTextModelOperations kTextModelOperations = {charBox, lineBaseline, charOfItem, wordOfItem};

std::unique_ptr<TextState> makeTextState(const TextField& field, void* ink) {
  auto t = std::make_unique<TextState>();
  t->field = field;
  for (const TextChar& c : t->field.chars)
    t->items.push_back({c.itemId, c.flags, c.line, c.ink.data(), static_cast<uint32_t>(c.ink.size())});
  for (size_t k = 0; k < t->field.chars.size(); ++k) {
    const TextChar& c = t->field.chars[k];
    t->chars.push_back({&t->items[k], c.itemId, c.line, c.position});
  }
  for (const TextWord& w : t->field.words) t->words.push_back({nullptr, w.itemId, w.firstChar, w.endChar, w.firstLine, w.endLine});
  for (const TextLine& l : t->field.lines) t->lines.push_back({l.originX, l.originY, l.angle, l.sizeValue});
  t->model.owner = t.get();
  t->model.model = {&kTextModelOperations, t->chars.data(), static_cast<uint32_t>(t->chars.size()), t->words.data(),
              static_cast<uint32_t>(t->words.size()), t->lines.data(), static_cast<uint32_t>(t->lines.size()),
              field.angle, std::cos(field.angle), std::sin(field.angle), ink};
  return t;
}

int32_t constructTextResult(QeModuleContext* context, void* object) {
  if (!constructUserBase(context, object)) return 0;
  auto* r = static_cast<QeTextFieldResult*>(object);
  r->resultId = -1;
  r->ink = nullptr;
  r->model = nullptr;
  return 1;
}
uint32_t textResultSize() { return sizeof(QeTextFieldResult); }
extern const QeTypeDescriptor kTextResultDescriptor;
const QeMethodTableHeader kTextResultMethods = {destroyUserBase, &kTextResultDescriptor};
const QeConstructorTable kTextResultConstructors = {constructTextResult, nullptr, nullptr, nullptr};
const QeClassRecord kTextResultClass = {textResultSize, &kTextResultMethods, &kTextResultConstructors, nullptr, nullptr,
                                        nullptr};
const QeTypeDescriptor kTextResultDescriptor = {QE_KIND_TYPE, 0, QE_TextFieldResult, QE_UserObjectBase, -1,
                                                &kTextResultClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

// ---- guides: elements as the document stores them ("horizontalLineSet" with "id", "purpose" and the
// positioning's first word in "zeroIndexedPos"), their line sets read back from the records

const char* const kPurposeNames[] = {nullptr, "baseline", "midline", "ascender", "descender", "staff"};

bool makeGuideTree(QeModuleContext* context, PageData* d) {
  if (d->tree) return true;
  const QeDomServices* dom = services(context)->dom;
  void* tree = hold(context, services(context)->types->createObject(context, QE_DomTree));
  QeDomNode* root = tree ? dom->createElement(context, tree, "guides") : nullptr;
  bool ok = root && dom->appendChild(context, dom->documentNode(context, tree), root);
  for (size_t k = 0; ok && k < d->guides.size(); ++k) {
    const Guide& g = d->guides[k];
    QeDomNode* e = dom->createElement(context, tree, g.data.type == 0 ? "horizontalLineSet" : "verticalLineSet");
    ok = e && dom->appendChild(context, root, e) && dom->setTextAttribute(context, e, "id", g.id.c_str()) &&
         dom->setInt64Attribute(context, e, "zeroIndexedPos", g.positioning);
    if (ok && g.data.purpose > 0 && g.data.purpose <= 5)
      ok = dom->setTextAttribute(context, e, "purpose", kPurposeNames[g.data.purpose]);
    if (ok) d->guideElements.push_back(e);
  }
  if (!ok) {
    drop(context, tree);
    d->guideElements.clear();
    return false;
  }
  d->tree = tree;
  return true;
}

struct GuideIterator {
  QeObjectHeader header;
  const PageData* data;
  size_t at;
};
const Guide* guideAt(void* object) {
  const auto* g = static_cast<GuideIterator*>(object);
  return g->at < g->data->guides.size() ? &g->data->guides[g->at] : nullptr;
}
int32_t guideEquals(QeModuleContext*, void* object, void* other) { return object == other ? 1 : 0; }
int32_t guideAtEnd(QeModuleContext*, void* object) { return guideAt(object) ? 0 : 1; }
int32_t guideNext(QeModuleContext*, void* object) {
  if (!guideAt(object)) return 0;
  ++static_cast<GuideIterator*>(object)->at;
  return 1;
}
QeDomNode* guideCurrent(QeModuleContext*, void* object) {
  const auto* g = static_cast<GuideIterator*>(object);
  return guideAt(object) ? g->data->guideElements[g->at] : nullptr;
}
int32_t guideLineSet(QeModuleContext*, void* object, QeGuideLineSet* out, int32_t) {
  const Guide* g = guideAt(object);
  if (!g || !out) return 0;
  const QeGuideData& d = g->data;
  *out = {d.type, 0, d.origin, d.spacing, d.count, d.first, d.beginBound, d.endBound};
  return 1;
}
int32_t constructGuideIterator(QeModuleContext* context, void* object) { return constructUserBase(context, object); }
uint32_t guideIteratorSize() { return sizeof(GuideIterator); }
extern const QeTypeDescriptor kGuideIteratorDescriptor;
const QeGuideIteratorMethods kGuideIteratorMethods = {{destroyUserBase, &kGuideIteratorDescriptor}, guideEquals,
                                                      guideAtEnd, guideNext, guideCurrent, guideLineSet};
const QeConstructorTable kGuideIteratorConstructors = {constructGuideIterator, nullptr, nullptr, nullptr};
const QeClassRecord kGuideIteratorClass = {guideIteratorSize, &kGuideIteratorMethods, &kGuideIteratorConstructors,
                                           nullptr, nullptr, nullptr};
const QeTypeDescriptor kGuideIteratorDescriptor = {QE_KIND_TYPE, 0, QE_GuideIterator, QE_UserObjectBase, -1,
                                                   &kGuideIteratorClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

struct ContentRoot {
  QeObjectHeader header;
  PageData* data;  // the page's, not owned
};

constexpr int32_t kFieldType = 60211;
uint32_t fieldSize() { return sizeof(QeContentFieldHandle); }
int32_t constructField(QeModuleContext* context, void* object) { return constructUserBase(context, object); }
extern const QeTypeDescriptor kFieldDescriptor;
const QeMethodTableHeader kFieldMethods = {destroyUserBase, &kFieldDescriptor};
const QeConstructorTable kFieldConstructors = {constructField, nullptr, nullptr, nullptr};
const QeClassRecord kFieldClass = {fieldSize, &kFieldMethods, &kFieldConstructors, noInterface, nullptr, nullptr};
const QeTypeDescriptor kFieldDescriptor = {QE_KIND_TYPE, 0, kFieldType, QE_UserObjectBase, -1, &kFieldClass,
                                           nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

int32_t fieldCount(QeModuleContext*, void* content, int32_t type) {
  const PageData* d = static_cast<ContentRoot*>(content)->data;
  if (!d) return 0;
  if (type == QE_FIELD_TEXT) return static_cast<int32_t>(d->text.size());
  return type == QE_FIELD_MATH ? static_cast<int32_t>(d->states.size()) : 0;
}
// A field handle, held for the caller; its element stands for the field (it is the field's state).
void* fieldAt(QeModuleContext* context, void* content, int32_t type, int32_t index) {
  PageData* d = static_cast<ContentRoot*>(content)->data;
  if (type == QE_FIELD_TEXT && d && index >= 0 && index < static_cast<int32_t>(d->text.size())) {
    TextState& t = *d->text[static_cast<size_t>(index)];
    if (!t.result) {
      t.result = hold(context, services(context)->types->createObject(context, QE_TextFieldResult));
      if (!t.result) return nullptr;
      auto* r = static_cast<QeTextFieldResult*>(t.result);
      r->resultId = t.field.resultId;
      r->model = t.field.withModel ? &t.model.model : nullptr;
    }
    void* field = hold(context, services(context)->types->createObject(context, kFieldType));
    if (field) static_cast<QeContentFieldHandle*>(field)->element = t.result;
    return field;
  }
  if (type != QE_FIELD_MATH || !d || index < 0 || index >= static_cast<int32_t>(d->states.size())) return nullptr;
  void*& state = d->states[static_cast<size_t>(index)];
  if (!state) {
    state = hold(context, services(context)->types->createObject(context, QE_MathFieldResult));
    if (!state) return nullptr;
    static_cast<QeMathFieldResult*>(state)->field = &d->math[static_cast<size_t>(index)];
  }
  void* field = hold(context, services(context)->types->createObject(context, kFieldType));
  if (field) static_cast<QeContentFieldHandle*>(field)->element = state;
  return field;
}
// With no id: an iterator over the page's guides, held for the caller.
void* guides(QeModuleContext* context, void* content, const char* id) {
  PageData* d = static_cast<ContentRoot*>(content)->data;
  if (id || !d || !makeGuideTree(context, d)) return nullptr;
  void* iterator = hold(context, services(context)->types->createObject(context, QE_GuideIterator));
  if (iterator) static_cast<GuideIterator*>(iterator)->data = d, static_cast<GuideIterator*>(iterator)->at = 0;
  return iterator;
}
QeContentElementTable makeContentTable() {
  QeContentElementTable t{};
  t.getFieldCount = fieldCount;
  t.getFieldAt = fieldAt;
  t.getGuide = guides;
  return t;
}
const QeContentElementTable kContentTable = makeContentTable();
const void* contentInterface(QeModuleContext*, int32_t id) { return id == QE_IContentPriv ? &kContentTable : nullptr; }
int32_t constructContent(QeModuleContext* context, void* object) {
  if (!constructUserBase(context, object)) return 0;
  static_cast<ContentRoot*>(object)->data = nullptr;
  return 1;
}
uint32_t contentSize() { return sizeof(ContentRoot); }
extern const QeTypeDescriptor kContentDescriptor;
const QeMethodTableHeader kContentMethods = {destroyUserBase, &kContentDescriptor};
const QeConstructorTable kContentConstructors = {constructContent, nullptr, nullptr, nullptr};
const QeClassRecord kContentClass = {contentSize, &kContentMethods, &kContentConstructors, contentInterface, nullptr,
                                     nullptr};
const QeTypeDescriptor kContentDescriptor = {QE_KIND_TYPE, 0, kContentType, QE_UserObjectBase, -1, &kContentClass,
                                             nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

// ---- page

struct Page {
  QeObjectHeader header;
  void* document;  // held, or null
  void* ink;       // held
  void* content;   // held
  std::string* id;  // null: no id
  PageData* data;   // owned
};

void* pageInk(QeModuleContext*, void* object) { return static_cast<Page*>(object)->ink; }
void* pageContent(QeModuleContext* context, void* object) {
  void* content = static_cast<Page*>(object)->content;
  return content ? services(context)->holds->retainObject(context, content) : nullptr;
}
const char* pageId(QeModuleContext*, void* object) {
  const Page* p = static_cast<Page*>(object);
  return p->id ? p->id->c_str() : nullptr;
}
void* pageDocument(QeModuleContext*, void* object) { return static_cast<Page*>(object)->document; }
void* pageFieldState(QeModuleContext* context, void* object, void* element) {
  PageData* d = static_cast<Page*>(object)->data;
  for (void* state : d->states)
    if (state && state == element) return state;
  for (const std::unique_ptr<TextState>& t : d->text)
    if (t->result && t->result == element) return t->result;
  services(context)->memory->reportError(context, QE_INTERNAL_ERROR, nullptr);
  return nullptr;
}

void destroyPage(QeModuleContext* context, void* object) {
  auto* p = static_cast<Page*>(object);
  drop(context, p->ink);
  drop(context, p->content);
  drop(context, p->document);
  delete p->id;
  for (void* state : p->data->states) drop(context, state);
  for (void* state : p->data->retired) drop(context, state);
  for (auto* list : {&p->data->text, &p->data->retiredText})
    for (const std::unique_ptr<TextState>& t : *list) drop(context, t->result);
  drop(context, p->data->tree);
  delete p->data;
  destroyUserBase(context, object);
}

int32_t constructPage(QeModuleContext* context, void* object, const void* block, int32_t byteSize) {
  if (!block || byteSize != static_cast<int32_t>(sizeof(PageBlock))) {
    services(context)->memory->reportError(context, QE_NO_SUCH_CONSTRUCTOR, nullptr);
    return 0;
  }
  const auto* b = static_cast<const PageBlock*>(block);
  if (b->document && !services(context)->objects->isInstanceOf(context, b->document, QE_Document)) {
    services(context)->memory->reportError(context, QE_INVALID_OBJECT, nullptr);
    return 0;
  }
  void* ink = hold(context, services(context)->types->createObject(context, QE_Ink));
  void* content = hold(context, services(context)->types->createObject(context, kContentType));
  if (!ink || !content || !constructUserBase(context, object)) {
    drop(context, ink);
    drop(context, content);
    return 0;
  }
  auto* p = static_cast<Page*>(object);
  p->ink = ink;
  p->content = content;
  p->document = hold(context, b->document);
  p->id = b->id ? new std::string(b->id) : nullptr;
  p->data = new PageData;
  if (b->math) p->data->math = *b->math;
  if (b->guides) p->data->guides = *b->guides;
  p->data->states.assign(p->data->math.size(), nullptr);
  static_cast<ContentRoot*>(content)->data = p->data;
  return 1;
}

// The gesture target: the page's ink; samplers register without active areas; no configuration.
void* targetInk(QeModuleContext*, void* object) { return static_cast<Page*>(object)->ink; }
int32_t targetRegister(QeModuleContext*, void*, void*, int32_t) { return 1; }
void targetUnregister(QeModuleContext*, void*, void*) {}
char* targetArea(QeModuleContext*, void*, void*, void*, float*) { return nullptr; }
int32_t targetConfigure(QeModuleContext*, void*, QeGestureConfigurationRequest*) { return 1; }
const QeIGestureTargetImpl kTarget = {targetInk, nullptr, targetRegister, targetUnregister, nullptr, targetArea, targetConfigure};
const void* pageInterface(QeModuleContext*, int32_t id) { return id == QE_IGestureTarget ? &kTarget : nullptr; }

extern const QeTypeDescriptor kPageDescriptor;
const QeGesturePageMethods kPageMethods = {{destroyPage, &kPageDescriptor}, {}, pageInk, {}, pageContent, {},
                                           pageId, pageDocument, {}, pageFieldState, nullptr, nullptr};
const QeConstructorTable kPageConstructors = {nullptr, nullptr, constructPage, nullptr};
uint32_t pageSize() { return sizeof(Page); }
const QeClassRecord kPageClass = {pageSize, &kPageMethods, &kPageConstructors, pageInterface, nullptr, nullptr};
const QeTypeDescriptor kPageDescriptor = {QE_KIND_TYPE, 0, QE_Page, QE_UserObjectBase, -1, &kPageClass,
                                          nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

// ---- module

int32_t enumerate(QeModuleContext* context, QeDescriptorCallback callback, void* user) {
  return callback(context, &kDocumentDescriptor, user) && callback(context, &kFieldDescriptor, user) &&
         callback(context, &kGuideIteratorDescriptor, user) && callback(context, &kResultDescriptor, user) &&
         callback(context, &kTextResultDescriptor, user) &&
         callback(context, &kContentDescriptor, user) && callback(context, &kPageDescriptor, user);
}
int32_t registerTypes(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  QeModuleContext* context = core->getContext(engine, 0);
  return services(context)->types->registerType(context, &kDocumentDescriptor) &&
                 services(context)->types->registerType(context, &kFieldDescriptor) &&
                 services(context)->types->registerType(context, &kGuideIteratorDescriptor) &&
                 services(context)->types->registerType(context, &kResultDescriptor) &&
                 services(context)->types->registerType(context, &kTextResultDescriptor) &&
                 services(context)->types->registerType(context, &kContentDescriptor) &&
                 services(context)->types->registerType(context, &kPageDescriptor)
             ? 1
             : 0;
}
const QeModuleDescriptor kModule = {QE_MODULE_MAGIC, "GesturePageDouble", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                    enumerate,       nullptr,             registerTypes,     {0, 0}};

}  // namespace

int32_t registerPageDouble(_qeReference* engine) { return qeRegisterModule(engine, &kModule, nullptr, nullptr); }

const std::map<std::string, std::string>& packageOf(const void* document) {
  return *static_cast<const Document*>(document)->package;
}
int32_t keptFlagOf(const void* document) { return static_cast<const Document*>(document)->keptFlag; }
void* inkOf(const void* page) { return static_cast<const Page*>(page)->ink; }
void setTextFields(void* page, const TextFields& text) {
  PageData* d = static_cast<Page*>(page)->data;
  for (std::unique_ptr<TextState>& t : d->text) d->retiredText.push_back(std::move(t));
  d->text.clear();
  for (const TextField& field : text) d->text.push_back(makeTextState(field, static_cast<Page*>(page)->ink));
}
const QeTextModel* textModelOf(void* page, size_t index) {
  PageData* d = static_cast<Page*>(page)->data;
  return index < d->text.size() && d->text[index]->field.withModel ? &d->text[index]->model.model : nullptr;
}
void setMathFields(void* page, const MathFields& math) {
  PageData* d = static_cast<Page*>(page)->data;
  // Results handed out before keep their index of the old entries.
  for (void* state : d->states) {
    if (!state) continue;
    auto* r = static_cast<QeMathFieldResult*>(state);
    if (r->stale) buildIndex(nullptr, r);
    r->field = nullptr;
    d->retired.push_back(state);
  }
  d->math = math;
  d->states.assign(d->math.size(), nullptr);
}

}  // namespace pagedouble

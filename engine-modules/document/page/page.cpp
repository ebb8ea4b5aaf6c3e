// A page of a document (QE_Page): its files in the package ("pages/<id>/..."), loaded on demand through
// the document's file store, its history (child of the document's, parent of its tree's and ink's), its
// metadata and style sheets, and its page model.
#include <cstdio>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "layout/decoration.h"
#include "module/tables.h"
#include "package/document.h"
#include "package/file_store.h"
#include "qe/ink.h"
#include "page/page.h"

namespace doc::page {
namespace {

constexpr const char* kSheetType = "application/octet-stream";

const QeDomServices* dom(Context* c) { return services(c)->dom; }
const QeHistoryServices* histories(Context* c) { return services(c)->history; }
const QeFileStoreMethods* storeMethods(void* store) {
  return static_cast<const QeFileStoreMethods*>(static_cast<const QeObjectHeader*>(store)->methods);
}
QeFileStore* asStore(void* store) { return static_cast<QeFileStore*>(store); }
const document::DocumentMethods* documentMethods(void* d) {
  return static_cast<const document::DocumentMethods*>(static_cast<const QeObjectHeader*>(d)->methods);
}

uint64_t versionOf(Context* c, void* object) { return object ? store::versionOf(c, object) : 0; }

// The QE_Page behind a page or a document page.
void* realPage(Context* c, void* self) {
  return isA(c, self, QE_DocumentPage) ? static_cast<DocumentPage*>(self)->page : self;
}

// "pages/<id>/<file>", built once and kept.
const char* entryName(Context* c, Record* r, char*& slot, const char* file) {
  if (slot) return slot;
  const std::string name = std::string("pages/") + r->id + "/" + file;
  slot = services(c)->text->duplicate(c, name.c_str(), static_cast<int32_t>(name.size()));
  return slot;
}
const char* inkName(Context* c, Record* r) { return entryName(c, r, r->inkName, "ink.[jink|bink]"); }
const char* indexName(Context* c, Record* r) { return entryName(c, r, r->indexName, "page.[xml|bdom]"); }
const char* metadataName(Context* c, Record* r) { return entryName(c, r, r->metadataName, "meta.json"); }
std::string sheetName(Record* r) { return std::string("pages/") + r->id + "/style.css"; }

bool isStored(Context* c, Record* r, const char* name, const char* type, bool* stored) {
  int32_t answer = 0;
  if (!storeMethods(r->store)->isStored(c, asStore(r->store), name, type, &answer)) return false;
  *stored = answer != 0;
  return true;
}

// ---- loading

QeDomNode* pageElement(Context* c, void* tree) {
  QeDomNode* top = tree ? dom(c)->documentNode(c, tree) : nullptr;
  return top ? dom(c)->firstChildElement(c, top, "page") : nullptr;
}
QeDomNode* childOfPage(Context* c, void* tree, const char* name) {
  QeDomNode* p = pageElement(c, tree);
  return p ? dom(c)->firstChildElement(c, p, name) : nullptr;
}

bool adoptHistory(Context* c, Record* r, void* object, int32_t code) {
  void* history = histories(c)->historyOf(c, object);
  if (!history) return false;
  void* parent = histories(c)->parentOf(c, history);
  if (parent && parent != r->history) {
    report(c, code);
    return false;
  }
  return parent || histories(c)->setParent(c, history, r->history);
}

const QeStyleManagerMethods* styles(void* manager) {
  return static_cast<const QeStyleManagerMethods*>(static_cast<const QeObjectHeader*>(manager)->methods);
}

// A new style manager (held), or none while the ink module has none.
void* newStyleManager(Context* c) {
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  void* manager = hold(c, services(c)->types->createObject(c, QE_StyleManager));
  services(c)->memory->exchangeError(c, code);
  return manager;
}

// The sheet's CSS text loaded into the style manager with its priority; an empty sheet adds nothing.
bool addSheet(Context* c, Record* r, void* buffer, int32_t priority) {
  if (!r->styleManager || !buffer) return true;
  uint32_t size = 0;
  const void* bytes = services(c)->files->byteBufferData(c, buffer, &size);
  if (!bytes || !size) return true;
  return styles(r->styleManager)
             ->loadStyleSheetFromBuffer(c, r->styleManager, static_cast<const char*>(bytes), static_cast<int32_t>(size),
                                        priority) != 0;
}

// The document's sheet, the page's and the user's, in that order.
bool loadSheets(Context* c, Record* r) {
  if (!r->styleManager) return true;
  void* sheet = nullptr;
  if (r->store && !storeMethods(r->store)->getObject(c, asStore(r->store), "style.css", kSheetType, nullptr, 1, &sheet))
    return false;
  if (!addSheet(c, r, sheet, kDocumentSheet)) return false;
  void* pageSheet = r->detachedSheet;
  if (r->store) {
    const std::string name = std::string("pages/") + r->id + "/style.css";
    pageSheet = nullptr;
    if (!storeMethods(r->store)->getObject(c, asStore(r->store), name.c_str(), kSheetType, nullptr, 1, &pageSheet))
      return false;
  }
  return addSheet(c, r, pageSheet, kPageSheet) && addSheet(c, r, r->userSheet, kUserAgentSheet);
}

// The ink's method word 3: add a change listener (priority, owned).
typedef int32_t (*InkAddListener)(Context*, void* ink, void* listener, int32_t priority, uint8_t owned);
InkAddListener inkAddListener(const void* ink) {
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(ink)->methods);
  return reinterpret_cast<InkAddListener>(const_cast<void*>(words[3]));
}

// The ink's method word 4: remove a listener.
typedef int32_t (*InkRemoveListener)(Context*, void* ink, void* listener);
void stopListeningToInk(Context* c, void* ink, void* model) {
  if (!ink || !model) return;
  const void* const* words = static_cast<const void* const*>(static_cast<const QeObjectHeader*>(ink)->methods);
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  reinterpret_cast<InkRemoveListener>(const_cast<void*>(words[4]))(c, ink, model);
  services(c)->memory->exchangeError(c, code);
}

// An ink whose change log records into no history gets a log that records into a history of its own,
// which the page keeps (a log does not hold its history).
bool giveInkHistory(Context* c, Record* r, void* ink) {
  void* history = histories(c)->historyOf(c, ink);
  clearError(c);
  if (history) return true;
  void* made = hold(c, services(c)->types->createObject(c, QE_HistoryManager));
  void* log = made ? hold(c, services(c)->types->createObject(c, QE_InkChangeLog)) : nullptr;
  const bool ok = log && histories(c)->attachLog(c, log, made) && inkAddListener(ink)(c, ink, log, 110, 1);
  drop(c, log);
  if (!ok) {
    drop(c, made);
    return false;
  }
  drop(c, r->inkHistory);
  r->inkHistory = made;
  return true;
}

bool attachInk(Context* c, Record* r, void* ink) {
  if (!giveInkHistory(c, r, ink) || !adoptHistory(c, r, ink, QE_INVALID_ARGUMENT)) return false;
  // The page model follows the ink's changes (held by the ink while it listens).
  if (!inkAddListener(ink)(c, ink, r->model, 120, 1)) return false;
  r->ink = hold(c, ink);
  modelSetInk(r->model, ink);
  if (r->styleManager && !styles(r->styleManager)->setInk(c, r->styleManager, ink)) return false;
  if (r->decorations && !layout::decorationMethods(r->decorations)->attachInk(c, r->decorations, ink)) return false;
  return loadSheets(c, r);
}


// ---- pens and fonts that older pages declared in their layout

// The text of an attribute (numbers as the tree writes them), or empty.
std::string attributeString(Context* c, const QeDomNode* e, const char* name) {
  QeDomNode* a = dom(c)->getAttributeNode(c, e, name);
  const char* text = a ? dom(c)->nodeText(c, a) : nullptr;
  clearError(c);
  return text ? text : "";
}

// The element below `section` whose "id" is `id`.
QeDomNode* definition(Context* c, QeDomNode* section, const std::string& id) {
  for (QeDomNode* n = section ? dom(c)->firstChildElement(c, section, nullptr) : nullptr; n; n = dom(c)->nextSibling(c, n))
    if (dom(c)->nodeType(c, n) == QE_DOM_ELEMENT_NODE && attributeString(c, n, "id") == id) return n;
  return nullptr;
}

void declare(std::string& rule, const char* property, const std::string& value) {
  if (value.empty()) return;
  // A value is kept as text; one that would end the declaration is left out.
  if (value.find_first_of(";{}") != std::string::npos) return;
  rule += std::string(" ") + property + ": " + value + ";";
}

bool penDeclarations(Context* c, QeDomNode* pens, const std::string& pen, std::string& rule) {
  QeDomNode* d = definition(c, pens, pen);
  if (!d) {
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT, "unknown pen %s", pen.c_str());
    return false;
  }
  declare(rule, "color", attributeString(c, d, "color"));
  declare(rule, "-velinor-pen-width", attributeString(c, d, "width"));
  declare(rule, "-velinor-pen-smoothing", attributeString(c, d, "smoothing"));
  declare(rule, "-velinor-pen-brush", attributeString(c, d, "brush"));
  return true;
}
void fontDeclarations(Context* c, QeDomNode* fonts, const std::string& font, std::string& rule) {
  QeDomNode* d = definition(c, fonts, font);
  if (!d) return;
  declare(rule, "font-family", attributeString(c, d, "family"));
  declare(rule, "font-style", attributeString(c, d, "style"));
  declare(rule, "font-variant", attributeString(c, d, "variant"));
  declare(rule, "font-weight", attributeString(c, d, "weight"));
  declare(rule, "font-size", attributeString(c, d, "size"));
  declare(rule, "line-height", attributeString(c, d, "line-height"));
}

// Rules for the strokes and guides that name a pen or font, added to the page sheet and written to the
// page's "style.css" once; a page whose manager already has rules is left as it is.
bool convertLegacyStyles(Context* c, Record* r) {
  if (!r->styleManager || r->dirty || !r->tree) return true;
  const QeStyleIndex* index = styles(r->styleManager)->styleIndex(c, r->styleManager);
  clearError(c);
  if (index && index->count) return true;
  QeDomNode* layout = childOfPage(c, r->tree, "layout");
  QeDomNode* pens = layout ? dom(c)->firstChildElement(c, layout, "pens") : nullptr;
  QeDomNode* fonts = layout ? dom(c)->firstChildElement(c, layout, "fonts") : nullptr;
  QeDomNode* layers = layout ? dom(c)->firstChildElement(c, layout, "layers") : nullptr;
  if ((!pens && !fonts) || !layers) return true;
  struct Found {
    std::vector<QeDomNode*> nodes;
  } found;
  const int32_t n = dom(c)->forEachMatch(
      c, r->tree, layers,
      [](Context*, QeDomNode* node, void* user) -> int32_t {
        static_cast<Found*>(user)->nodes.push_back(node);
        return 1;
      },
      &found, ".//*[self::strokes or self::guide]");
  if (n < 0) return false;
  std::string css;
  std::vector<std::string> seen;
  for (QeDomNode* e : found.nodes) {
    const std::string pen = attributeString(c, e, "pen"), font = attributeString(c, e, "font");
    std::string selector;
    if (sameText(dom(c)->nodeName(c, e), "strokes")) {
      if (pen.empty() && font.empty()) continue;
      const int64_t tag = dom(c)->getInt64Attribute(c, e, "tag", -1);
      clearError(c);
      if (tag < 0) continue;
      selector = "#tag" + std::to_string(tag);
    } else {
      if (pen.empty() || !page::isXmlName(pen.c_str())) continue;
      selector = "." + pen;
    }
    if (std::find(seen.begin(), seen.end(), selector) != seen.end()) continue;
    std::string rule;
    if (!pen.empty() && !penDeclarations(c, pens, pen, rule)) return false;
    if (!font.empty() && selector[0] == '#') fontDeclarations(c, fonts, font, rule);
    if (rule.empty()) continue;
    seen.push_back(selector);
    css += selector + " {" + rule + " }\n";
  }
  if (css.empty()) return true;
  if (!styles(r->styleManager)
           ->loadStyleSheetFromBuffer(c, r->styleManager, css.data(), static_cast<int32_t>(css.size()), kPageSheet))
    return false;
  const QeByteBufferParameters block = {css.data(), static_cast<uint32_t>(css.size()), 0};
  void* buffer = hold(c, services(c)->types->createObjectWithParams(c, QE_ByteBuffer, &block, sizeof block));
  if (!buffer) return false;
  bool ok = true;
  if (r->store) {
    const std::string name = std::string("pages/") + r->id + "/style.css";
    ok = storeMethods(r->store)->setObject(c, asStore(r->store), name.c_str(), kSheetType, buffer) != 0;
  } else {
    hold(c, buffer);
    drop(c, r->detachedSheet);
    r->detachedSheet = buffer;
  }
  drop(c, buffer);
  return ok;
}

// The tree may outlive the page (others hold it): it stops naming the page first.
void releaseTree(Context* c, Record* r) {
  if (!r->tree) return;
  dom(c)->setOwner(c, r->tree, nullptr);
  drop(c, r->tree);
  r->tree = nullptr;
}

bool bindTree(Context* c, Record* r, void* tree) {
  QeDomNode* element = pageElement(c, tree);
  void* parent = histories(c)->parentOf(c, r->history);
  if (parent) histories(c)->setParent(c, r->history, nullptr);
  const bool bound = kPageSchemaFunctions.bindPage(c, element, tree, r->ink, r->document, r->id);
  if (parent) histories(c)->setParent(c, r->history, parent);
  if (!bound || !adoptHistory(c, r, tree, QE_INVALID_OBJECT) || !modelAttachTree(c, r->model, tree)) return false;
  r->tree = hold(c, tree);
  // Fields in the tree find their page (and its ink) through the tree's owner.
  if (dom(c)->setOwner(c, tree, r->self) && convertLegacyStyles(c, r)) return true;
  // The tree stays loaded: the caller unloads its entry.
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  modelDetachTree(c, r->model);
  releaseTree(c, r);
  services(c)->memory->exchangeError(c, code);
  return false;
}

int32_t ensureLoaded(Context* c, void* self, void** outInk, void** outTree) {
  Record* r = recordOf(self);
  if (!r->ink) {
    if (!r->store) {
      report(c, QE_INVALID_STATE);
      return 0;
    }
    const char* name = inkName(c, r);
    bool stored = false;
    if (!name || !isStored(c, r, name, nullptr, &stored)) return 0;
    void* ink = nullptr;
    if (stored) {
      if (!storeMethods(r->store)->getObject(c, asStore(r->store), name, nullptr, nullptr, 1, &ink)) return 0;
      if (!ink) {
        services(c)->memory->reportError(c, QE_IO_FAILURE, "Could not load page ink");
        return 0;
      }
      if (!attachInk(c, r, ink)) return 0;
    } else {
      ink = hold(c, services(c)->types->createObject(c, QE_Ink));
      const bool ok = ink && giveInkHistory(c, r, ink) && storeMethods(r->store)->setObject(c, asStore(r->store), name, nullptr, ink) &&
                      attachInk(c, r, ink);
      drop(c, ink);
      if (!ok) return 0;
    }
  }
  if (!r->tree) {
    if (!r->store) {
      report(c, QE_INVALID_STATE);
      return 0;
    }
    const char* name = indexName(c, r);
    bool stored = false;
    if (!name || !isStored(c, r, name, nullptr, &stored)) return 0;
    void* tree = nullptr;
    if (stored) {
      if (!storeMethods(r->store)->getObject(c, asStore(r->store), name, nullptr, nullptr, 1, &tree)) return 0;
      if (!tree) {
        services(c)->memory->reportError(c, QE_IO_FAILURE, "Could not load page index");
        return 0;
      }
      if (!bindTree(c, r, tree)) {
        // A half-bound tree is never committed.
        const int32_t code = services(c)->memory->exchangeError(c, 0);
        storeMethods(r->store)->unload(c, asStore(r->store), name);
        services(c)->memory->exchangeError(c, code);
        return 0;
      }
    } else {
      tree = kPageSchemaFunctions.createPageTree(c, 1);
      const bool ok = tree && storeMethods(r->store)->setObject(c, asStore(r->store), name, nullptr, tree) &&
                      bindTree(c, r, tree);
      drop(c, tree);
      if (!ok) return 0;
    }
    r->savedTreeVersion = versionOf(c, r->tree);
    r->savedInkVersion = versionOf(c, r->ink);
  }
  if (outInk) *outInk = r->ink;
  if (outTree) *outTree = r->tree;
  return 1;
}

// ---- state

int32_t isModified(Context*, void* self);

int32_t isModified(Context* c, void* self) {
  Record* r = recordOf(self);
  if (r->dirty) return 1;
  if (r->tree && versionOf(c, r->tree) != r->savedTreeVersion) return 1;
  if (r->ink && versionOf(c, r->ink) != r->savedInkVersion) return 1;
  if (r->metadata && versionOf(c, r->metadata) != r->savedMetadataVersion) return 1;
  return 0;
}

bool refuseDetached(Context* c, Record* r, const char* message) {
  if (r->store) return false;
  services(c)->memory->reportError(c, QE_INVALID_STATE, message);
  return true;
}

bool writeFiles(Context* c, Record* r) {
  const char* names[3];
  int32_t count = 0;
  const uint64_t tree = versionOf(c, r->tree), ink = versionOf(c, r->ink), meta = versionOf(c, r->metadata);
  if (r->tree && tree != r->savedTreeVersion) names[count++] = indexName(c, r);
  if (r->ink && ink != r->savedInkVersion) names[count++] = inkName(c, r);
  if (r->metadata && meta != r->savedMetadataVersion) names[count++] = metadataName(c, r);
  if (!count) return true;
  for (int32_t k = 0; k < count; ++k)
    if (!names[k]) return false;
  if (!storeMethods(r->store)->commit(c, asStore(r->store), r->history, names, count)) return false;
  if (r->tree) r->savedTreeVersion = tree;
  if (r->ink) r->savedInkVersion = ink;
  if (r->metadata) r->savedMetadataVersion = meta;
  return true;
}

int32_t save(Context* c, void* self, int32_t whole) {
  Record* r = recordOf(self);
  if (refuseDetached(c, r, "a detached page cannot be saved")) return 0;
  r->dirty = 0;
  if (whole) return documentMethods(r->document)->save(c, static_cast<document::Document*>(r->document));
  return writeFiles(c, r) && storeMethods(r->store)->pack(c, asStore(r->store)) ? 1 : 0;
}

int32_t saveToTemp(Context* c, void* self, int32_t whole) {
  Record* r = recordOf(self);
  if (refuseDetached(c, r, "a detached page cannot be saved")) return 0;
  r->dirty = 0;
  if (whole) return documentMethods(r->document)->saveToTemp(c, static_cast<document::Document*>(r->document));
  return writeFiles(c, r) ? 1 : 0;
}

int32_t saveMetadataToTemp(Context* c, void* self) {
  Record* r = recordOf(self);
  if (refuseDetached(c, r, "a detached page cannot be saved")) return 0;
  if (!r->metadata) return 1;
  const uint64_t version = versionOf(c, r->metadata);
  if (version == r->savedMetadataVersion) return 1;
  const char* name = metadataName(c, r);
  if (!name || !storeMethods(r->store)->save(c, asStore(r->store), name)) return 0;
  r->savedMetadataVersion = version;
  return 1;
}

void* newModel(Context* c, void* page) {
  const QePageModelParameters block = {page};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_PageModel, &block, sizeof block));
}

void* documentHistory(Context* c, void* d) {
  void* history = d ? histories(c)->historyOf(c, d) : nullptr;
  clearError(c);
  return history;
}

void* newHistory(Context* c, void* d) {
  void* history = hold(c, services(c)->types->createObject(c, QE_HistoryManager));
  if (!history) return nullptr;
  void* parent = documentHistory(c, d);
  if (history && parent && !histories(c)->setParent(c, history, parent)) {
    drop(c, history);
    return nullptr;
  }
  return history;
}

int32_t discardChanges(Context* c, void* self, int32_t removeFiles) {
  Record* r = recordOf(self);
  if (refuseDetached(c, r, "cannot discard changes on a detached page")) return 0;
  void* history = newHistory(c, r->document);
  if (!history) return 0;
  void* model = newModel(c, realPage(c, self));
  if (!model) {
    drop(c, history);
    return 0;
  }
  bool ok = true;
  modelDetachTree(c, r->model);
  modelDetachHistory(c, r->model, r->history);
  stopListeningToInk(c, r->ink, r->model);
  const QeFileStoreMethods* m = storeMethods(r->store);
  auto forget = [&](void*& object, const char* name) {
    if (!object) return;
    ok = name && m->unload(c, asStore(r->store), name) && ok;
    if (removeFiles && name) ok = m->deleteWorkingFiles(c, asStore(r->store), name) && ok;
    drop(c, object);
    object = nullptr;
  };
  forget(r->metadata, metadataName(c, r));
  if (r->ink) {
    void* inkHistory = histories(c)->historyOf(c, r->ink);
    if (inkHistory && histories(c)->parentOf(c, inkHistory) == r->history) histories(c)->setParent(c, inkHistory, nullptr);
  }
  forget(r->ink, inkName(c, r));
  drop(c, r->inkHistory);
  r->inkHistory = nullptr;
  if (r->tree) {
    void* treeHistory = histories(c)->historyOf(c, r->tree);
    if (treeHistory && histories(c)->parentOf(c, treeHistory) == r->history)
      histories(c)->setParent(c, treeHistory, nullptr);
  }
  if (r->tree) dom(c)->setOwner(c, r->tree, nullptr);
  forget(r->tree, indexName(c, r));
  drop(c, r->userSheet);
  r->userSheet = nullptr;
  layout::releaseDecorationGeometry(c, r->decorations, r->styleManager);
  r->decorations = nullptr;
  drop(c, r->styleManager);
  r->styleManager = newStyleManager(c);
  // A new geometry for the new manager; it follows the ink once the ink is loaded again.
  r->decorations = layout::newDecorationGeometry(c, realPage(c, self));
  if (!r->decorations) ok = false;
  drop(c, r->history);
  r->history = history;
  r->dirty = 0;
  // The listeners go on with the new model, which the new history tells of its transactions.
  moveLists(r->model, model);
  drop(c, r->model);
  r->model = model;
  if (!modelAttachHistory(c, model, r->history)) ok = false;
  r->savedTreeVersion = r->savedInkVersion = r->savedMetadataVersion = 0;
  return ok ? 1 : 0;
}

void* getMetadata(Context* c, void* self) {
  Record* r = recordOf(self);
  if (r->metadata) return r->metadata;
  void* loaded = nullptr;
  const char* name = metadataName(c, r);
  if (!name) return nullptr;
  if (r->store && !storeMethods(r->store)->getObject(c, asStore(r->store), name, nullptr, nullptr, 1, &loaded))
    return nullptr;
  if (loaded) {
    r->metadata = hold(c, loaded);
  } else {
    void* made = hold(c, services(c)->json->parseValue(c, "{}", -1));
    if (!made || (r->store && !storeMethods(r->store)->setObject(c, asStore(r->store), name, nullptr, made))) {
      drop(c, made);
      return nullptr;
    }
    r->metadata = made;
  }
  r->savedMetadataVersion = versionOf(c, r->metadata);
  return r->metadata;
}

int32_t setMetadata(Context* c, void* self, void* value) {
  Record* r = recordOf(self);
  if (!isA(c, value, QE_Json)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  const char* name = metadataName(c, r);
  if (!name || (r->store && !storeMethods(r->store)->setObject(c, asStore(r->store), name, nullptr, value))) return 0;
  hold(c, value);
  drop(c, r->metadata);
  r->metadata = value;
  // A new object counts as a change.
  r->savedMetadataVersion = ~versionOf(c, value);
  return 1;
}

void* newBuffer(Context* c) {
  const QeByteBufferParameters empty = {nullptr, 0, 0};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_ByteBuffer, &empty, sizeof empty));
}

void* getStyleSheet(Context* c, void* self, int32_t priority) {
  Record* r = recordOf(self);
  if (!ensureLoaded(c, self, nullptr, nullptr)) return nullptr;
  if (priority == kPageSheet && r->store) {
    const std::string name = sheetName(r);
    void* sheet = nullptr;
    if (!storeMethods(r->store)->getObject(c, asStore(r->store), name.c_str(), kSheetType, nullptr, 1, &sheet))
      return nullptr;
    if (sheet) return sheet;
    void* made = newBuffer(c);
    const bool ok = made && storeMethods(r->store)->setObject(c, asStore(r->store), name.c_str(), kSheetType, made);
    drop(c, made);  // the store keeps it
    return ok ? made : nullptr;
  }
  void*& slot = priority == kPageSheet ? r->detachedSheet : r->userSheet;
  if (!slot) slot = newBuffer(c);
  return slot;
}

int32_t setStyleSheet(Context* c, void* self, void* buffer, int32_t priority) {
  Record* r = recordOf(self);
  if (!isA(c, buffer, QE_ByteBuffer)) {
    report(c, QE_INVALID_OBJECT);
    return 0;
  }
  if (priority == kPageSheet && r->store) {
    r->dirty = 1;
    const std::string name = sheetName(r);
    if (!storeMethods(r->store)->setObject(c, asStore(r->store), name.c_str(), kSheetType, buffer)) return 0;
  } else if (priority == kPageSheet || priority == kUserAgentSheet) {
    void*& slot = priority == kPageSheet ? r->detachedSheet : r->userSheet;
    hold(c, buffer);
    drop(c, slot);
    slot = buffer;
  }
  if (!r->tree || !r->ink || !r->styleManager) return 1;
  // Restyled in one transaction of the page history.
  if (!histories(c)->beginTransaction(c, r->history)) return 0;
  const bool ok = styles(r->styleManager)->clear(c, r->styleManager, priority) && addSheet(c, r, buffer, priority) &&
                  convertLegacyStyles(c, r);
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    histories(c)->rollbackTransaction(c, r->history);
    services(c)->memory->exchangeError(c, code);
    return 0;
  }
  return histories(c)->commitTransaction(c, r->history, 0, 0) ? 1 : 0;
}

// ---- identity and objects

const char* getId(Context*, void* self) { return recordOf(self)->id; }
void* getDocument(Context*, void* self) { return recordOf(self)->document; }
void* getPage(Context*, void* self) { return self; }
int64_t getCreationStamp(Context*, void* self) { return recordOf(self)->creationStamp; }
void* getDecorationGeometry(Context*, void* self) { return recordOf(self)->decorations; }
void* getStyleManager(Context*, void* self) { return recordOf(self)->styleManager; }
void* getProvider(Context*, void* self) { return recordOf(self)->provider; }
int32_t isDetached(Context*, void* self) { return recordOf(self)->store ? 0 : 1; }

void* getInk(Context* c, void* self) {
  void* ink = nullptr;
  return ensureLoaded(c, self, &ink, nullptr) ? ink : nullptr;
}

// A node handle over a child of "page", held for the caller.
void* elementHandle(Context* c, void* self, const char* name) {
  void* tree = nullptr;
  if (!ensureLoaded(c, self, nullptr, &tree)) return nullptr;
  QeDomNode* element = childOfPage(c, tree, name);
  if (!element) {
    report(c, QE_INVALID_STATE);
    return nullptr;
  }
  return dom(c)->nodeObject(c, tree, element);
}
void* getLayout(Context* c, void* self) { return elementHandle(c, self, "layout"); }
void* getContent(Context* c, void* self) { return elementHandle(c, self, "content"); }

int32_t setStore(Context* c, void* self, void* store) {
  Record* r = recordOf(self);
  drop(c, r->store);
  r->store = store;
  return 1;
}

int32_t containsObject(Context* c, void* self, const char* url) {
  Record* r = recordOf(self);
  if (!r->store || !r->document) return 0;
  return documentMethods(r->document)->containsObject(c, static_cast<document::Document*>(r->document), url);
}
int32_t extractObjectTo(Context* c, void* self, const char* url, const char* path) {
  Record* r = recordOf(self);
  if (!r->store || !r->document) {
    services(c)->memory->reportError(c, QE_INVALID_ARGUMENT,
                                     "The url %s does not reference any object in the target document", url);
    return 0;
  }
  return documentMethods(r->document)->extractObjectTo(c, static_cast<document::Document*>(r->document), url, path);
}

int32_t detach(Context* c, void* self) {
  Record* r = recordOf(self);
  if (!r->store) return 1;
  if (!ensureLoaded(c, self, nullptr, nullptr)) return 0;
  // Page sheet kept in memory: it leaves the store with the rest.
  const std::string sheet = sheetName(r);
  void* pageSheet = nullptr;
  if (!storeMethods(r->store)->getObject(c, asStore(r->store), sheet.c_str(), kSheetType, nullptr, 1, &pageSheet))
    return 0;
  if (pageSheet) {
    hold(c, pageSheet);
    drop(c, r->detachedSheet);
    r->detachedSheet = pageSheet;
  }
  histories(c)->setParent(c, r->history, nullptr);
  const char* names[] = {inkName(c, r), indexName(c, r), metadataName(c, r), sheet.c_str()};
  for (const char* name : names) {
    bool stored = false;
    if (name && isStored(c, r, name, nullptr, &stored) && stored) storeMethods(r->store)->unload(c, asStore(r->store), name);
  }
  clearError(c);
  drop(c, r->store);
  r->store = nullptr;
  return 1;
}

int32_t pageAddListener(Context* c, void* self, void* listener, int32_t strong) {
  return modelAddListener(c, recordOf(self)->model, listener, strong);
}
int32_t pageRemoveListener(Context* c, void* self, void* listener) {
  Record* r = recordOf(self);
  if (!r->model) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  return modelRemoveListener(c, r->model, listener);
}

int32_t setProvider(Context* c, void* self, void* provider) {
  Record* r = recordOf(self);
  // A kit provider is a user object that registered the interface's client table.
  const bool answers = provider && (implementation(c, provider, QE_ITextStructureProvider) ||
                                    qeClientServices(c)->getClientInterface(c, provider, QE_ITextStructureProvider));
  if (provider && !answers) {
    services(c)->memory->reportError(c, QE_INVALID_OBJECT, "provider is not a qeITextStructureProvider");
    return 0;
  }
  lockModel(c, r->model);
  if (provider != r->provider) {
    drop(c, r->provider);
    r->provider = hold(c, provider);
  }
  unlockModel(c, r->model);
  return 1;
}

// ---- page model forwards (words 45-53)

int32_t fwNoteFieldResultChange(Context* c, void* self, QeDomNode* field) {
  return noteFieldResultChange(c, recordOf(self)->model, field);
}
int32_t fwIsFieldRemovalPending(Context* c, void* self, QeDomNode* node) {
  return isFieldRemovalPending(c, recordOf(self)->model, node);
}
int32_t fwBeginFieldBatch(Context* c, void* self, QeDomNode* const* fields, int32_t count, int32_t keep) {
  return beginFieldBatch(c, recordOf(self)->model, fields, count, keep);
}
int32_t fwEndFieldBatch(Context* c, void* self, int32_t skipPrune) {
  return endFieldBatch(c, recordOf(self)->model, skipPrune);
}
int32_t fwAddFieldToBatch(Context* c, void* self, QeDomNode* field) {
  return addFieldToBatch(c, recordOf(self)->model, field);
}
void fwMarkFieldAspects(Context* c, void* self, QeDomNode* field, int32_t mask) {
  markFieldAspects(c, recordOf(self)->model, field, mask);
}
int32_t fwRelay(Context* c, void* self) { return relayPageNotice(c, recordOf(self)->model); }
int32_t fwRelayPair(Context* c, void* self, intptr_t a, intptr_t b) {
  return relayPageNoticePair(c, recordOf(self)->model, a, b);
}
int32_t fwRelayValue(Context* c, void* self, intptr_t value) {
  return relayPageNoticeValue(c, recordOf(self)->model, value);
}

// ---- creation and destruction

void freeRecord(Context* c, Record* r) {
  if (!r) return;
  // The client's record goes first, while the page is still whole.
  drop(c, r->userObject);
  r->userObject = nullptr;
  if (r->model) {
    modelDetachTree(c, r->model);
    if (r->history) modelDetachHistory(c, r->model, r->history);
    stopListeningToInk(c, r->ink, r->model);
  }
  layout::releaseDecorationGeometry(c, r->decorations, r->styleManager);
  r->decorations = nullptr;
  if (r->history) {
    for (void* object : {r->tree, r->ink}) {
      void* h = object ? histories(c)->historyOf(c, object) : nullptr;
      if (h && histories(c)->parentOf(c, h) == r->history && !histories(c)->isBusy(c, r->history))
        histories(c)->setParent(c, h, nullptr);
    }
    clearError(c);
    histories(c)->setParent(c, r->history, nullptr);
  }
  freeFieldStates(c, r);
  releaseTree(c, r);
  for (void* object : {r->model, r->store, r->styleManager, r->userSheet, r->detachedSheet, r->metadata, r->ink,
                       r->inkHistory, r->history, r->provider})
    drop(c, object);
  release(c, r->id);
  release(c, r->indexName);
  release(c, r->inkName);
  release(c, r->metadataName);
  release(c, r);
}

void destroy(Context* c, void* object) {
  auto* p = static_cast<Page*>(object);
  // Letting go of a page never changes the error of the operation that let go of it.
  const int32_t code = services(c)->memory->exchangeError(c, 0);
  freeRecord(c, p->record);
  services(c)->memory->exchangeError(c, code);
  p->record = nullptr;
  destroyBase(c, object, QE_UserObjectBase);
}

int32_t constructWithParams(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QePageParameters)) || !parameters) {
    // Detached copies come with the page content issue.
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QePageParameters*>(parameters);
  if (!block->id || !block->store) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  auto* p = static_cast<Page*>(object);
  auto* r = static_cast<Record*>(allocate(c, sizeof(Record)));
  p->record = r;
  bool ok = r != nullptr;
  if (ok) {
    r->self = object;
    r->document = block->document;
    r->store = hold(c, block->store);
    r->id = duplicateText(c, block->id);
    r->creationStamp = services(c)->clock->currentTime(c);
    r->styleManager = newStyleManager(c);
    r->history = newHistory(c, block->document);
    r->model = r->history ? newModel(c, object) : nullptr;
    r->decorations = r->model ? layout::newDecorationGeometry(c, object) : nullptr;
    ok = r->id && r->history && r->model && r->decorations && modelAttachHistory(c, r->model, r->history);
  }
  if (ok && block->ink) {
    const char* name = inkName(c, r);
    ok = name && giveInkHistory(c, r, block->ink) &&
         storeMethods(r->store)->setObject(c, asStore(r->store), name, nullptr, block->ink) &&
         attachInk(c, r, block->ink) && ensureLoaded(c, object, nullptr, nullptr);
    // The ink handed in counts as the page's saved state.
  }
  if (!ok) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    destroy(c, object);
    services(c)->memory->exchangeError(c, code);
    return 0;
  }
  return 1;
}

void* pageHistory(Context*, void* object) { return recordOf(object)->history; }

// One bound user object per page, whichever wrapper it was bound through: clients keep their per-page
// state there and find it again from any handle on the page.
Record* hostRecord(Context* c, void* self) {
  return isA(c, self, QE_DocumentPage) ? static_cast<DocumentPage*>(self)->record : recordOf(self);
}
int32_t bindUserObject(Context* c, void* self, void* userObject) {
  Record* r = hostRecord(c, self);
  if (!r) {
    report(c, QE_INVALID_STATE);
    return 0;
  }
  void* previous = r->userObject;
  r->userObject = hold(c, userObject);
  drop(c, previous);
  return 1;
}
void* boundUserObject(Context* c, void* self) {
  Record* r = hostRecord(c, self);
  return r ? r->userObject : nullptr;
}
const QeUserObjectHostImpl kUserObjectHost = {bindUserObject, boundUserObject};
const QeVersionableImpl kVersionable = {pageHistory};

const void* getInterface(Context*, int32_t id) {
  switch (id) {
    case QE_IVersionable: return &kVersionable;
    case QE_IUserObjectHost: return &kUserObjectHost;
    case QE_IGestureTarget: return &kGestureTarget;
    case QE_IPage: return QE_INTERFACE_API_TABLE;
    default: return nullptr;
  }
}
int32_t getProperty(Context*, void*, int32_t, const QePropertyDescriptor**, void**) { return 0; }
uint32_t instanceSize() { return sizeof(Page); }


// ---- document pages

DocumentPage* documentPageOf(void* object) { return static_cast<DocumentPage*>(object); }

void dpOnListenerAdded(Context*, void*, void*) {}

// Calls `call` for each of the document page's own update listeners, from a snapshot taken under the page
// model's lock, each listener held for its call.
template <typename Call>
void forward(Context* c, DocumentPage* dp, Call call) {
  Record* r = dp->record;
  lockModel(c, r->model);
  const uint32_t n = dp->update.count;
  ListenerEntry small[32];
  ListenerEntry* copy = n <= 32 ? small : static_cast<ListenerEntry*>(allocate(c, n * sizeof(ListenerEntry)));
  uint32_t held = 0;
  if (copy)
    for (uint32_t k = 0; k < n; ++k)
      if (hold(c, dp->update.items[k].object)) copy[held++] = dp->update.items[k];
  unlockModel(c, r->model);
  for (uint32_t k = 0; k < held; ++k) {
    call(copy[k].object, static_cast<const QePageUpdateListenerImpl*>(copy[k].table));
    drop(c, copy[k].object);
  }
  if (copy && copy != small) release(c, copy);
}

// The page model lets a document page go: its own update listeners are told, with the wrapped page.
void dpOnListenerRemoved(Context* c, void* self, void*) {
  DocumentPage* dp = documentPageOf(self);
  forward(c, dp, [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onListenerRemoved) t->onListenerRemoved(c, l, dp->page);
  });
}
void dpOnLayerUpdate(Context* c, void* self, void*, int32_t layer, const QeExtent* extent) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onLayerUpdate) t->onLayerUpdate(c, l, self, layer, extent);
  });
}
void dpOnInputUpdate(Context* c, void* self, void*, void* tree, QeDomNode* field) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onContentFieldInputUpdate) t->onContentFieldInputUpdate(c, l, self, tree, field);
  });
}
void dpOnResultUpdate(Context* c, void* self, void*, void* tree, QeDomNode* field) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onContentFieldResultUpdate) t->onContentFieldResultUpdate(c, l, self, tree, field);
  });
}
void dpOnLayoutUpdate(Context* c, void* self, void*, const QeExtent* extent) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onLayoutUpdate) t->onLayoutUpdate(c, l, self, extent);
  });
}
void dpOnFieldRemoved(Context* c, void* self, void*, void* tree, QeDomNode* field, QeDomNode* parent) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onContentFieldRemoved) t->onContentFieldRemoved(c, l, self, tree, field, parent);
  });
}
void dpOnAreaUpdate(Context* c, void* self, void*, void* tree, QeDomNode* area, int32_t change) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onActiveAreaUpdate) t->onActiveAreaUpdate(c, l, self, tree, area, change);
  });
}
void dpOnResultChanged(Context* c, void* self, void*, void* tree, QeDomNode* field) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onContentFieldResultChanged) t->onContentFieldResultChanged(c, l, self, tree, field);
  });
}
void dpOnResultGroup(Context* c, void* self, void*, void* tree, QeDomNode* field, int32_t last, int32_t first) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onContentFieldResultGroupUpdate) t->onContentFieldResultGroupUpdate(c, l, self, tree, field, last, first);
  });
}
void dpOnUpdateBegin(Context* c, void* self, void*, void* tree, int32_t a, int32_t b, int32_t d) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onUpdateBegin) t->onUpdateBegin(c, l, self, tree, a, b, d);
  });
}
void dpOnUpdateEnd(Context* c, void* self, void*, void* tree) {
  forward(c, documentPageOf(self), [&](void* l, const QePageUpdateListenerImpl* t) {
    if (t->onUpdateEnd) t->onUpdateEnd(c, l, self, tree);
  });
}
const QePageUpdateListenerImpl kDocumentPageUpdate = {
    dpOnListenerAdded, dpOnListenerRemoved, dpOnLayerUpdate,   dpOnInputUpdate, dpOnResultUpdate, dpOnLayoutUpdate,
    dpOnFieldRemoved,  dpOnAreaUpdate,      dpOnResultChanged, dpOnResultGroup, dpOnUpdateBegin,  dpOnUpdateEnd};

// Direct notifications reach the document page's own direct listeners.
template <typename Call>
void forwardDirect(Context* c, DocumentPage* dp, Call call) {
  Record* r = dp->record;
  lockModel(c, r->model);
  const uint32_t n = dp->direct.count;
  ListenerEntry small[32];
  ListenerEntry* copy = n <= 32 ? small : static_cast<ListenerEntry*>(allocate(c, n * sizeof(ListenerEntry)));
  uint32_t held = 0;
  if (copy)
    for (uint32_t k = 0; k < n; ++k)
      if (hold(c, dp->direct.items[k].object)) copy[held++] = dp->direct.items[k];
  unlockModel(c, r->model);
  for (uint32_t k = 0; k < held; ++k) {
    call(copy[k].object, static_cast<const QePageDirectUpdateListenerImpl*>(copy[k].table));
    drop(c, copy[k].object);
  }
  if (copy && copy != small) release(c, copy);
}
void dpOnGroupChanged(Context* c, void* self, void*, const char* id, int32_t status, const char* extra) {
  forwardDirect(c, documentPageOf(self), [&](void* l, const QePageDirectUpdateListenerImpl* t) {
    if (t->onLayoutGroupChanged) t->onLayoutGroupChanged(c, l, self, id, status, extra);
  });
}
void dpOnRelay(Context* c, void* self, void*) {
  forwardDirect(c, documentPageOf(self), [&](void* l, const QePageDirectUpdateListenerImpl* t) {
    if (t->onPageRelay) t->onPageRelay(c, l, self);
  });
}
void dpOnRelayPair(Context* c, void* self, void*, intptr_t a, intptr_t b) {
  forwardDirect(c, documentPageOf(self), [&](void* l, const QePageDirectUpdateListenerImpl* t) {
    if (t->onPageRelayPair) t->onPageRelayPair(c, l, self, a, b);
  });
}
void dpOnRelayValue(Context* c, void* self, void*, intptr_t value) {
  forwardDirect(c, documentPageOf(self), [&](void* l, const QePageDirectUpdateListenerImpl* t) {
    if (t->onPageRelayValue) t->onPageRelayValue(c, l, self, value);
  });
}
const QePageDirectUpdateListenerImpl kDocumentPageDirect = {nullptr,       nullptr,       dpOnGroupChanged,
                                                            dpOnRelay,     dpOnRelayPair, dpOnRelayValue};

int32_t dpAddListener(Context* c, void* self, void* listener, int32_t strong) {
  DocumentPage* dp = documentPageOf(self);
  return addListener(c, dp->record->model, dp->update, dp->direct, self, listener, strong);
}
int32_t dpRemoveListener(Context* c, void* self, void* listener) {
  DocumentPage* dp = documentPageOf(self);
  return removeListener(c, dp->record->model, dp->update, dp->direct, self, listener);
}
void* dpGetPage(Context*, void* self) { return documentPageOf(self)->page; }

void dpDestroy(Context* c, void* object) {
  DocumentPage* dp = documentPageOf(object);
  if (dp->record && dp->record->model) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    modelRemoveListener(c, dp->record->model, object);
    services(c)->memory->exchangeError(c, code);
  }
  if (dp->record) lockModel(c, dp->record->model);
  clearList(c, dp->update);
  clearList(c, dp->direct);
  if (dp->record) unlockModel(c, dp->record->model);
  if (dp->document) services(c)->references->releaseReference(c, static_cast<_qeReference*>(dp->document), 0);
  drop(c, dp->page);
  dp->page = nullptr;
  dp->record = nullptr;
  destroyBase(c, object, QE_UserObjectBase);
}

int32_t dpConstruct(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeDocumentPageParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const auto* block = static_cast<const QeDocumentPageParameters*>(parameters);
  if (!isA(c, block->page, QE_Page) || isA(c, block->page, QE_DocumentPage)) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (!constructBase(c, object, QE_UserObjectBase)) return 0;
  DocumentPage* dp = documentPageOf(object);
  dp->page = hold(c, block->page);
  dp->record = recordOf(block->page);
  dp->update = dp->direct = ListenerList{};
  // The document is kept alive by a reference of its own.
  dp->document = block->document ? services(c)->references->newReference(c, block->document, 0) : nullptr;
  if ((block->document && !dp->document) || !modelAddListener(c, dp->record->model, object, 0)) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    if (dp->document) services(c)->references->releaseReference(c, static_cast<_qeReference*>(dp->document), 0);
    dp->document = nullptr;
    drop(c, dp->page);
    dp->page = nullptr;
    dp->record = nullptr;
    destroyBase(c, object, QE_UserObjectBase);
    services(c)->memory->exchangeError(c, code);
    return 0;
  }
  return 1;
}

// Equal when the other is a document page over the same page, or that page.
int32_t dpEquals(Context* c, const void* self, const void* other) {
  const void* page = static_cast<const DocumentPage*>(self)->page;
  if (other == page) return 1;
  return isA(c, other, QE_DocumentPage) && static_cast<const DocumentPage*>(other)->page == page ? 1 : 0;
}
const QeEqualityImpl kDocumentPageEquality = {dpEquals};

const void* dpGetInterface(Context*, int32_t id) {
  switch (id) {
    case QE_IVersionable: return &kVersionable;
    case QE_IUserObjectHost: return &kUserObjectHost;
    case QE_IEquality: return &kDocumentPageEquality;
    case QE_IPageUpdateListener: return &kDocumentPageUpdate;
    case QE_IPageDirectUpdateListener: return &kDocumentPageDirect;
    case QE_IPage: return QE_INTERFACE_API_TABLE;
    default: return nullptr;
  }
}
uint32_t dpInstanceSize() { return sizeof(DocumentPage); }

}  // namespace

#define kEditWords { nullptr, nullptr, reinterpret_cast<const void*>(&paste), nullptr, nullptr, nullptr, nullptr, nullptr }
#define kAssociationWords \
  { nullptr, nullptr, nullptr, nullptr, reinterpret_cast<const void*>(&applyChangeSet), nullptr, nullptr }
const PageMethods kPageMethods = {
    {destroy, &kDescriptors[1]},
    pageAddListener, pageRemoveListener, setProvider, getProvider, isModified, save, saveToTemp, saveMetadataToTemp,
    discardChanges, getMetadata, setMetadata, getInk, ensureLoaded, getLayout, getContent, kEditWords, getId, getDocument,
    getPage, getCreationStamp, kAssociationWords, setStyleSheet, getStyleSheet, getStyleManager, nullptr, getDecorationGeometry, setStore,
    getFieldState, updateFieldStateFlags, removeFieldState,
    fwNoteFieldResultChange, fwIsFieldRemovalPending, fwBeginFieldBatch, fwEndFieldBatch, fwAddFieldToBatch, fwMarkFieldAspects, fwRelay,
    fwRelayPair, fwRelayValue, nullptr, containsObject, extractObjectTo, detach, isDetached,
};
const QeConstructorTable kPageConstructors = {nullptr, nullptr, constructWithParams, nullptr};

const PageMethods kDocumentPageMethods = {
    {dpDestroy, &kDescriptors[102]},
    dpAddListener, dpRemoveListener, setProvider, getProvider, isModified, save, saveToTemp, saveMetadataToTemp,
    discardChanges, getMetadata, setMetadata, getInk, ensureLoaded, getLayout, getContent, kEditWords, getId, getDocument,
    dpGetPage, getCreationStamp, kAssociationWords, setStyleSheet, getStyleSheet, getStyleManager, nullptr, getDecorationGeometry, setStore,
    getFieldState, updateFieldStateFlags, removeFieldState,
    fwNoteFieldResultChange, fwIsFieldRemovalPending, fwBeginFieldBatch, fwEndFieldBatch, fwAddFieldToBatch, fwMarkFieldAspects, fwRelay,
    fwRelayPair, fwRelayValue, nullptr, containsObject, extractObjectTo, detach, isDetached,
};
#undef kAssociationWords
#undef kEditWords
const QeConstructorTable kDocumentPageConstructors = {nullptr, nullptr, dpConstruct, nullptr};

}  // namespace doc::page

namespace doc {
const QeClassRecord kPageClass = {page::instanceSize, &page::kPageMethods, &page::kPageConstructors,
                                  page::getInterface, page::getProperty, nullptr};
const QeClassRecord kDocumentPageClass = {page::dpInstanceSize, &page::kDocumentPageMethods,
                                          &page::kDocumentPageConstructors, page::dpGetInterface, page::getProperty,
                                          nullptr};
}  // namespace doc

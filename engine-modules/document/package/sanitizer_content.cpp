// Content checks of the sanitizer: tag ids shared between content fields, overlapping typeset tags, and
// one field's input tag, glyph labels and tag attributes. As the kit expects, the checks repair as they
// go: fields sharing tags are reset and soft-hyphen glyphs are erased.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "interfaces/entry.h"
#include "layout/layout.h"
#include "module/ink_calls.h"
#include "module/tables.h"
#include "package/sanitizer.h"
#include "page/page.h"
#include "qe/ink.h"
#include "selection/page_selection.h"

namespace doc::sanitizer {
namespace {

using layout::dom;

constexpr const char* kFieldNames[] = {"textField",     "shapeField", "mathField",
                                       "analyzerField", "musicField", "drawingField"};

bool named(Context* c, const QeDomNode* node, const char* name) {
  return node && dom(c)->nodeType(c, node) == QE_DOM_ELEMENT_NODE && !std::strcmp(dom(c)->nodeName(c, node), name);
}
bool isField(Context* c, const QeDomNode* node) {
  for (const char* name : kFieldNames)
    if (named(c, node, name)) return true;
  return false;
}
// The nearest field element from `node` up, not above `top`; null when the node is in no field.
QeDomNode* enclosingField(Context* c, QeDomNode* node, const QeDomNode* top) {
  for (QeDomNode* n = node; n && n != top; n = dom(c)->parent(c, n))
    if (isField(c, n)) return n;
  return isField(c, top) ? const_cast<QeDomNode*>(top) : nullptr;
}

// A "tag" attribute as a tag id: texts must read whole, reals are rounded; -1 for none.
int64_t tagOf(Context* c, const QeDomNode* element) { return selection::tagOf(c, nullptr, element); }

// The elements below `node` (not itself) that carry a "tag" attribute, in document order.
bool taggedBelow(Context* c, QeDomNode* node, std::vector<QeDomNode*>& out) {
  QeDomVisitor visit = [](Context*, QeDomNode* element, void* user) -> int32_t {
    static_cast<std::vector<QeDomNode*>*>(user)->push_back(element);
    return 1;
  };
  return dom(c)->forEachMatch(c, dom(c)->ownerTree(c, node), node, visit, &out, ".//*[@tag]") >= 0;
}

void* pageOfNode(Context* c, const QeDomNode* node) {
  void* tree = node ? dom(c)->ownerTree(c, node) : nullptr;
  void* page = tree ? dom(c)->getOwner(c, tree) : nullptr;
  if (!isA(c, page, QE_Page)) {
    report(c, QE_INVALID_STATE);
    return nullptr;
  }
  return page;
}

bool hasTag(Context* c, void* ink, int64_t tag) { return inkTagSegment(c, ink, tag) != nullptr; }
// Deletes the tag when the ink has it; a tag the ink does not have is no failure.
bool deleteTagIfAny(Context* c, void* ink, int64_t tag) {
  return tag < 0 || !hasTag(c, ink, tag) || inkDeleteTag(c, ink, tag) != 0;
}

bool removeChildren(Context* c, QeDomNode* node) {
  while (QeDomNode* child = dom(c)->firstChild(c, node)) {
    if (!dom(c)->detach(c, child)) return false;
    dom(c)->freeNode(c, child);
  }
  return true;
}
// Removes every attribute of the element except `kept` (may be null).
bool removeAttributes(Context* c, QeDomNode* element, const char* kept) {
  for (int32_t k = dom(c)->attributeCount(c, element) - 1; k >= 0; --k) {
    QeDomNode* attribute = dom(c)->attributeAt(c, element, k);
    if (!attribute) return false;
    const std::string name = dom(c)->nodeName(c, attribute);
    if (kept && name == kept) continue;
    if (!dom(c)->removeAttribute(c, element, name.c_str())) return false;
  }
  return true;
}

// Field reset: results and text structure emptied and their tags deleted, an input tag the ink lacks
// dropped, "conf" and "guides" kept. After a failed tag walk the later walks are skipped (their tags
// stay) while the clearing goes on; the reset then fails.
bool resetField(Context* c, void* ink, QeDomNode* field) {
  bool walked = true, cleared = true;
  auto deleteBelow = [&](QeDomNode* node) {
    std::vector<QeDomNode*> tagged;
    if (!walked || !(walked = taggedBelow(c, node, tagged))) return;
    for (QeDomNode* element : tagged)
      if (!(walked = deleteTagIfAny(c, ink, tagOf(c, element)))) return;
  };
  for (QeDomNode* child = dom(c)->firstChild(c, field); child; child = dom(c)->nextSibling(c, child)) {
    if (dom(c)->nodeType(c, child) != QE_DOM_ELEMENT_NODE || named(c, child, "conf") || named(c, child, "guides"))
      continue;
    if (named(c, child, "input")) {
      const int64_t tag = tagOf(c, child);
      if (tag >= 0 && !hasTag(c, ink, tag)) cleared = dom(c)->removeAttribute(c, child, "tag") && cleared;
      continue;
    }
    const bool structure = named(c, child, "textStructure");
    deleteBelow(child);
    if (structure && walked) walked = deleteTagIfAny(c, ink, tagOf(c, child));
    cleared = removeChildren(c, child) && removeAttributes(c, child, structure ? "migrate" : nullptr) && cleared;
  }
  return walked && cleared;
}

// Page, field batch and history modification around a content edit; ends what it began.
class PageEdit {
 public:
  PageEdit(Context* c, void* page) : c_(c), page_(page) {}
  bool open() {
    batch_ = page::methodsOf(page_)->beginFieldBatch(c_, page_, nullptr, 0, 1) != 0;
    return batch_ && layout::begin(c_, page_, m_);
  }
  // Ends the batch, then commits when `ok` and the batch ended, else rolls back; answers whether the edit
  // stands. The batch ends inside the modification, so what it does is undone with the rest.
  bool close(bool ok) {
    if (batch_) {
      batch_ = false;
      // Ending the batch tells listeners, which clear errors: the error of a failure stays.
      const int32_t code = services(c_)->memory->exchangeError(c_, 0);
      const bool ended = page::methodsOf(page_)->endFieldBatch(c_, page_, 0) != 0;
      const int32_t late = services(c_)->memory->exchangeError(c_, code);
      if (!ended && !code) services(c_)->memory->exchangeError(c_, late ? late : QE_INVALID_STATE);
      ok = ended && ok;
    }
    if (ok && m_.open) {
      // A commit that fails leaves the transaction open: it is rolled back below like any failure.
      ok = services(c_)->history->commitTransaction(c_, m_.history, 0, 0) != 0;
      if (ok) m_.open = false;
    }
    layout::cancel(m_);
    return ok;
  }
  ~PageEdit() { close(false); }
  PageEdit(const PageEdit&) = delete;
  PageEdit& operator=(const PageEdit&) = delete;

 private:
  Context* c_;
  void* page_;
  layout::Modification m_{};
  bool batch_ = false;
};

// The ink module's entries that take references: a reference to the object for one call.
class Borrowed {
 public:
  Borrowed(Context* c, void* object) : c_(c), r_(object ? services(c)->references->newReference(c, object, 0) : nullptr) {}
  ~Borrowed() {
    if (!r_) return;
    const int32_t code = services(c_)->memory->exchangeError(c_, 0);
    services(c_)->references->releaseReference(c_, r_, 0);
    services(c_)->memory->exchangeError(c_, code);
  }
  _qeReference* get() const { return r_; }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;

 private:
  Context* c_;
  _qeReference* r_;
};

void* newInkSelection(Context* c, void* ink) {
  const QeInkSelectionModuleParameters block{ink, nullptr};
  return hold(c, services(c)->types->createObjectWithParams(c, QE_InkSelection, &block, static_cast<int32_t>(sizeof block)));
}
const QeInkSelectionMethods* selectionMethods(void* selection) {
  return static_cast<const QeInkSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}

// Typeset tags of the ink that overlap an earlier one (in the lookup's order) are deleted.
bool removeOverlappingTypesetTags(Context* c, void* ink) {
  const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
  const auto* tags =
      static_cast<const QeZOreTagIteratorPrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOreTagIteratorPriv));
  if (!inks || !tags) return report(c, QE_INVALID_STATE), false;
  void* kept = newInkSelection(c, ink);
  if (!kept) return false;
  Borrowed inkRef(c, ink);
  QeInkTagQuery query{};
  query.tagId = -1;
  query.name = {"TYPESET_STRING", 14};
  _qeReference* found = inkRef.get() ? inks->tagLookup(c->engine, inkRef.get(), &query) : nullptr;
  bool ok = found != nullptr;
  std::vector<int64_t> ids;
  while (ok) {
    const int32_t end = tags->isAtEnd(c->engine, found);
    if (end != 0) {
      ok = end == 1;
      break;
    }
    ids.push_back(tags->getId(c->engine, found));
    ok = tags->next(c->engine, found) != 0;
  }
  if (found) services(c)->references->releaseReference(c, found, 0);
  for (int64_t id : ids) {
    if (!ok) break;
    void* segment = inkTagSegment(c, ink, id);
    if (!segment) continue;
    if (selection::segmentsTouch(c, kept, segment))
      ok = inkDeleteTag(c, ink, id) != 0;
    else
      ok = selectionMethods(kept)->selectIntervals(c, kept, segment, QE_SELECT_UNION) != 0;
  }
  drop(c, kept);
  return ok;
}

}  // namespace

void* verifyContent(Context* c, QeDomNode* content, int32_t* result, std::string& log) {
  *result = kError;
  void* page = pageOfNode(c, content);
  void* ink = page ? page::methodsOf(page)->getInk(c, page) : nullptr;
  if (!ink) {
    if (page && !errorCode(c)) report(c, QE_INVALID_STATE);
    return nullptr;
  }
  PageEdit edit(c, page);
  if (!edit.open()) return nullptr;
  std::vector<QeDomNode*> tagged;
  if (!taggedBelow(c, content, tagged)) return nullptr;
  std::map<int64_t, QeDomNode*> owners;
  std::vector<QeDomNode*> conflicting;
  auto addConflict = [&](QeDomNode* field) {
    for (QeDomNode* f : conflicting)
      if (f == field) return;
    conflicting.push_back(field);
  };
  for (QeDomNode* element : tagged) {
    const int64_t tag = tagOf(c, element);
    QeDomNode* field = tag >= 0 ? enclosingField(c, element, content) : nullptr;
    if (!field) continue;
    const auto [at, inserted] = owners.emplace(tag, field);
    if (inserted || (at->second == field && named(c, field, "shapeField"))) continue;
    addConflict(at->second);
    addConflict(field);
  }
  clearError(c);  // unusable tag values were passed over
  if (!conflicting.empty()) {
    log += "corruption type 8: found content fields sharing same tag ID\n";
    for (QeDomNode* field : conflicting)
      if (!resetField(c, ink, field)) return nullptr;
  }
  if (!removeOverlappingTypesetTags(c, ink)) return nullptr;
  // The iterator is made before the commit, so that a failure leaves the page as it was.
  const QeContentFieldList list{conflicting.data(), static_cast<uint32_t>(conflicting.size()),
                                static_cast<uint32_t>(conflicting.size())};
  const QeContentFieldListParameters block{dom(c)->ownerTree(c, content), &list};
  void* iterator = services(c)->types->createObjectWithParams(c, QE_ContentFieldIterator, &block,
                                                              static_cast<int32_t>(sizeof block));
  if (!iterator) {
    if (!errorCode(c)) report(c, QE_OUT_OF_MEMORY);
    return nullptr;
  }
  if (!edit.close(true)) {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    services(c)->types->discardObject(c, iterator);
    services(c)->memory->exchangeError(c, code);
    return nullptr;
  }
  *result = conflicting.empty() ? kValid : kContentHasResetFields;
  return iterator;
}

int32_t resetContentField(Context* c, QeDomNode* field) {
  void* page = pageOfNode(c, field);
  void* ink = nullptr;
  if (!page || !page::methodsOf(page)->ensureLoaded(c, page, &ink, nullptr)) return 0;
  if (!ink && !(ink = page::methodsOf(page)->getInk(c, page))) return report(c, QE_INVALID_STATE), 0;
  PageEdit edit(c, page);
  if (!edit.open()) return 0;
  const bool reset = resetField(c, ink, field);
  return edit.close(reset) ? 1 : 0;
}

int32_t sanitizeContentField(Context* c, void* fieldObject, std::string& log) {
  QeDomNode* field = dom(c)->nodeOfObject(c, fieldObject);
  const auto* table = field ? static_cast<const QeContentFieldImpl*>(implementation(c, fieldObject, QE_IContentFieldPriv))
                            : nullptr;
  if (!field || !table || table == QE_INTERFACE_API_TABLE || !table->getType) {
    if (field) report(c, QE_INVALID_OBJECT);
    return kError;
  }
  int32_t type = -1;
  if (!table->getType(c, fieldObject, &type)) return kError;
  void* page = pageOfNode(c, field);
  void* ink = page ? page::methodsOf(page)->getInk(c, page) : nullptr;
  if (!ink) {
    if (page) report(c, QE_INVALID_STATE);
    return kError;
  }
  void* erased = newInkSelection(c, ink);
  if (!erased) return kError;
  struct Held {
    Context* c;
    void* object;
    ~Held() { drop(c, object); }
  } holdSelection{c, erased};

  // The input tag: known to the ink, and no soft hyphens among its glyphs.
  QeDomNode* input = dom(c)->firstChildElement(c, field, "input");
  const int64_t inputTag = input ? dom(c)->getInt64Attribute(c, input, "tag", -1) : -1;
  void* inputInk = nullptr;
  if (input && inputTag >= 0) {
    if (!(inputInk = inkTagSegment(c, ink, inputTag))) {
      log += "corruption type 10.1: found invalid input tag\n";
      return kInvalidResult;
    }
    const InkSegment* segments = nullptr;
    uint32_t count = 0;
    static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(inputInk)->methods)
        ->getSegments(c, inputInk, &segments, &count);
    InkHeldItems items{};
    if (count && !inkItemsForIntervals(c, ink, segments, count, &items)) return kError;
    bool softHyphens = false, ok = true;
    for (uint32_t k = 0; ok && k < items.count; ++k) {
      void* item = items.items[k];
      if (services(c)->objects->getType(c, item) != QE_Glyph) continue;
      const auto* glyph = static_cast<const QeGlyphMethods*>(services(c)->objects->queryInterface(c, item, QE_IGlyph));
      const QeGlyphAlternate* best = glyph ? glyph->getBestAlternate(c, item) : nullptr;
      if (!best) {
        if (!errorCode(c)) report(c, QE_INVALID_STATE);
        ok = false;
        break;
      }
      if (best->labelByteCount != 2 || std::memcmp(best->label, "\xC2\xAD", 2) != 0) continue;
      if (!softHyphens) log += "corruption type 11: found invalid glyph label\n";
      softHyphens = true;
      ok = selectionMethods(erased)->selectStroke(c, erased, item, QE_SELECT_UNION) != 0;
    }
    inkDropItems(c, items);
    if (!ok) return kError;
    if (softHyphens) {
      const auto* inks = static_cast<const QeZOrePrivApi*>(services(c)->types->getFunctionTable(c, QE_ZOrePriv));
      Borrowed inkRef(c, ink), selectionRef(c, erased);
      if (!inks || !inkRef.get() || !selectionRef.get() || !inks->erase(c->engine, inkRef.get(), selectionRef.get()))
        return kError;
      return kInvalidResult;
    }
  }

  // Tag attributes: known to the ink and meeting the input tag's ink.
  std::vector<QeDomNode*> tagged;
  if (!taggedBelow(c, field, tagged)) return kError;
  bool refused = false;
  uint32_t inputCount = 0;
  if (inputInk) {
    const InkSegment* unused = nullptr;
    static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(inputInk)->methods)
        ->getSegments(c, inputInk, &unused, &inputCount);
  }
  for (QeDomNode* element : tagged) {
    const int64_t tag = tagOf(c, element);
    if (tag < 0) continue;
    if (!inputInk || inputCount == 0) {
      refused = true;
      break;
    }
    if (tag == inputTag) continue;
    void* tagInk = inkTagSegment(c, ink, tag);
    uint32_t count = 0;
    const InkSegment* unused = nullptr;
    if (tagInk)
      static_cast<const QeInkIntervalsMethods*>(static_cast<const QeObjectHeader*>(tagInk)->methods)
          ->getSegments(c, tagInk, &unused, &count);
    if (!tagInk || (count && !selection::segmentsTouch(c, tagInk, inputInk))) {
      refused = true;
      break;
    }
  }
  clearError(c);  // unusable tag values were passed over
  if (refused) {
    log += "corruption type 10.3: found invalid tag attribute in field type " + std::to_string(type) + "\n";
    return kInvalidResult;
  }
  if (type < 0 || type > QE_CONTENT_FIELD_DRAWING) {
    log += "corruption type 9: found invalid content fields\n";
    return kUnknownField;
  }
  // The recognition checks of text and shape results are the platform's; ours find nothing, and the text
  // structure's own checks come with the text structure.
  return kValid;
}

}  // namespace doc::sanitizer

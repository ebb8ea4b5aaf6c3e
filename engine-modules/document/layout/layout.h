// The layout of a page: the subtree below its "layout" element. Shared by the layout's operations, its
// iterators and its items.
#pragma once

#include "module/context.h"
#include "qe/dom.h"

namespace doc::layout {

inline const QeDomServices* dom(Context* c) { return services(c)->dom; }

// The page's tree (and ink, when asked), borrowed; 0 when the page cannot give them (it has reported).
bool pageTree(Context* c, void* page, void** tree, void** ink = nullptr);

// An attribute as text: texts as stored, numbers written into `buffer` (QE_NUMBER_TEXT_SIZE bytes); null
// when there is no such attribute or its value is of no known kind.
const char* attributeText(Context* c, const QeDomNode* element, const char* name, char* buffer);
// A text attribute as stored; null when absent or held as another kind of value.
const char* storedText(Context* c, const QeDomNode* element, const char* name);

// One modification of the page: begun, then committed or rolled back as a whole.
struct Modification {
  Context* c;
  void* history;
  bool open;
};
bool begin(Context* c, void* page, Modification& m);
int32_t commit(Modification& m);
void cancel(Modification& m);  // keeps the error that made the caller cancel

// Pens and fonts (entries 35-40 of the layout's operations).
int32_t getPenCount(Context* c, void* page, QeDomNode* layout);
void* getPen(Context* c, void* layoutElement, const char* id);
int32_t addPen(Context* c, void* page, QeDomNode* layout, const char* id, const QePenData* data);
int32_t getFontCount(Context* c, void* page, QeDomNode* layout);
void* getFont(Context* c, void* layoutElement, const char* id);
int32_t addFont(Context* c, void* page, QeDomNode* layout, const char* id, const QeFontData* data);

// The query iterators of the layout (pens, fonts, layers) over the core's lasting query iterator: its
// iterator table, its end (leaving no error), its current node when it has the given name, and a query
// "path[@id=<quoted id>]" (freed by the caller; null when it cannot be made).
const QeIteratorImpl* queryIteratorBase(Context* c);
bool queryIteratorAtEnd(Context* c, void* iterator);
QeDomNode* queryIteratorNamed(Context* c, void* iterator, const char* name);
char* queryWithId(Context* c, const char* path, const char* id);

// A colour attribute: a number as stored, or a text "#RRGGBB(AA)" read whole; `fallback` otherwise.
uint32_t colorAttribute(Context* c, const QeDomNode* element, const char* name, uint32_t fallback);

// Adding strokes and objects (words 8, 10, 12, 14 and 32 of the layout's operations).
void* addStroke(Context* c, void* page, QeDomNode* layout, const char* layer, void* stroke, const char* pen,
                const char* style);
void* addStrokeToGroup(Context* c, void* page, QeDomNode* layout, QeDomNode* group, void* stroke, const char* pen,
                       const char* style);
void* addObject(Context* c, void* page, QeDomNode* layout, const char* layer, const char* url, const float* rectangle,
                const char* mimeType);
void* addObjectToGroup(Context* c, void* page, QeDomNode* layout, QeDomNode* group, const char* url,
                       const float* rectangle, const char* mimeType);
int32_t collectObjectUrls(Context* c, void* tree, QeTextList* list);
// Styles of a page selection's guides and strokes, font space widths and attribute replacement.
int32_t applyStyle(Context* c, void* page, void* selection, const char* style, const char* overrideStyle);
int32_t resolveStyle(Context* c, void* page, int32_t typeId, const char* style, const char* overrideStyle,
                     QeInkStyle* out);
int32_t removeStyle(Context* c, void* page, void* selection, const char* style);
int32_t listStyles(Context* c, void* page, void* selection, int32_t typeId, const char* properties,
                   QeLayoutStyleSink sink, void* user);
int32_t setFontSpaceWidth(Context* c, void* page, const char* font, float size, float width);
int32_t hasFontSpaceWidth(Context* c, void* page, const char* font, float size);
float getFontSpaceWidth(Context* c, void* page, const char* font, float size);
int32_t replaceInAttributes(Context* c, void* page, QeDomNode* layout, const char* attribute, const char* value,
                            const char* replacement);
// A new page selection of the page, held for the caller.
void* newPageSelection(Context* c, void* page);
// The content guide of that id (a child of "content/guides" beside the layout), or null; nothing reported.
QeDomNode* contentGuide(Context* c, QeDomNode* layout, const char* id);
// A content guide element as guide data, positions moved by the page's layout box (raw positioning codes into
// `positioning` when given); and the bounds of its lines, ordered even for a negative spacing.
void readContentGuide(Context* c, const QeDomNode* set, QeGuideData* out, QeGuidePositioning* positioning);
QeExtent guideExtent(const QeGuideData& g);
// Guides and layout items added to a layer or group (words 9, 11, 13 and 15 of the layout's operations).
void* addGuide(Context* c, void* page, QeDomNode* layout, const char* layer, const char* guide, const char* style,
               const char* overrideStyle);
void* addGuideToGroup(Context* c, void* page, QeDomNode* layout, QeDomNode* group, const char* guide,
                      const char* style, const char* overrideStyle);
void* addLayoutItem(Context* c, void* page, QeDomNode* layout, const char* layer, void* item);
void* addLayoutItemToGroup(Context* c, void* page, QeDomNode* layout, QeDomNode* group, void* item);
// Whether the ink holds the item (it can name it); leaves no error behind.
bool inkHoldsItem(Context* c, void* ink, void* item);

// Client handles of module objects, for the ink's client tables; released together, keeping the error.
struct ClientHandles {
  Context* c;
  _qeReference* refs[4] = {};
  int n = 0;
  explicit ClientHandles(Context* context) : c(context) {}
  ClientHandles(const ClientHandles&) = delete;
  ClientHandles& operator=(const ClientHandles&) = delete;
  _qeReference* operator()(void* object) {
    _qeReference* r = object ? services(c)->references->newReference(c, object, 0) : nullptr;
    if (r) refs[n++] = r;
    return r;
  }
  // Takes a handle the caller was given, to release it with the others.
  void keep(_qeReference* r) {
    if (r) refs[n++] = r;
  }
  ~ClientHandles() {
    const int32_t code = services(c)->memory->exchangeError(c, 0);
    while (n) services(c)->references->releaseReference(c, refs[--n], 0);
    services(c)->memory->exchangeError(c, code);
  }
};

}  // namespace doc::layout

namespace doc::layout {

// The words every item kind's method table starts with (after destroy and the descriptor).
struct ItemMethods {
  QeMethodTableHeader header;
  void* (*getParentGroupNode)(Context*, void* item);  // 2: a new node object, or null
  QeDomNode* (*getElementNode)(Context*, void* item);
  void* (*getOwnerTree)(Context*, void* item);
  int32_t (*appendId)(Context*, void* item, QeTextBuffer* buffer);  // 5
};
inline const ItemMethods* itemMethods(const void* item) {
  return static_cast<const ItemMethods*>(static_cast<const QeObjectHeader*>(item)->methods);
}

// The context of a function-interface entry and its target, which must be of `type` (else INVALID_OPERATION);
// null when either cannot be had (reported).
Context* enterItem(_qeReference* engine, _qeReference* reference, void** object, int32_t type);
// Hands `length` bytes of an internal text to a caller's record in the caller's charset (null text: empty).
int32_t exportItemText(Context* c, _qeReference* charset, const char* text, int32_t length, _qeString* out);
// Appends n bytes to a growable text; false (buffer unchanged) when it cannot grow.
bool appendText(Context* c, QeTextBuffer* buffer, const char* text, uint32_t n);
// A new node object over the parent of `element`, or null (no parent: nothing reported).
void* parentNodeObject(Context* c, void* tree, QeDomNode* element);
// The empty extent that every provider widens.
inline QeExtent emptyExtent() {
  constexpr float kMax = 3.4028235e38f;
  return {kMax, kMax, -kMax, -kMax};
}
inline void widen(QeExtent* extent, const QeExtent& box) {
  if (box.xmin < extent->xmin) extent->xmin = box.xmin;
  if (box.ymin < extent->ymin) extent->ymin = box.ymin;
  if (box.xmax > extent->xmax) extent->xmax = box.xmax;
  if (box.ymax > extent->ymax) extent->ymax = box.ymax;
}
// "x", "y", "width", "height" as floats; false (all four 0) when one is missing, unreadable or NaN.
bool readBox(Context* c, const QeDomNode* element, float* x, float* y, float* width, float* height);

}  // namespace doc::layout

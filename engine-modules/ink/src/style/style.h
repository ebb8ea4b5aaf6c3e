// Style sheets of the ink module: properties, selectors, the sheet lexer and parser, the style manager and its
// iterators. Shared between the files of this folder.
#pragma once

#include "ink_store.h"
#include "intervals.h"
#include "qe/fs.h"
#include "qe/io.h"
#include "qe/text.h"

namespace ink::style {

constexpr int kPropertyCount = QE_STYLE_PROPERTY_COUNT;
enum Property : int {
  kFontFamily = 0,
  kFontWeight = 3,
  kColor = 6,
  kPenWidth = 7,
  kBrush = 9,
  kDecorationStyle = 12,
  kDecorationColor = 13,
  kDecorationWidth = 15,
  kBeginArrowSize = 18,
  kEndArrowSize = 20,
};

constexpr int32_t kTypeStroke = QE_InkItem, kTypeInk = QE_Ink, kTypeGlyph = QE_Glyph, kTypeArc = QE_ArcPrimitive,
                  kTypeLine = QE_LinePrimitive, kTypePoint = QE_PointPrimitive, kTypeGuide = 3269;
constexpr int32_t kPriorityCustom = QE_STYLE_SHEET_CUSTOM;
constexpr int32_t kCategoryStyle = QE_TAG_STYLE;

inline bool isItemKind(int32_t type) {
  return type == kTypeStroke || (type >= kTypeGlyph && type <= kTypePoint);
}

struct PropertyRow {
  const char* name;
  uint32_t length;
  uint32_t kind;
};
extern const PropertyRow kProperties[kPropertyCount];
extern const char* const kDefaultTexts[kPropertyCount];
extern const QeInkStyle kDefaultStyle;

// Field i of a resolved style, as raw 32-bit storage (texts are pointers: a field of its own width).
void setField(QeInkStyle* style, int index, const QeStyleDeclaration& slot);
const char* textField(const QeInkStyle* style, int index);
void setTextField(QeInkStyle* style, int index, const char* text);
float numberField(const QeInkStyle* style, int index);
// A field's printed value (texts as they are, numbers as the engine prints them, colours "#RRGGBBAA").
void formatField(Context* context, const QeInkStyle* style, int index, char* buffer, uint32_t size, const char** text);

int32_t findProperty(const char* name, uint32_t length);
void freshSlot(QeStyleDeclaration* slot);
void freshBlock(QeStyleDeclaration* block);
void freeBlock(Context* context, QeStyleDeclaration* block);
// Stores a value text into a slot (an empty value leaves it); false when the copy fails.
bool storeDeclaration(Context* context, QeStyleDeclaration* slot, int property, const char* value, uint32_t length);
// A copy of every set slot of `from` into `to`; stops at the first failed copy.
bool copyDeclarations(Context* context, QeStyleDeclaration* to, const QeStyleDeclaration* from);
bool anyDeclared(const QeStyleDeclaration* block);

// The indexes of a property list ("font-size , color"); INVALID_ARGUMENT "Unknown style property".
struct IndexList {
  int32_t* items;
  uint32_t count;
  uint32_t capacity;
};
bool readPropertyList(Context* context, const char* text, IndexList* out);

bool appendText(Context* context, QeStyleTextBuffer* buffer, const char* text, uint32_t length);
bool prependWord(Context* context, QeStyleTextBuffer* buffer, const char* word);

// ---- selectors (QE_StyleSelectorMatcher 3172)

enum SelectorKind : uint32_t { kTypeSelector = 0, kClassSelector = 1, kTagSelector = 2, kTypeClassSelector = 3 };
struct Selector {
  QeObjectHeader header;
  uint32_t kind;
  int32_t priority;
  uint32_t keyA;  // type id; class atom (kind 1); low tag word
  uint32_t keyB;  // class atom (kind 3); high tag word
  const char* classAtom;  // the atom behind keyA/keyB (pointers do not fit a 32-bit key on every ABI)
  QeStyleDeclaration declarations[kPropertyCount];
};
inline int32_t rankOf(const Selector* s) { return s->priority * 4 + static_cast<int32_t>(s->kind); }
inline int64_t tagOf(const Selector* s) {
  return static_cast<int64_t>(uint64_t{s->keyB} << 32 | s->keyA);
}
inline int32_t typeOfSelector(const Selector* s) { return static_cast<int32_t>(s->keyA); }
// The element name of a type id, or null (printed as its number).
const char* elementName(int32_t type);
int32_t elementType(const char* name, uint32_t length);
// The selector's printed form ("glyph.x", "3269", "#tag42") into a print formatter.
int32_t printSelector(Context* context, const Selector* selector, void* formatter);
int32_t printSelectorBlock(Context* context, const Selector* selector, void* formatter);
extern const QeClassRecord kSelectorClass;

// ---- the manager (QE_StyleManager 3113)

struct InlineNode {
  InlineNode* next;
  char* text;
  QeStyleDeclaration block[kPropertyCount];
};
struct TagNode {
  TagNode* left;
  TagNode* right;
  int8_t balance;
  int64_t tagId;
  Selector* selector;  // held
};
struct MetricNode {
  MetricNode* left;
  MetricNode* right;
  int8_t balance;
  float key;
  char* text;
  float value;
};

// AVL insertion of `fresh` (balance 0, no children) under `node`; *grown tells the caller that the subtree got
// taller. `less` orders two nodes.
template <typename Node, typename Less>
Node* avlInsert(Node* node, Node* fresh, bool* grown, Less less) {
  if (!node) {
    *grown = true;
    return fresh;
  }
  auto rotateRight = [](Node* n) {
    Node* l = n->left;
    n->left = l->right;
    l->right = n;
    return l;
  };
  auto rotateLeft = [](Node* n) {
    Node* r = n->right;
    n->right = r->left;
    r->left = n;
    return r;
  };
  if (less(fresh, node)) {
    node->left = avlInsert(node->left, fresh, grown, less);
    if (!*grown) return node;
    if (node->balance == 1) {
      node->balance = 0;
      *grown = false;
    } else if (node->balance == 0) {
      node->balance = -1;
    } else {
      *grown = false;
      Node* l = node->left;
      if (l->balance == -1) {
        node->balance = l->balance = 0;
        return rotateRight(node);
      }
      Node* lr = l->right;
      node->left = rotateLeft(l);
      Node* top = rotateRight(node);
      node->balance = lr->balance == -1 ? 1 : 0;
      l->balance = lr->balance == 1 ? -1 : 0;
      lr->balance = 0;
      return top;
    }
  } else {
    node->right = avlInsert(node->right, fresh, grown, less);
    if (!*grown) return node;
    if (node->balance == -1) {
      node->balance = 0;
      *grown = false;
    } else if (node->balance == 0) {
      node->balance = 1;
    } else {
      *grown = false;
      Node* r = node->right;
      if (r->balance == 1) {
        node->balance = r->balance = 0;
        return rotateLeft(node);
      }
      Node* rl = r->left;
      node->right = rotateRight(r);
      Node* top = rotateLeft(node);
      node->balance = rl->balance == 1 ? -1 : 0;
      r->balance = rl->balance == -1 ? 1 : 0;
      rl->balance = 0;
      return top;
    }
  }
  return node;
}

struct Manager {
  QeObjectHeader header;
  Ink* ink;             // held
  void* fileSystem;     // held, or null: the engine's default
  void* messages;       // string print formatter
  uint8_t dirty;
  uint8_t ignoreOverride;
  uint8_t listening;    // attached to the ink as its update listener
  Selector** selectors;
  uint32_t selectorCount;
  uint32_t selectorCapacity;
  Selector** removed;
  uint32_t removedCount;
  uint32_t removedCapacity;
  TagNode* inlineTags;
  QeStyleIndex index;
  void* ownAtoms;       // string pool, made on first use
  InlineNode** buckets;
  uint32_t bucketCount;
  uint32_t inlineCount;
  uint32_t inlineThreshold;
  MetricNode* metrics;
  void* styleListener;  // held
  int32_t extraCategory;
  const char* styleAtom;        // ".STYLE"
  const char* lastDecorationSource;
  uint32_t generation;          // counts the times the manager was marked dirty
  uint32_t clearGeneration;     // counts clears: iterators made before one read nothing more
};

inline const QeStyleManagerMethods* managerMethods() {
  extern const QeStyleManagerMethods kManagerMethods;
  return &kManagerMethods;
}
void markDirty(Manager* manager);
void* atomTable(Context* context, Manager* manager);
const char* intern(Context* context, Manager* manager, const char* text, int32_t length);
const char* lookUpAtom(Context* context, Manager* manager, const char* text, int32_t length);
int32_t refreshIfDirty(Context* context, Manager* manager);
void applyBlock(Context* context, Manager* manager, const QeStyleDeclaration* block, const char* source,
                QeInkStyle* out, uint32_t* settled);
void applySelector(Context* context, Manager* manager, void* selector, QeInkStyle* out, uint32_t* settled);
int32_t resolveSelectorSet(Context* context, Manager* manager, const uint32_t* set, uint32_t firstWord,
                           QeInkStyle* out, uint32_t* settled);
int32_t resolveStyleAt(Context* context, Manager* manager, int32_t itemType, uint64_t position, QeInkStyle* out);
int32_t parseDeclarations(Context* context, Manager* manager, const char* bytes, int32_t length,
                          QeStyleDeclaration* block);
Selector* newClassSelector(Context* context, Manager* manager, const char* name, int32_t priority);
int32_t insertSelectors(Context* context, Manager* manager, int32_t priority, void* const* selectors, uint32_t count);
bool entryApplies(Context* context, Manager* manager, const QeStyleIndexEntry& entry, int32_t itemType,
                  Bound position);
// The item kind of a raw stroke of the ink (3102 for plain strokes), 0 when there is none.
int32_t itemTypeAt(Context* context, Ink* ink, uint32_t rawIndex);
// The intervals an ink's tag holds now (lent), false when the tag is gone.
bool tagIntervals(Context* context, Ink* ink, int64_t tagId, const InkSegment** segments, uint32_t* count);
// A tag's data object as text (lent), or null.
const char* tagDataText(Context* context, void* data);
void* newTextData(Context* context, Manager* manager, const char* text, uint32_t length);
void* newIterator(Context* context, Manager* manager, void* intervals);

// 49.217 operations (tagging.cpp).
int32_t glyphStyleRuns(Context*, void* manager, void* intervals, QeGlyphStyleRuns* runs);
int32_t styleSourcesAt(Context*, void* manager, int32_t itemType, uint64_t position, QeStyleTextBuffer* classes,
                       QeStyleTextBuffer* declarations);
int32_t enumerateStyleRuns(Context*, void* manager, void* intervals, int32_t itemType, const char* properties,
                           QeStyleRunCallback callback, void* user);
int32_t setInlineStyle(Context*, void* manager, const char* text, const char* end, void* intervals);
int32_t addStyleClasses(Context*, void* manager, const char* classes, void* intervals);
int32_t removeStyleClass(Context*, void* manager, const char* name, const char* end, void* intervals, void* scratch);
int32_t removeStyleClasses(Context*, void* manager, const char* classes, void* intervals);
float maxPropertyValue(Context*, void* manager, int32_t property);
float maxStrokeWidth(Context*, void* manager, void* intervals, int32_t arrows);
float maxTagStrokeWidth(Context*, void* manager, int64_t tagId, int32_t arrows);
float maxItemStrokeWidth(Context*, void* manager, void* item);
float maxRectStrokeWidth(Context*, void* manager, float x1, float y1, float x2, float y2);
int32_t registerMetric(Context*, void* manager, const char* text, float key, float value);
int32_t hasMetric(Context*, void* manager, float key, const char* text);
float lookupMetric(Context*, void* manager, float key, const char* text);
void freeMetrics(Context* context, MetricNode* node);

// ---- iterators

struct StyleIterator {
  QeObjectHeader header;
  Manager* manager;      // held
  IntervalList covered;  // the requested ink
  Ink* ink;              // held
  Bound* cursors;
  uint32_t cursorCount;
  uint32_t cursorCapacity;
  uint32_t* sets;        // wordCount words per cursor
  uint32_t words;
  uint32_t index;
  uint8_t positioned;
  uint8_t computed;
  uint32_t generation;       // the manager's when made
  uint32_t clearGeneration;
  uint32_t indexCount;       // style index entries when made
  QeInkStyle cached;
  uint32_t* saved;
  uint32_t savedCount;
  uint32_t savedCapacity;
};
struct SelectorIterator {
  QeObjectHeader header;
  Manager* manager;  // held
  uint32_t index;
};
int32_t iteratorIsAtEnd(Context* context, StyleIterator* it);
int32_t iteratorNext(Context* context, StyleIterator* it);
int32_t iteratorEquals(Context* context, StyleIterator* it, StyleIterator* other);
int32_t iteratorStyle(Context* context, StyleIterator* it, QeInkStyle* out);
int32_t iteratorStyleChanged(Context* context, StyleIterator* it);
int32_t iteratorInterval(Context* context, StyleIterator* it, QeInkInterval* out);
void* iteratorStroke(Context* context, StyleIterator* it);
int32_t iteratorItemType(Context* context, StyleIterator* it);
bool iteratorRun(const StyleIterator* it, uint32_t run, Bound* start, Bound* end);
const char* iteratorDeclarationText(StyleIterator* it, int property, const QeStyleDeclaration** slot);

int32_t selectorIteratorIsAtEnd(Context* context, SelectorIterator* it);
int32_t selectorIteratorEquals(Context* context, SelectorIterator* it, SelectorIterator* other);
int32_t selectorIteratorText(Context* context, SelectorIterator* it, void* formatter);
int32_t selectorIteratorStyle(Context* context, SelectorIterator* it, QeInkStyle* out);

extern const QeClassRecord kManagerClass;
extern const QeClassRecord kStyleIteratorClass;
extern const QeClassRecord kSelectorIteratorClass;
extern const QeClassRecord kLexerClass;
extern const QeClassRecord kParserClass;

// ---- the sheet lexer (3170) and parser (3171)

enum Token : int32_t {
  kEnd = 0,
  kIdentifier = 1,
  kHash = 2,
  kClassName = 3,
  kString = 4,
  kComment = 6,
  kNumber = 8,
  kPercentage = 9,
  kDimension = 10,
  kCommentOpen = 11,
  kCommentClose = 12,
  kSemicolon = 13,
  kComma = 14,
  kColon = 15,
  kLeftBrace = 16,
  kRightBrace = 17,
  kWhitespace = 18,
  kOther = 19,
};
struct TokenRecord {
  int32_t code;
  int32_t startLine, startColumn, endLine, endColumn;
  const char* text;
  uint32_t length;
};
struct Lexer {
  QeObjectHeader header;
  const char* position;
  const char* end;
  const char* tokenStart;
  int32_t line, column;
  uint8_t afterCr;
  TokenRecord token;
};
struct LexerMethods {
  QeMethodTableHeader header;
  int32_t (*resetText)(Context*, Lexer*, const char* text);
  int32_t (*resetBase)(Context*, Lexer*);
  int32_t (*resetBuffer)(Context*, Lexer*, const char* bytes, uint32_t length);
  void (*position)(Context*, Lexer*, int32_t* line, int32_t* column);
  int32_t (*nextToken)(Context*, Lexer*);
};
struct Parser {
  QeObjectHeader header;
  Manager* manager;
  int32_t priority;
  Lexer* lexer;  // held
  void* messages;
  const char* source;
  char* value;
  uint32_t valueLength;
  uint32_t valueCapacity;
};
struct ParserMethods {
  QeMethodTableHeader header;
  int32_t (*parseSheet)(Context*, Parser*);
  int32_t (*parseDeclarationList)(Context*, Parser*, QeStyleDeclaration* block);
};

// Parses a whole sheet (length -1: up to the zero byte) into the manager with the given priority.
int32_t parseSheet(Context* context, Manager* manager, const char* bytes, int32_t length, int32_t priority,
                   const char* source);

}  // namespace ink::style

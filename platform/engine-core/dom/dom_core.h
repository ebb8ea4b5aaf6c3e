// The DOM inside the core: trees, their nodes and the edits that their history records. Other parts of
// the core (the media manager) load and store XML through parseXml and writeXmlText.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/core.h"
#include "qe/dom.h"
#include "qe/history.h"

namespace qecore::dom {
struct Tree;
struct SchemaSet;
struct TreeLog;
}

struct QeDomNodeImpl {
  uint32_t type = QE_DOM_INVALID_NODE;
  const char* name = nullptr;  // atom of the owning tree
  qecore::dom::Tree* tree = nullptr;
  QeDomNodeImpl* parent = nullptr;  // for an attribute: its element
  QeDomNodeImpl* first = nullptr;
  QeDomNodeImpl* last = nullptr;
  QeDomNodeImpl* prev = nullptr;
  QeDomNodeImpl* next = nullptr;
  std::vector<QeDomNodeImpl*> attributes;
  std::string text;   // text nodes, and text-valued attributes
  QeDomValue value{};  // attributes
  std::string rendered;  // an attribute's value as text, made on demand
  bool live = true;      // false once freed: its slot waits in the tree's free list
};

namespace qecore::dom {

using Node = QeDomNodeImpl;

struct ListenerEntry {
  void* object;
  const QeDomTreeListener* table;
  int32_t entries;
};

struct Tree {
  Engine* engine = nullptr;
  ObjectRecord* self = nullptr;
  Node* document = nullptr;
  std::unordered_set<std::string> atoms;
  // Every node the tree owns lives in one of its slabs: made and freed without a heap call per node, and
  // a pointer is checked against the slabs instead of a set of every node.
  struct Slab {
    Node* slots;
    size_t capacity;
    size_t used;
  };
  std::vector<Slab> slabs;
  std::vector<Node*> freeNodes;
  uint64_t changes = 0;             // bumped by every edit: query iterators check it
  ObjectRecord* history = nullptr;  // held
  ObjectRecord* log = nullptr;      // held: the QE_DomTreeHistory that records into `history`
  bool replaying = false;           // the log is undoing or redoing: nothing is recorded
  std::mutex listenersMutex;
  std::vector<ListenerEntry> listeners;
  // One node handle per node while it lives, so that two handles on a node are the same object. Not held:
  // a handle takes itself out when it goes.
  std::mutex handlesMutex;
  std::unordered_map<Node*, ObjectRecord*> handles;
  // The schemas of each namespace met so far, made on first use.
  std::mutex schemasMutex;
  std::unordered_map<std::string, SchemaSet*> schemaSets;
  std::vector<TreeLog*> captures;  // change records being filled; not held
  bool quiet = false;              // edits of a scratch copy: listeners are not told
  // The object the tree belongs to (a page). Not held: the owner holds the tree and clears this first.
  ObjectRecord* owner = nullptr;
};

// The tree history (QE_DomTreeHistory): a history log that knows its tree. A change record is one whose
// steps are set: it records what the tree does below an anchor, in a form that applies to another tree.
struct ChangeSteps;
struct TreeLog {
  QeHistoryLog base;
  Tree* tree;
  ChangeSteps* steps;
};

struct TreeObject {
  QeObjectHeader header;
  Tree* tree;
};

// The tree of an engine object that is a tree, a tree handle or a node handle; reported when none.
Tree* treeOf(Engine& engine, ObjectRecord* object);
Tree* treeOfObject(QeModuleContext* context, void* object);
bool owns(const Tree& tree, const Node* node);

const char* intern(Tree& tree, std::string_view name);
Node* newNode(Tree& tree, uint32_t type, std::string_view name);
Node* importNode(Tree& tree, const Node* source, bool deep);
void deleteSubtree(Tree& tree, Node* node);
// Frees one node (not its children) back to its tree's slabs.
void freeNode(Tree& tree, Node* node);
// Frees every node of the tree and its slabs.
void freeAllNodes(Tree& tree);
// Links and unlinks without recording, telling or counting: for nodes not yet in a tree's document.
void link(Node* parent, Node* node, Node* before);
void unlink(Node* node);
// The node's handle forgets the node, which is being freed.
void forgetHandle(Tree& tree, Node* node);

// Edits: recorded in the tree's history and told to its listeners. `before` null appends.
bool insert(Engine& engine, Node* parent, Node* node, Node* before);
bool detach(Engine& engine, Node* node);
bool setAttribute(Engine& engine, Node* element, std::string_view name, const QeDomValue& value,
                  std::string_view text);
bool addAttributeNode(Engine& engine, Node* element, Node* attribute);
bool removeAttribute(Engine& engine, Node* element, const char* atom);
Node* findAttribute(const Node* element, std::string_view name);
const char* valueText(Node* attribute);
bool isAncestorOrSelf(const Node* ancestor, const Node* node);

// Schemas: the class of an element and who owns it (a schema object, or an extension record).
struct ElementClass {
  const QeDomElementClass* cls = nullptr;
  ObjectRecord* schema = nullptr;
  const QeDomSchemaExtension* extension = nullptr;
};
ElementClass elementClass(Engine& engine, Node* element);
const void* elementInterface(Engine& engine, Node* element, int32_t interfaceId);
int32_t elementType(Engine& engine, Node* element);  // -1: none
bool isIdentifier(Engine& engine, Node* attribute);
void releaseSchemas(Tree& tree);

// Change records (change.cpp): the edit hooks, called with the tree's edits that are recorded.
void captureInsert(Tree& tree, Node* node);  // after the node is linked
void captureRemove(Tree& tree, Node* node);  // before it is unlinked
void captureAttribute(Tree& tree, Node* element, Node* attribute, bool removed);
void forgetSteps(TreeLog* log);           // the record goes
void* recordChange(QeModuleContext* context, void* tree, Node* anchor);
int32_t endChange(QeModuleContext* context, void* change);
int32_t canApplyChange(QeModuleContext* context, void* tree, Node* anchor, void* change, uint8_t* answer);
int32_t applyChange(QeModuleContext* context, void* tree, Node* anchor, void* change, const QeDomIdMap* map);
void stopCaptures(Tree& tree);            // the tree goes

// Listeners.
void notify(Tree& tree, const std::function<void(const ListenerEntry&)>& call);
ObjectRecord* newTreeHistoryLog(Engine& engine, Tree& tree);  // held for the tree
void forgetTree(ObjectRecord* log);

// XML.
bool parseXml(Engine& engine, Tree& tree, std::string_view xml);  // replaces the document's children
// The node's XML text in a block of the engine's heap (NUL-ended, freed by the caller), or null when memory
// runs out.
char* writeXmlText(const Node* node, size_t& length);
// The same handed to `put` in pieces of about a megabyte as they are made. False when `put` refuses (its
// error stands) or memory runs out (`outOfMemory`).
using XmlPieceFn = std::function<bool(const char* bytes, size_t size)>;
bool writeXmlPieces(const Node* node, const XmlPieceFn& put, bool& outOfMemory);
// A tree's document so, for the core's own stores; reports its failures.
bool writeTreeXml(QeModuleContext* context, void* tree, const XmlPieceFn& put);
void appendEscaped(std::string& out, std::string_view text, bool attribute);

// Queries: matches in document order, or a number for count(). The visitor answers false to stop.
struct QueryResult {
  bool isNumber = false;
  double number = 0;
  std::vector<Node*> nodes;
};
std::string quoteLiteral(std::string_view value);
bool formatQuery(Engine& engine, const char* format, va_list arguments, std::string& query);
bool evaluate(Engine& engine, Tree& tree, const Node* contextNode, const std::string& query, QueryResult& result);

extern const QeDomServices kServices;
extern const QeTypeDescriptor* const kDomDescriptors[];
extern const size_t kDomDescriptorCount;

}  // namespace qecore::dom

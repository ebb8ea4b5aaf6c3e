/* XML DOM trees of the engine core: trees (3020), node handles (3021), query iterators (3022), tree
 * handles (3055) and tree histories (3042); the client interfaces 3030-3033; tree listeners (3034); the
 * DOM services of the service directory (slot 23).
 *
 * Queries are a small XPath: absolute and relative location paths, "//", "*", name tests, "@name" as the
 * last step, the axes self::, child::, descendant::, descendant-or-self:: and attribute::, predicates
 * [@a=LITERAL], [@a], [self::a or self::b], [N], [last()], "and", "or", "!=", concat() of literals, and
 * count(path). A "%s" of a query template is filled with its argument quoted as an XPath literal; "%d",
 * "%i", "%u", "%ld", "%lld" take integers and "%%" is a percent sign. */
#ifndef QE_DOM_H
#define QE_DOM_H

#include <stdarg.h>

#include "qe/module.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QE_DomNode = 3021,
  QE_DomSchemaBase = 3040,
  QE_DomSchemaExtension = 3041,
  QE_DomQueryIterator = 3022,
  QE_IDomTreeListener = 3034,
  QE_DomTreeHistory = 3042,
  QE_DomTreeHandle = 3055,
};

typedef enum QeDomNodeType {
  QE_DOM_INVALID_NODE = 0,
  QE_DOM_ELEMENT_NODE = 1,
  QE_DOM_ATTRIBUTE_NODE = 2,
  QE_DOM_TEXT_NODE = 3,
  QE_DOM_DOCUMENT_NODE = 9,
} QeDomNodeType;

typedef enum QeQueryType {
  QE_QUERY_INT64 = 0,
  QE_QUERY_DOUBLE = 1,
  QE_QUERY_BOOLEAN = 2,
  QE_QUERY_STRING = 3,
  QE_QUERY_NODE = 4,
} QeQueryType;

/* One query result; strings and node references are valid during the callback only. */
typedef union QeQueryValue {
  int64_t int64Value;
  double doubleValue;
  int32_t booleanValue;
  const char* stringValue;
  _qeReference* nodeValue;
} QeQueryValue;
QE_STATIC_ASSERT(sizeof(QeQueryValue) == 8, "a query value is 8 bytes");

/* `last` is 1 for the last result. Setting *stop ends the query. */
typedef void (*QeQueryCallback)(_qeReference* engine, int32_t last, QeQueryType type, QeQueryValue value, void* user,
                                int32_t* stop);

/* The query iterator's part of an object (3022): a module type derived from it puts its own fields after
 * this. The words are the core's. */
typedef struct QeDomQueryIteratorPart {
  QeObjectHeader header;
  void* reserved[3];
  uint64_t reserved2;
} QeDomQueryIteratorPart;

/* Parameter blocks. */
typedef struct QeDomTreeParameters {
  uint32_t flags; /* QE_DOM_TREE_WITH_HISTORY: the tree keeps a history of its own */
  uint32_t reserved;
} QeDomTreeParameters;
#define QE_DOM_TREE_WITH_HISTORY 1u

typedef struct QeDomTreeHandleParameters {
  void* tree;
  void* owner; /* held, for nodes that belong to it */
} QeDomTreeHandleParameters;

typedef struct QeDomNodeParameters {
  void* tree; /* a tree or a tree handle */
  void* node;
} QeDomNodeParameters;

/* ---- Client interfaces ------------------------------------------------------------------------------ */

typedef struct QeIDomTree {
  _qeReference* (*getRootNode)(_qeReference* engine, _qeReference* tree);
  _qeReference* (*createElement)(_qeReference* engine, _qeReference* tree, _qeReference* charset,
                                 const _qeString* name);
  _qeReference* (*createAttribute)(_qeReference* engine, _qeReference* tree, _qeReference* charset,
                                   const _qeString* name, const _qeString* value);
  _qeReference* (*createEmptyAttribute)(_qeReference* engine, _qeReference* tree, _qeReference* charset,
                                        const _qeString* name);
  _qeReference* (*createTextNode)(_qeReference* engine, _qeReference* tree, _qeReference* charset,
                                  const _qeString* text);
  _qeReference* (*cloneNode)(_qeReference* engine, _qeReference* tree, _qeReference* node, int32_t deep);
  /* Parses the XML text into the tree's document and answers its root element. */
  _qeReference* (*parse)(_qeReference* engine, _qeReference* tree, _qeReference* charset, const _qeString* xml);
} QeIDomTree;

typedef struct QeIDomNode {
  _qeReference* (*getOwnerTree)(_qeReference* engine, _qeReference* node);
  int32_t (*getType)(_qeReference* engine, _qeReference* node);
  /* Texts: the output record offers room; the needed count is written back. */
  int32_t (*getName)(_qeReference* engine, _qeReference* node, _qeReference* charset, _qeString* name);
  int32_t (*getValue)(_qeReference* engine, _qeReference* node, _qeReference* charset, _qeString* value);
  _qeReference* (*getFirstChild)(_qeReference* engine, _qeReference* node);
  _qeReference* (*getLastChild)(_qeReference* engine, _qeReference* node);
  _qeReference* (*getParent)(_qeReference* engine, _qeReference* node);
  _qeReference* (*getNextSibling)(_qeReference* engine, _qeReference* node);
  _qeReference* (*getPreviousSibling)(_qeReference* engine, _qeReference* node);
  _qeReference* (*getAttribute)(_qeReference* engine, _qeReference* node, _qeReference* charset,
                                const _qeString* name);
  int32_t (*appendChild)(_qeReference* engine, _qeReference* node, _qeReference* child);
  int32_t (*prependChild)(_qeReference* engine, _qeReference* node, _qeReference* child);
  /* The argument goes after (before) this node. */
  int32_t (*insertAfter)(_qeReference* engine, _qeReference* node, _qeReference* other);
  int32_t (*insertBefore)(_qeReference* engine, _qeReference* node, _qeReference* other);
  int32_t (*addAttribute)(_qeReference* engine, _qeReference* node, _qeReference* attribute);
  int32_t (*remove)(_qeReference* engine, _qeReference* node);
} QeIDomNode;

typedef struct QeIDomQuery {
  const void* reserved0;
  /* Answers the number of results, -1 on failure. */
  int32_t (*evaluateQueryV)(_qeReference* engine, _qeReference* context, QeQueryType type, QeQueryCallback callback,
                            void* user, const char* format, va_list arguments);
  const void* reserved2;
  _qeReference* (*getQueryIteratorV)(_qeReference* engine, _qeReference* context, const char* format,
                                     va_list arguments);
} QeIDomQuery;

typedef struct QeIDomQueryIterator {
  int32_t (*isAtEnd)(_qeReference* engine, _qeReference* iterator);
  int32_t (*next)(_qeReference* engine, _qeReference* iterator);
  int32_t (*equals)(_qeReference* engine, _qeReference* iterator, _qeReference* other);
  _qeReference* (*get)(_qeReference* engine, _qeReference* iterator);
  int32_t (*getIndex)(_qeReference* engine, _qeReference* iterator);
} QeIDomQueryIterator;

/* ---- Module side ------------------------------------------------------------------------------------- */

typedef struct QeDomNodeImpl QeDomNode; /* a node of a tree; the core's */

/* Value types of typed attributes. */
enum {
  QE_DOM_VALUE_TEXT = 1,
  QE_DOM_VALUE_INT64 = 4,
  QE_DOM_VALUE_DOUBLE = 5,
  QE_DOM_VALUE_BOOL = 6,
  QE_DOM_VALUE_INT32 = 7,
  QE_DOM_VALUE_UINT32 = 8,
  QE_DOM_VALUE_UINT64 = 9,
  QE_DOM_VALUE_FLOAT = 10,
};

/* A typed attribute: kind 0 is a plain attribute. A text stays valid until the attribute changes. */
typedef struct QeDomValue {
  uint32_t kind;
  uint32_t valueType;
  union {
    const char* text;
    int64_t int64Value;
    double doubleValue;
    uint8_t boolValue;
    int32_t int32Value;
    uint32_t uint32Value;
    uint64_t uint64Value;
    float floatValue;
  } value;
} QeDomValue;

/* QE_IDomTreeListener (3034): a listener's own table; the tree calls the first `entryCount` entries that
 * are not null, never under a lock of its own. Iterators registered with registerIterator are told
 * through entries 0-4 only: 2 for an inserted node or an added or changed attribute, 4 for a node or an
 * attribute about to be removed. */
typedef struct QeDomTreeListener {
  void (*attachTree)(QeModuleContext* context, void* listener, void* tree);
  void (*detachTree)(QeModuleContext* context, void* listener);
  void (*beforeInsert)(QeModuleContext* context, void* listener, QeDomNode* node);
  void (*afterInsert)(QeModuleContext* context, void* listener, int32_t success, QeDomNode* node);
  void (*beforeRemove)(QeModuleContext* context, void* listener, QeDomNode* node);
  void (*afterRemove)(QeModuleContext* context, void* listener, int32_t success, QeDomNode* node);
  void (*beforeAddAttribute)(QeModuleContext* context, void* listener, QeDomNode* element, QeDomNode* attribute);
  void (*afterAddAttribute)(QeModuleContext* context, void* listener, int32_t success, QeDomNode* element,
                            QeDomNode* attribute);
  void (*beforeChangeAttribute)(QeModuleContext* context, void* listener, QeDomNode* element, QeDomNode* attribute);
  void (*afterChangeAttribute)(QeModuleContext* context, void* listener, int32_t success, QeDomNode* element,
                               QeDomNode* attribute);
  void (*beforeRemoveAttribute)(QeModuleContext* context, void* listener, QeDomNode* attribute);
  void (*afterRemoveAttribute)(QeModuleContext* context, void* listener, int32_t success, QeDomNode* attribute);
  void (*beforeChange)(QeModuleContext* context, void* listener);
  void (*afterChange)(QeModuleContext* context, void* listener);
  void (*beforeDestroy)(QeModuleContext* context, void* listener, QeDomNode* node);
  void (*afterDestroy)(QeModuleContext* context, void* listener);
} QeDomTreeListener;
#define QE_DOM_TREE_LISTENER_ENTRIES 16

/* Answers 1 to go on, 0 to stop the walk. */
typedef int32_t (*QeDomVisitor)(QeModuleContext* context, QeDomNode* node, void* user);

/* ---- Schemas ------------------------------------------------------------------------------------------
 * A schema tells the DOM about the elements of one namespace: their classes, how they nest, which attribute
 * identifies an element, and which engine type and interface tables the nodes of a class have. Schemas are
 * types whose parent is QE_DomSchemaBase (3040); extensions add classes to a namespace through an abstract
 * type whose parent is QE_DomSchemaExtension (3041) and whose class record's method table is a
 * QeDomSchemaExtension record.
 *
 * The tree picks its schemas by namespace (the "xmlns" or "xmlns:prefix" attribute in force on an
 * element): the first time an element of a namespace is asked for its class, every concrete schema type
 * whose method word 2 names that namespace is made for the tree (with a QeDomSchemaParameters block, in
 * type id order; the tree holds them) and every extension of that namespace declares its root classes.
 * An element's class is found by its local name: in the schemas in order (method word 9), then in the
 * extensions. The base finds a class among the classes declared to it and those that their child
 * particles name: a root class matches below the document node only, a class declared under a parent
 * class or named by a parent's particles matches below an element of that class, any other class
 * anywhere. Extension roots match anywhere.
 *
 * A node handle (3021) answers the interfaces of its own type first; then, for an element, the
 * extension that owns its class (getInterface) and each schema of its namespace in order (word 5, with
 * the class when the schema owns it, else null). It reports the engine type of its class (extension
 * reportedType, schema word 7) when that is positive, and is then an instance of that type too. */

/* Element class records: constant data of the module that declares them. */
typedef struct QeDomParticle {
  int32_t kind;    /* QE_DOM_PARTICLE_ELEMENT: target is a class; SEQUENCE, CHOICE: target is the first particle */
  int32_t minimum;
  int32_t maximum; /* -1: no limit */
  const void* target;
  const struct QeDomParticle* next;
} QeDomParticle;
#define QE_DOM_PARTICLE_CHOICE 0
#define QE_DOM_PARTICLE_SEQUENCE 1
#define QE_DOM_PARTICLE_ELEMENT 2

typedef struct QeDomAttributeClass {
  const char* name;
  int32_t valueType; /* QE_DOM_ATTRIBUTE_IDENTIFIER marks the identifier attribute */
  uint32_t format;
} QeDomAttributeClass;
#define QE_DOM_ATTRIBUTE_IDENTIFIER 9

typedef struct QeDomAttributeUse {
  const QeDomAttributeClass* attribute;
  const struct QeDomAttributeUse* next;
  float weight;
} QeDomAttributeUse;

typedef struct QeDomElementClass {
  const char* name;
  int32_t contentKind; /* 0 any, 1 attributes only, 2 element children, 6 text */
  const QeDomParticle* children;
  const QeDomAttributeUse* attributes;
  uint32_t flags;
} QeDomElementClass;

/* A schema object: the base's part; a schema type's own fields follow. */
typedef struct QeDomSchema {
  QeObjectHeader header;
  void* tree; /* the tree it describes; not held (the tree holds its schemas) */
  void* core; /* the base's */
} QeDomSchema;

typedef struct QeDomSchemaParameters {
  void* tree; /* a tree or a tree handle */
} QeDomSchemaParameters;

#define QE_DOM_CLASS_ROOT 1u /* declareClass: the class of an element below the document node */

/* The method table of a schema type. A subtype keeps the base's table (getMethodTable(QE_DomSchemaBase))
 * to pass on what it does not answer itself. */
typedef struct QeDomSchemaMethods {
  QeMethodTableHeader header;
  const char* namespaceUri; /* 2: a data word */
  /* 3: nonzero when the attribute node is an identifier: the base answers for attributes declared with
   * QE_DOM_ATTRIBUTE_IDENTIFIER. */
  int32_t (*isIdentifier)(QeModuleContext* context, void* schema, const QeDomNode* attribute);
  int32_t (*reserved4)(QeModuleContext* context, void* schema); /* 4: answers 0 */
  /* 5: the implementation table of an interface for elements of the class (null: an element of the namespace
   * without a class of this schema); the base answers null. */
  const void* (*elementInterface)(QeModuleContext* context, void* schema, const QeDomElementClass* elementClass,
                                  int32_t interfaceId);
  /* 6: declares a class, below elements of `parent` when given, or as a root class. */
  int32_t (*declareClass)(QeModuleContext* context, void* schema, const QeDomElementClass* elementClass,
                          const QeDomElementClass* parent, uint32_t flags);
  /* 7: the engine type that nodes of the class report, -1 for none (the base's answer). */
  int32_t (*elementType)(QeModuleContext* context, void* schema, const QeDomElementClass* elementClass);
  /* 8: declares an attribute for the elements of a class, or of every class when it is null. */
  int32_t (*declareAttribute)(QeModuleContext* context, void* schema, const QeDomAttributeClass* attribute,
                              const QeDomElementClass* elementClass);
  /* 9: the class of an element among this schema's, or null (not reported). */
  const QeDomElementClass* (*classOf)(QeModuleContext* context, void* schema, const QeDomNode* element);
} QeDomSchemaMethods;

/* What an extension's declareRoots calls for each of its root classes. */
typedef struct QeDomClassRegistrar {
  int32_t (*declare)(QeModuleContext* context, struct QeDomClassRegistrar* registrar,
                     const QeDomElementClass* elementClass);
  void* core;
} QeDomClassRegistrar;

/* The method-table word of an extension type's class record. */
typedef struct QeDomSchemaExtension {
  const char* namespaceUri;
  int32_t version; /* 1 */
  int32_t (*declareRoots)(QeModuleContext* context, QeDomClassRegistrar* registrar);
  const void* (*getInterface)(QeModuleContext* context, const QeDomElementClass* elementClass, int32_t interfaceId);
  const void* reserved4;
  int32_t (*reportedType)(QeModuleContext* context, const QeDomElementClass* elementClass); /* -1: none */
  const void* reserved6[2];
} QeDomSchemaExtension;

#if UINTPTR_MAX == 0xFFFFFFFF
QE_STATIC_ASSERT(sizeof(QeDomParticle) == 20, "a particle is 5 words on the device");
QE_STATIC_ASSERT(sizeof(QeDomAttributeClass) == 12, "an attribute record is 3 words on the device");
QE_STATIC_ASSERT(sizeof(QeDomAttributeUse) == 12, "an attribute list entry is 3 words on the device");
QE_STATIC_ASSERT(sizeof(QeDomElementClass) == 20, "an element class record is 5 words on the device");
QE_STATIC_ASSERT(sizeof(QeDomSchemaExtension) == 32, "a schema extension record is 8 words on the device");
#endif

/* ---- Change records -----------------------------------------------------------------------------------
 * A change record is a QE_DomTreeHistory object that records, from recordChange to endChange, every edit
 * that a tree makes below an anchor element (the anchor's own attributes included): inserted subtrees as
 * copies, removals, attribute values, each placed by child positions from the anchor. It applies to any
 * tree at an anchor of the same shape: canApplyChange tries it on a copy of the anchor's subtree and
 * answers whether every step finds its place (a removed node must have its recorded name);
 * applyChange makes the edits for real, so that they go into the tree's history like any other edit and
 * a rollback undoes them. Undo and redo of the source tree are not recorded. */

/* Pairs of ink ids {as recorded, in this tree's ink}: applyChange writes the second for the first in the
 * 64-bit "tag" attributes it sets. */
typedef struct QeDomIdPair {
  int64_t recorded;
  int64_t current;
} QeDomIdPair;
QE_STATIC_ASSERT(sizeof(QeDomIdPair) == 16, "an id pair is 16 bytes");

typedef struct QeDomIdMap {
  QeDomIdPair* pairs;
  uint32_t count;
  uint32_t capacity;
} QeDomIdMap;

/* Slot 23 of the service directory. Trees are engine objects of type 3020; nodes belong to their tree.
 * Names and texts are NUL-terminated UTF-8. Every entry takes the context first and reports failures. */
typedef struct QeDomServices {
  const char* (*intern)(QeModuleContext* context, void* tree, const char* name);
  QeDomNode* (*documentNode)(QeModuleContext* context, void* tree);
  QeDomNode* (*createElement)(QeModuleContext* context, void* tree, const char* name);
  QeDomNode* (*createText)(QeModuleContext* context, void* tree, const char* text);
  /* A copy of a node of any tree, owned by `tree` and detached. */
  QeDomNode* (*importNode)(QeModuleContext* context, void* tree, const QeDomNode* node, int32_t deep);
  int32_t (*appendChild)(QeModuleContext* context, QeDomNode* parent, QeDomNode* child);
  int32_t (*prependChild)(QeModuleContext* context, QeDomNode* parent, QeDomNode* child);
  int32_t (*insertBefore)(QeModuleContext* context, QeDomNode* reference, QeDomNode* node);
  int32_t (*insertAfter)(QeModuleContext* context, QeDomNode* reference, QeDomNode* node);
  int32_t (*detach)(QeModuleContext* context, QeDomNode* node);
  /* Detaches the node and gives up the subtree. */
  void (*freeNode)(QeModuleContext* context, QeDomNode* node);
  int32_t (*nodeType)(QeModuleContext* context, const QeDomNode* node);
  /* The name atom of an element or attribute: equal names give equal pointers within a tree. */
  const char* (*nodeName)(QeModuleContext* context, const QeDomNode* node);
  /* The text of a text node; the value of an attribute as text (numbers in the C locale). Valid until the
   * node changes. */
  const char* (*nodeText)(QeModuleContext* context, const QeDomNode* node);
  QeDomNode* (*parent)(QeModuleContext* context, const QeDomNode* node);
  QeDomNode* (*firstChild)(QeModuleContext* context, const QeDomNode* node);
  QeDomNode* (*nextSibling)(QeModuleContext* context, const QeDomNode* node);
  /* Child elements (name null: any name). */
  QeDomNode* (*firstChildElement)(QeModuleContext* context, const QeDomNode* parent, const char* name);
  QeDomNode* (*childElementAt)(QeModuleContext* context, const QeDomNode* parent, const char* name, int32_t index);
  int32_t (*countChildElements)(QeModuleContext* context, const QeDomNode* parent, const char* name);
  QeDomNode* (*getOrCreateChild)(QeModuleContext* context, QeDomNode* parent, const char* name, int32_t create);
  /* The first element below `from` (depth first) whose attribute has this text value. */
  QeDomNode* (*findByAttribute)(QeModuleContext* context, const QeDomNode* from, const char* name, const char* value);
  /* Attributes. */
  const QeDomValue* (*getAttribute)(QeModuleContext* context, const QeDomNode* element, const char* name);
  QeDomNode* (*getAttributeNode)(QeModuleContext* context, const QeDomNode* element, const char* name);
  int32_t (*attributeCount)(QeModuleContext* context, const QeDomNode* element);
  QeDomNode* (*attributeAt)(QeModuleContext* context, const QeDomNode* element, int32_t index);
  int32_t (*setAttribute)(QeModuleContext* context, QeDomNode* element, const char* name, const QeDomValue* value);
  int32_t (*setTextAttribute)(QeModuleContext* context, QeDomNode* element, const char* name, const char* text);
  int32_t (*setInt64Attribute)(QeModuleContext* context, QeDomNode* element, const char* name, int64_t value);
  int32_t (*setDoubleAttribute)(QeModuleContext* context, QeDomNode* element, const char* name, double value);
  int32_t (*setFloatAttribute)(QeModuleContext* context, QeDomNode* element, const char* name, float value);
  int32_t (*setBoolAttribute)(QeModuleContext* context, QeDomNode* element, const char* name, int32_t value);
  /* The value converted, or the default when the attribute is absent or does not convert. */
  int64_t (*getInt64Attribute)(QeModuleContext* context, const QeDomNode* element, const char* name, int64_t fallback);
  double (*getDoubleAttribute)(QeModuleContext* context, const QeDomNode* element, const char* name, double fallback);
  int32_t (*getBoolAttribute)(QeModuleContext* context, const QeDomNode* element, const char* name, int32_t fallback);
  /* Succeeds when the attribute is absent too. */
  int32_t (*removeAttribute)(QeModuleContext* context, QeDomNode* element, const char* name);
  /* Queries: `format` with at most the arguments it names. Answers the number of matches, -1 on
   * failure; the visitor (may be null) sees each match in document order and may stop the walk. */
  int32_t (*forEachMatch)(QeModuleContext* context, void* tree, const QeDomNode* contextNode, QeDomVisitor visitor,
                          void* user, const char* format, ...);
  int32_t (*forEachMatchV)(QeModuleContext* context, void* tree, const QeDomNode* contextNode, QeDomVisitor visitor,
                           void* user, const char* format, va_list arguments);
  /* Listeners (not held) and registered iterators. */
  int32_t (*addListener)(QeModuleContext* context, void* tree, void* listener, const QeDomTreeListener* table,
                         int32_t entryCount);
  int32_t (*removeListener)(QeModuleContext* context, void* tree, void* listener);
  int32_t (*registerIterator)(QeModuleContext* context, void* tree, void* iterator);
  void (*unregisterIterator)(QeModuleContext* context, void* tree, void* iterator);
  /* XML text in and out. parseXml replaces the document's children; writeXml answers a new text that the
   * caller frees with the memory service freeMemory, its length in *length when not null. */
  int32_t (*parseXml)(QeModuleContext* context, void* tree, const char* xml, uint32_t length);
  char* (*writeXml)(QeModuleContext* context, void* tree, const QeDomNode* node, uint32_t* length);
  /* Writes into buffer (capacity bytes, NUL included) the value quoted as an XPath literal; answers the
   * length needed without the NUL. */
  int32_t (*quoteLiteral)(QeModuleContext* context, const char* value, char* buffer, int32_t capacity);
  /* Records the tree's changes into a history manager (type 61), or none. */
  int32_t (*setHistory)(QeModuleContext* context, void* tree, void* history);
  /* The tree that owns a node. */
  void* (*ownerTree)(QeModuleContext* context, const QeDomNode* node);
  /* The node's handle (type 3021), held for the caller: while one lives, every call answers that one. */
  void* (*nodeObject)(QeModuleContext* context, void* tree, QeDomNode* node);
  /* The class of an element and, in *schema when not null, the schema object that owns it (null for a
   * class of an extension). Null without error when the element has no class. */
  const QeDomElementClass* (*elementClass)(QeModuleContext* context, const QeDomNode* element, void** schema);
  /* Nonzero when a schema of the attribute's element takes it for the element's identifier. */
  int32_t (*isIdentifier)(QeModuleContext* context, const QeDomNode* attribute);
  /* Change records: a new record (held for the caller) of what the tree does below the anchor from now on;
   * endChange stops the recording (a record that goes stops too). */
  void* (*recordChange)(QeModuleContext* context, void* tree, QeDomNode* anchor);
  int32_t (*endChange)(QeModuleContext* context, void* change);
  /* *answer is 1 when the change applies at the anchor, else 0; the result is 0 on failure only. */
  int32_t (*canApplyChange)(QeModuleContext* context, void* tree, QeDomNode* anchor, void* change, uint8_t* answer);
  /* Applies the change at the anchor (map may be null); 0 on failure, with the steps before it made. */
  int32_t (*applyChange)(QeModuleContext* context, void* tree, QeDomNode* anchor, void* change,
                         const QeDomIdMap* map);
  /* The node that a node handle (3021) stands for; null (INVALID_OBJECT) for any other object. */
  QeDomNode* (*nodeOfObject)(QeModuleContext* context, const void* nodeObject);
  /* For module types derived from the query iterator (3022): constructs its part of `object` over the
   * matches of `query` below the context node (null: the document node), taken now. Like every query
   * iterator it cannot be used once the tree changed. */
  int32_t (*constructQueryIterator)(QeModuleContext* context, void* object, void* tree, const QeDomNode* contextNode,
                                    const char* query);
  /* The current match: null at the end (no error) or once the tree changed (INVALID_STATE). Stepping and
   * destroying go through the type's method table and QE_IIterator as for any iterator. */
  QeDomNode* (*queryIteratorCurrent)(QeModuleContext* context, void* iterator);
  /* As constructQueryIterator, but the matches taken now stay usable across edits of the tree: the
   * iterator never goes stale, and a match that has left the document (removed, or parked for undo)
   * reads as the end of the walk. */
  int32_t (*constructLastingQueryIterator)(QeModuleContext* context, void* object, void* tree,
                                           const QeDomNode* contextNode, const char* query);
  /* The object that owns a tree (a page), so that code holding only a node finds its way back. The tree
   * does not hold it: the owner sets it when it takes the tree and sets null before it lets go. getOwner
   * takes a tree, a tree handle or a node handle and answers null without error when none is set. */
  int32_t (*setOwner)(QeModuleContext* context, void* tree, void* owner);
  void* (*getOwner)(QeModuleContext* context, void* tree);
} QeDomServices;

#ifdef __cplusplus
}
#endif

#endif

// Schemas of a tree: the schema base (3040), schema extensions (3041), and how an element finds its class,
// its engine type and the interface tables of its class.
#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "kernel/alloc_seam.h"
#include "dom_types.h"
#include "kernel/builtin/builtin.h"

namespace qecore::dom {

extern const QeTypeDescriptor kSchemaBaseDescriptor, kSchemaExtensionDescriptor;

namespace {

Engine& engineOf(QeModuleContext* context) { return *Engine::fromContext(context); }

std::string_view localName(const char* name) {
  std::string_view n = name ? name : "";
  const size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The classes a schema or an extension knows, by element name.
struct ClassEntry {
  const QeDomElementClass* cls;
  const QeDomElementClass* parent;  // matches below an element of this class only
  bool root;                        // matches below the document node only
};

struct AttributeEntry {
  const QeDomAttributeClass* attribute;
  const QeDomElementClass* cls;  // null: every class
};

struct ClassIndex {
  std::unordered_map<std::string, std::vector<ClassEntry>> byName;
  std::set<std::pair<const QeDomElementClass*, const QeDomElementClass*>> seen;
  std::vector<AttributeEntry> attributes;

  void add(const QeDomElementClass* cls, const QeDomElementClass* parent, bool root) {
    if (!cls || !cls->name || !seen.insert({cls, root ? cls : parent}).second) return;
    byName[cls->name].push_back({cls, parent, root});
    for (const QeDomAttributeUse* use = cls->attributes; use; use = use->next)
      if (use->attribute) attributes.push_back({use->attribute, cls});
    walk(cls->children, cls, 0);
  }

  // Classes named by a class's child particles belong below it.
  void walk(const QeDomParticle* particle, const QeDomElementClass* owner, int depth) {
    for (; particle && depth < 64; particle = particle->next) {
      if (particle->kind == QE_DOM_PARTICLE_ELEMENT)
        add(static_cast<const QeDomElementClass*>(particle->target), owner, false);
      else
        walk(static_cast<const QeDomParticle*>(particle->target), owner, depth + 1);
    }
  }

  const QeDomElementClass* match(const Node* element, int depth = 0) const {
    if (!element || element->type != QE_DOM_ELEMENT_NODE || depth > 256) return nullptr;
    auto it = byName.find(std::string(localName(element->name)));
    if (it == byName.end()) return nullptr;
    const Node* parent = element->parent;
    const bool belowDocument = parent && parent->type == QE_DOM_DOCUMENT_NODE;
    for (const ClassEntry& e : it->second)
      if (e.root && belowDocument) return e.cls;
    const QeDomElementClass* parentClass = nullptr;
    bool parentKnown = false;
    for (const ClassEntry& e : it->second) {
      if (!e.parent) continue;
      if (!parentKnown) {
        parentClass = match(parent, depth + 1);
        parentKnown = true;
      }
      if (e.parent == parentClass) return e.cls;
    }
    for (const ClassEntry& e : it->second)
      if (!e.parent && !e.root) return e.cls;
    return nullptr;
  }
};

struct Extension {
  const QeDomSchemaExtension* record;
  ClassIndex index;
};

QeDomSchema* schemaOf(void* object) { return static_cast<QeDomSchema*>(object); }
ClassIndex* indexOf(void* schema) { return static_cast<ClassIndex*>(schemaOf(schema)->core); }
const QeDomSchemaMethods* methodsOf(ObjectRecord* schema) {
  return static_cast<const QeDomSchemaMethods*>(static_cast<QeObjectHeader*>(schema->instance())->methods);
}

}  // namespace

struct SchemaSet {
  std::vector<ObjectRecord*> schemas;  // held
  std::vector<Extension> extensions;
};

namespace {

// ---- the base's methods

int32_t baseIsIdentifier(QeModuleContext*, void* schema, const QeDomNode* attribute) {
  if (!attribute || attribute->type != QE_DOM_ATTRIBUTE_NODE || !attribute->name) return 0;
  const Node* element = attribute->parent;
  const QeDomElementClass* cls = element ? indexOf(schema)->match(element) : nullptr;
  for (const AttributeEntry& a : indexOf(schema)->attributes)
    if (a.attribute->valueType == QE_DOM_ATTRIBUTE_IDENTIFIER && (!a.cls || a.cls == cls) && a.attribute->name &&
        std::strcmp(a.attribute->name, attribute->name) == 0)
      return 1;
  return 0;
}

int32_t baseReserved(QeModuleContext*, void*) { return 0; }

const void* baseElementInterface(QeModuleContext*, void*, const QeDomElementClass*, int32_t) { return nullptr; }

int32_t baseDeclareClass(QeModuleContext* context, void* schema, const QeDomElementClass* cls,
                         const QeDomElementClass* parent, uint32_t flags) {
  if (!cls || !cls->name || !*cls->name) {
    setError(&engineOf(context), QE_INVALID_ARGUMENT, "an element class needs a name");
    return 0;
  }
  indexOf(schema)->add(cls, parent, (flags & QE_DOM_CLASS_ROOT) != 0);
  return 1;
}

int32_t baseElementType(QeModuleContext*, void*, const QeDomElementClass*) { return -1; }

int32_t baseDeclareAttribute(QeModuleContext* context, void* schema, const QeDomAttributeClass* attribute,
                             const QeDomElementClass* cls) {
  if (!attribute || !attribute->name || !*attribute->name) {
    setError(&engineOf(context), QE_INVALID_ARGUMENT, "an attribute class needs a name");
    return 0;
  }
  indexOf(schema)->attributes.push_back({attribute, cls});
  return 1;
}

const QeDomElementClass* baseClassOf(QeModuleContext*, void* schema, const QeDomNode* element) {
  return indexOf(schema)->match(element);
}

void destroySchema(QeModuleContext* context, void* object) {
  delete indexOf(object);
  schemaOf(object)->core = nullptr;
  baseDestroy(context, object);
}

int32_t constructSchema(QeModuleContext* context, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeDomSchemaParameters)) || !parameters) {
    setError(&engineOf(context), QE_NO_SUCH_CONSTRUCTOR, "a schema takes a block of %zu bytes",
             sizeof(QeDomSchemaParameters));
    return 0;
  }
  void* treeObject = static_cast<const QeDomSchemaParameters*>(parameters)->tree;
  Tree* tree = treeOfObject(context, treeObject);
  if (!tree) return 0;
  auto* index = new (qecore::seamed) ClassIndex;
  if (!index) {
    setError(&engineOf(context), QE_OUT_OF_MEMORY, "cannot allocate a schema");
    return 0;
  }
  if (!baseConstruct(context, object)) {
    delete index;
    return 0;
  }
  schemaOf(object)->tree = tree->self->instance();
  schemaOf(object)->core = index;
  return 1;
}

const QeDomSchemaMethods kBaseMethods = {
    {destroySchema, &kSchemaBaseDescriptor},
    "",
    baseIsIdentifier,
    baseReserved,
    baseElementInterface,
    baseDeclareClass,
    baseElementType,
    baseDeclareAttribute,
    baseClassOf,
};
const QeConstructorTable kBaseConstructors = {nullptr, nullptr, constructSchema, nullptr};
uint32_t schemaSize() { return sizeof(QeDomSchema); }
const QeClassRecord kSchemaClass = {schemaSize, &kBaseMethods, &kBaseConstructors, nullptr, nullptr, nullptr};

int32_t declareRoot(QeModuleContext* context, QeDomClassRegistrar* registrar, const QeDomElementClass* cls) {
  if (!cls || !cls->name || !*cls->name) {
    setError(&engineOf(context), QE_INVALID_ARGUMENT, "an element class needs a name");
    return 0;
  }
  static_cast<ClassIndex*>(registrar->core)->add(cls, nullptr, false);
  return 1;
}

// ---- picking the schemas of a namespace

std::string namespaceOf(const Node* element) {
  const std::string_view name = element->name ? element->name : "";
  const size_t colon = name.find(':');
  const std::string declaration =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  for (const Node* n = element; n && n->type == QE_DOM_ELEMENT_NODE; n = n->parent)
    if (Node* a = findAttribute(n, declaration)) return valueText(a);
  return "";
}

// Types are read under the registry lock; modules are called after it.
void findSchemaTypes(Engine& engine, const std::string& uri, std::vector<int32_t>& schemas,
                     std::vector<const QeDomSchemaExtension*>& extensions) {
  std::lock_guard<std::mutex> lock(engine.registryMutex);
  std::vector<std::pair<int32_t, const QeDomSchemaExtension*>> found;
  for (auto& [id, entry] : engine.types) {
    if (!entry->resolved || entry->isInterface() || id == QE_DomSchemaBase || id == QE_DomSchemaExtension) continue;
    const QeClassRecord* record = entry->classRecord();
    if (!record || !record->methodTable) continue;
    if (entry->kind() == QE_KIND_TYPE && isA(entry.get(), QE_DomSchemaBase)) {
      const char* ns = static_cast<const QeDomSchemaMethods*>(record->methodTable)->namespaceUri;
      if (ns && uri == ns) found.emplace_back(id, nullptr);
    } else if (isA(entry.get(), QE_DomSchemaExtension)) {
      const auto* extension = static_cast<const QeDomSchemaExtension*>(record->methodTable);
      if (extension->namespaceUri && uri == extension->namespaceUri) found.emplace_back(id, extension);
    }
  }
  std::sort(found.begin(), found.end());
  for (auto& [id, extension] : found) {
    if (extension)
      extensions.push_back(extension);
    else
      schemas.push_back(id);
  }
}

SchemaSet* schemasFor(Engine& engine, Tree& tree, const std::string& uri) {
  if (uri.empty()) return nullptr;
  {
    std::lock_guard<std::mutex> lock(tree.schemasMutex);
    auto it = tree.schemaSets.find(uri);
    if (it != tree.schemaSets.end()) return it->second;
  }
  std::vector<int32_t> schemaTypes;
  std::vector<const QeDomSchemaExtension*> extensionRecords;
  findSchemaTypes(engine, uri, schemaTypes, extensionRecords);
  auto* set = new (qecore::seamed) SchemaSet;
  if (!set) {
    setError(&engine, QE_OUT_OF_MEMORY, "cannot allocate the schemas of a tree");
    return nullptr;
  }
  // A schema or extension that refuses is left out; the others still serve.
  const int32_t saved = errorCode(&engine);
  QeDomSchemaParameters block{tree.self->instance()};
  for (int32_t id : schemaTypes)
    if (ObjectRecord* schema = createObject(engine, id, Construction::WithParams, &block, sizeof block, nullptr)) {
      retain(schema);
      set->schemas.push_back(schema);
    }
  for (const QeDomSchemaExtension* record : extensionRecords) {
    Extension extension{record, {}};
    QeDomClassRegistrar registrar{declareRoot, &extension.index};
    if (!record->declareRoots || record->declareRoots(&engine.context, &registrar))
      set->extensions.push_back(std::move(extension));
  }
  if (saved == 0) clearError(&engine);
  SchemaSet* kept;
  {
    std::lock_guard<std::mutex> lock(tree.schemasMutex);
    auto [it, inserted] = tree.schemaSets.emplace(uri, set);
    kept = it->second;
    if (inserted) set = nullptr;
  }
  if (set) {  // another thread made them first
    for (ObjectRecord* schema : set->schemas) release(schema);
    delete set;
  }
  return kept;
}

ElementClass classIn(Engine& engine, Node* element, SchemaSet** setOut) {
  ElementClass found;
  *setOut = nullptr;
  if (!element || element->type != QE_DOM_ELEMENT_NODE) return found;
  SchemaSet* set = schemasFor(engine, *element->tree, namespaceOf(element));
  *setOut = set;
  if (!set) return found;
  for (ObjectRecord* schema : set->schemas) {
    const QeDomSchemaMethods* methods = methodsOf(schema);
    if (const QeDomElementClass* cls = methods->classOf ? methods->classOf(&engine.context, schema->instance(), element)
                                                        : nullptr) {
      found.cls = cls;
      found.schema = schema;
      return found;
    }
  }
  for (const Extension& extension : set->extensions)
    if (const QeDomElementClass* cls = extension.index.match(element)) {
      found.cls = cls;
      found.extension = extension.record;
      return found;
    }
  return found;
}

}  // namespace

ElementClass elementClass(Engine& engine, Node* element) {
  SchemaSet* set;
  return classIn(engine, element, &set);
}

const void* elementInterface(Engine& engine, Node* element, int32_t interfaceId) {
  SchemaSet* set;
  const ElementClass found = classIn(engine, element, &set);
  if (!set) return nullptr;
  if (found.extension && found.extension->getInterface)
    if (const void* table = found.extension->getInterface(&engine.context, found.cls, interfaceId)) return table;
  for (ObjectRecord* schema : set->schemas) {
    const QeDomSchemaMethods* methods = methodsOf(schema);
    if (!methods->elementInterface) continue;
    if (const void* table = methods->elementInterface(&engine.context, schema->instance(),
                                                      found.schema == schema ? found.cls : nullptr, interfaceId))
      return table;
  }
  return nullptr;
}

int32_t elementType(Engine& engine, Node* element) {
  const ElementClass found = elementClass(engine, element);
  int32_t type = -1;
  if (found.extension && found.extension->reportedType)
    type = found.extension->reportedType(&engine.context, found.cls);
  else if (found.schema && methodsOf(found.schema)->elementType)
    type = methodsOf(found.schema)->elementType(&engine.context, found.schema->instance(), found.cls);
  return type > 0 ? type : -1;
}

bool isIdentifier(Engine& engine, Node* attribute) {
  if (!attribute || attribute->type != QE_DOM_ATTRIBUTE_NODE || !attribute->parent) return false;
  SchemaSet* set = schemasFor(engine, *attribute->tree, namespaceOf(attribute->parent));
  if (!set) return false;
  for (ObjectRecord* schema : set->schemas) {
    const QeDomSchemaMethods* methods = methodsOf(schema);
    if (methods->isIdentifier && methods->isIdentifier(&engine.context, schema->instance(), attribute)) return true;
  }
  return false;
}

void releaseSchemas(Tree& tree) {
  std::unordered_map<std::string, SchemaSet*> sets;
  {
    std::lock_guard<std::mutex> lock(tree.schemasMutex);
    sets.swap(tree.schemaSets);
  }
  for (auto& [uri, set] : sets) {
    for (ObjectRecord* schema : set->schemas) release(schema);
    delete set;
  }
}

const QeTypeDescriptor kSchemaBaseDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_DomSchemaBase, QE_UserObjectBase, -1, &kSchemaClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kSchemaExtensionDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_DomSchemaExtension, QE_UserObjectBase, -1, nullptr, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

}  // namespace qecore::dom

namespace qecore::dom {

const void* nodeClassInterface(Engine& engine, ObjectRecord* object, int32_t interfaceId) {
  auto* self = static_cast<dom::NodeObject*>(object->instance());
  dom::Tree* tree = self->node ? dom::treeOf(engine, self->tree) : nullptr;
  if (!tree || !dom::owns(*tree, self->node)) return nullptr;
  return dom::elementInterface(engine, self->node, interfaceId);
}

}  // namespace qecore::dom

// IPageSelectionPriv (3222): the page selection's function interface. Each entry checks its target and
// arguments and calls one word of the selection's method table.
#include "interfaces/entry.h"

namespace doc::api {
namespace {

const QePageSelectionMethods* methodsOf(void* selection) {
  return static_cast<const QePageSelectionMethods*>(static_cast<const QeObjectHeader*>(selection)->methods);
}

// The target resolved and of the page selection's type; a failed type check reports INVALID_OPERATION
// with the given message (none by default).
void* target(Context** c, QeRef engine, QeRef selection, const char* message = nullptr) {
  *c = entryContext(engine);
  if (!*c) return nullptr;
  void* object = services(*c)->references->resolveReference(*c, selection);
  if (!object) return nullptr;
  if (!isA(*c, object, QE_PageSelection)) {
    services(*c)->memory->reportError(*c, QE_INVALID_OPERATION, message);
    return nullptr;
  }
  return object;
}

QeRef newHandle(Context* c, void* object) {
  return object ? services(c)->references->newReference(c, object, 0) : nullptr;
}

// An iterator argument: resolved, answering the interface, not at its end.
void* iteratorArgument(Context* c, QeRef handle, int32_t interfaceId) {
  void* object = services(c)->references->resolveReference(c, handle);
  if (!object) return nullptr;
  const auto* impl = static_cast<const QeIteratorImpl*>(implementation(c, object, interfaceId));
  if (!impl) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  if (impl->isAtEnd(c, object)) {
    report(c, QE_NO_SUCH_ELEMENT);
    return nullptr;
  }
  return object;
}

QeRef getPage(QeRef engine, QeRef selection) {
  Context* c = nullptr;
  void* s = target(&c, engine, selection);
  return s ? newHandle(c, methodsOf(s)->getPage(c, s)) : nullptr;
}

int32_t hit(QeRef engine, QeRef selection, const QeCircle* circle, QeRef layerIterator, int32_t modifier) {
  Context* c = nullptr;
  void* s = target(&c, engine, selection);
  if (!s) return 0;
  void* layer = nullptr;
  if (layerIterator && !(layer = iteratorArgument(c, layerIterator, QE_ILayerIteratorPriv))) return 0;
  // A radius that is not a number passes.
  if (!circle || circle->r <= 0) {
    report(c, QE_INVALID_ARGUMENT);
    return 0;
  }
  return methodsOf(s)->hit(c, s, circle, layer, static_cast<uint32_t>(modifier));
}

int32_t selectLayer(QeRef engine, QeRef selection, QeRef layerIterator, int32_t modifier) {
  Context* c = nullptr;
  void* s = target(&c, engine, selection);
  void* layer = s ? iteratorArgument(c, layerIterator, QE_ILayerIteratorPriv) : nullptr;
  return layer ? methodsOf(s)->selectLayer(c, s, layer, static_cast<uint32_t>(modifier)) : 0;
}

int32_t selectItem(QeRef engine, QeRef selection, QeRef itemIterator, int32_t modifier) {
  Context* c = nullptr;
  void* s = target(&c, engine, selection);
  void* item = s ? iteratorArgument(c, itemIterator, QE_ILayoutItemIterator) : nullptr;
  return item ? methodsOf(s)->selectItem(c, s, item, static_cast<uint32_t>(modifier)) : 0;
}

QeRef getInkSelection(QeRef engine, QeRef selection) {
  Context* c = nullptr;
  void* s = target(&c, engine, selection);
  return s ? newHandle(c, methodsOf(s)->getInkSelection(c, s)) : nullptr;
}

// An object argument of a type (or answering an interface); INVALID_OBJECT otherwise.
template <int32_t Type, bool Interface>
void* objectArgument(Context* c, QeRef handle) {
  void* object = services(c)->references->resolveReference(c, handle);
  if (!object) return nullptr;
  if (Interface ? !implementation(c, object, Type) : !isA(c, object, Type)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return object;
}

// An entry that passes one checked object argument and the modifier to a word of the selection.
template <int32_t (*const QePageSelectionMethods::*Word)(Context*, void*, void*, uint32_t), int32_t Type, bool Interface>
int32_t selectWith(QeRef engine, QeRef selection, QeRef argument, int32_t modifier) {
  Context* c = nullptr;
  void* s = target(&c, engine, selection);
  void* o = s ? objectArgument<Type, Interface>(c, argument) : nullptr;
  return o ? (methodsOf(s)->*Word)(c, s, o, static_cast<uint32_t>(modifier)) : 0;
}
constexpr auto selectLayoutItem = selectWith<&QePageSelectionMethods::selectLayoutItem, QE_LayoutItem, false>;
constexpr auto selectLayoutGroup = selectWith<&QePageSelectionMethods::selectLayoutGroup, QE_ILayoutGroup, true>;
constexpr auto selectLayoutIterator =
    selectWith<&QePageSelectionMethods::selectLayoutIterator, QE_LayoutIterator, false>;
int32_t select(QeRef engine, QeRef selection, QeRef object, int32_t modifier) {
  Context* c = nullptr;
  void* s = target(&c, engine, selection);
  void* o = s ? services(c)->references->resolveReference(c, object) : nullptr;
  return o ? methodsOf(s)->select(c, s, o, static_cast<uint32_t>(modifier)) : 0;
}
int32_t selectByType(QeRef engine, QeRef selection, int32_t type, int32_t modifier) {
  Context* c = nullptr;
  void* s = target(&c, engine, selection, "target is not a qePageSelection");
  return s ? methodsOf(s)->selectByType(c, s, type, static_cast<uint32_t>(modifier)) : 0;
}

}  // namespace

}  // namespace doc::api

namespace doc {
const QeIPageSelectionPriv kPageSelectionApi = {
    api::getPage,          api::hit,          api::selectLayer,
    api::selectItem,       api::getInkSelection, api::selectLayoutItem,
    api::selectLayoutGroup, api::selectLayoutIterator, api::select,
    api::selectByType,
};
}  // namespace doc

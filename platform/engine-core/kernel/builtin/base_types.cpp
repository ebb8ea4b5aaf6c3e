// Base types of the core: the engine itself (type properties only), plain value objects, counted objects
// and iterators; the iterator interface that dispatches to each iterator type's own functions.
#include "../entry.h"
#include "builtin.h"

namespace qecore {

int32_t baseConstruct(QeModuleContext*, void*) { return 1; }
void baseDestroy(QeModuleContext*, void*) {}

namespace {

int32_t baseCopy(QeModuleContext*, void*, const void*) { return 1; }
uint32_t headerSize() { return sizeof(QeObjectHeader); }

const QeConstructorTable kBaseConstructors = {baseConstruct, baseCopy, nullptr, nullptr};
const QeMethodTableHeader kValueMethods = {baseDestroy, &kValueObjectBaseDescriptor};
const QeMethodTableHeader kCountedMethods = {baseDestroy, &kUserObjectBaseDescriptor};
const QeMethodTableHeader kIteratorMethods = {baseDestroy, &kIteratorBaseDescriptor};
const QeClassRecord kValueClass = {headerSize, &kValueMethods, &kBaseConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kCountedClass = {headerSize, &kCountedMethods, &kBaseConstructors, nullptr, nullptr, nullptr};
const QeClassRecord kIteratorClass = {headerSize, &kIteratorMethods, &kBaseConstructors, nullptr, nullptr, nullptr};

// Interface 150 as clients call it: each iterator type answers its own QeIteratorImpl.
const QeIteratorImpl* iteratorOf(_qeReference* engineHandle, _qeReference* reference, Engine** engine,
                                 ObjectRecord** object) {
  *engine = enter(engineHandle);
  *object = *engine ? resolve(**engine, reference) : nullptr;
  if (!*object) return nullptr;
  const void* table = queryInterface(**engine, *object, QE_IIterator);
  if (!table || table == QE_INTERFACE_API_TABLE) {
    setError(*engine, QE_NO_SUCH_INTERFACE, "target is not a qeIterator");
    return nullptr;
  }
  return static_cast<const QeIteratorImpl*>(table);
}

int32_t iteratorIsAtEnd(_qeReference* engineHandle, _qeReference* iterator) {
  Engine* engine;
  ObjectRecord* object;
  const QeIteratorImpl* impl = iteratorOf(engineHandle, iterator, &engine, &object);
  return impl ? impl->isAtEnd(&engine->context, object->instance()) : -1;
}

int32_t iteratorNext(_qeReference* engineHandle, _qeReference* iterator) {
  Engine* engine;
  ObjectRecord* object;
  const QeIteratorImpl* impl = iteratorOf(engineHandle, iterator, &engine, &object);
  return impl ? impl->next(&engine->context, object->instance()) : 0;
}

int32_t iteratorEquals(_qeReference* engineHandle, _qeReference* iterator, _qeReference* other) {
  Engine* engine;
  ObjectRecord* object;
  const QeIteratorImpl* impl = iteratorOf(engineHandle, iterator, &engine, &object);
  if (!impl) return -1;
  ObjectRecord* otherObject = resolve(*engine, other);
  return otherObject ? impl->equals(&engine->context, object->instance(), otherObject->instance()) : -1;
}

const QeIIterator kIterator = {iteratorIsAtEnd, iteratorNext, iteratorEquals};

}  // namespace

const QeTypeDescriptor kEngineTypeDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_Engine, -1, -1, nullptr, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kValueObjectBaseDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_ValueObjectBase, -1, -1, &kValueClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kUserObjectBaseDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_UserObjectBase, -1, -1, &kCountedClass, nullptr, nullptr, nullptr, QE_TYPE_FORMAT,
    0};
const QeTypeDescriptor kIteratorBaseDescriptor = {
    QE_KIND_ABSTRACT_TYPE, 0, QE_IteratorBase, QE_UserObjectBase, -1, &kIteratorClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kIteratorInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IIterator, -1, -1, nullptr, &kIterator, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kPrintableInterfaceDescriptor = {
    QE_KIND_INTERNAL_INTERFACE, 0, QE_IPrintable, -1, -1, nullptr, nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

}  // namespace qecore

// Helpers every part of the module shares: text buffers, range lists, object creation and base calls.
#include "tables.h"

namespace math {

bool appendText(Context* context, QeTextBuffer& buffer, const char* text, uint32_t length) {
  const uint64_t needed = uint64_t{buffer.length} + length + 1;
  if (needed > buffer.capacity) {
    uint64_t grown = static_cast<uint64_t>(static_cast<double>(buffer.capacity) * 1.5);
    if (grown < needed) grown = needed;
    if (grown > 0x7FFFFFFFu) {
      report(context, QE_LIMIT_EXCEEDED);
      return false;
    }
    void* block = services(context)->memory->reallocateArray(context, buffer.data, 1, static_cast<uint32_t>(grown));
    if (!block) return false;
    buffer.data = static_cast<char*>(block);
    buffer.capacity = static_cast<uint32_t>(grown);
  }
  if (length) {
    if (text)
      std::memcpy(buffer.data + buffer.length, text, length);
    else
      std::memset(buffer.data + buffer.length, 0, length);
  }
  buffer.length += length;
  buffer.data[buffer.length] = 0;
  return true;
}

bool appendRange(Context* context, QeInputRangeList& list, const QeInputRange& range) {
  if (!grow(context, list.data, list.capacity, uint64_t{list.count} + 1)) return false;
  list.data[list.count++] = range;
  return true;
}

void* createHeld(Context* context, int32_t typeId, const void* parameters, int32_t size) {
  void* object = services(context)->types->createObjectWithParams(context, typeId, parameters, size);
  return object ? services(context)->holds->holdNewObject(context, object) : nullptr;
}

void* cloneHeld(Context* context, const void* object) {
  void* copy = object ? services(context)->objects->cloneObject(context, object) : nullptr;
  return copy ? services(context)->holds->holdNewObject(context, copy) : nullptr;
}

const void* implementation(Context* context, const void* object, int32_t interfaceId) {
  const QeMemoryServices* memory = services(context)->memory;
  const int32_t saved = memory->exchangeError(context, 0);
  const void* table = object ? services(context)->objects->queryInterface(context, object, interfaceId) : nullptr;
  memory->exchangeError(context, saved);
  return table == QE_INTERFACE_API_TABLE ? nullptr : table;
}

bool constructBase(Context* context, void* object, int32_t parentId) {
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, parentId);
  return constructors && constructors->construct && constructors->construct(context, object);
}

bool constructBaseWith(Context* context, void* object, int32_t parentId, const void* parameters, int32_t size) {
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, parentId);
  return constructors && constructors->constructWithParams &&
         constructors->constructWithParams(context, object, parameters, size);
}

bool copyBase(Context* context, void* object, const void* source, int32_t parentId) {
  const QeConstructorTable* constructors = services(context)->types->getConstructorTable(context, parentId);
  return constructors && constructors->copyConstruct && constructors->copyConstruct(context, object, source);
}

void destroyBase(Context* context, void* object, int32_t parentId) {
  const auto* methods =
      static_cast<const QeMethodTableHeader*>(services(context)->types->getMethodTable(context, parentId));
  if (methods && methods->destroy) methods->destroy(context, object);
}

void destroyOwn(Context* context, void* object) {
  const auto* header = methodsOf<QeMethodTableHeader>(object);
  if (header && header->destroy) header->destroy(context, object);
}

// ---- shared routines

int32_t tableRowSpan(Context* context, void* node, int32_t* first, int32_t* last) {
  *first = *last = -1;
  if (isA(context, node, QE_MathBorderNode)) {
    QeMathBorderData data{};
    methodsOf<PlacedNodeMethods>(node)->getData(context, node, &data);
    if (data.type == 0) {
      *first = *last = data.position;
    } else if (data.type == 1) {
      *first = data.start;
      *last = data.stop;
    } else {
      return 0;
    }
  } else if (isA(context, node, QE_MathCellNode)) {
    QeMathCellData data{};
    methodsOf<PlacedNodeMethods>(node)->getData(context, node, &data);
    *first = data.rowStart;
    *last = data.rowStop;
  }
  return *first != -1 && *last != -1 ? 1 : 0;
}

int32_t appendZeroed20(Context* context, QeRecord20Array* array) {
  if (!grow(context, array->items, array->capacity, uint64_t{array->count} + 1)) return 0;
  array->items[array->count++] = QeRecord20{};
  return 1;
}

}  // namespace math

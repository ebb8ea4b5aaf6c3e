// Float structured inputs (QE_FloatStructuredInput 108): what a recognizer reads, in order: units, strings,
// strokes, input characters and input strings, with the writing's resolution and guides. Clients fill
// them through the interfaces 154, 159 and 160; modules read them through the type's methods.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "kernel/alloc_seam.h"
#include "input_part.h"
#include "kernel/entry.h"
#include "text/text_core.h"

namespace qecore {
namespace {

constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

struct Item {
  int32_t kind = 0;
  int32_t unitType = 0;
  std::string text;
  std::vector<float> x, y;
  int32_t pointerId = -1;
  ObjectRecord* object = nullptr;  // held
  float box[4] = {kUnset, kUnset, kUnset, kUnset};
  float lines[2] = {kUnset, kUnset};
};

struct Content {
  std::vector<Item> items;
  std::vector<int32_t> openUnits;
  QeInputGuides guides;
};

struct FloatInput {
  QeObjectHeader header;
  Content* content;
};

void resetGuides(QeInputGuides& guides) {
  guides.resolution = kUnset;
  for (float& value : guides.box) value = kUnset;
  for (float& value : guides.lines) value = kUnset;
  guides.lineCount = 1;
  guides.lineGap = kUnset;
}

void dropItems(Content& content) {
  for (Item& item : content.items)
    if (item.object) release(item.object);
  content.items.clear();
  content.openUnits.clear();
}

int32_t construct(QeModuleContext* context, void* object) {
  if (!baseConstruct(context, object)) return 0;
  auto* self = static_cast<FloatInput*>(object);
  self->content = new (qecore::seamed) Content;
  if (!self->content) {
    setError(Engine::fromContext(context), QE_OUT_OF_MEMORY, "cannot allocate an input");
    return 0;
  }
  resetGuides(self->content->guides);
  return 1;
}

void destroy(QeModuleContext* context, void* object) {
  auto* self = static_cast<FloatInput*>(object);
  if (self->content) dropItems(*self->content);
  delete self->content;
  self->content = nullptr;
  baseDestroy(context, object);
}

int32_t itemCount(QeModuleContext* context, void* input) {
  if (!context || !input) return -1;
  return static_cast<int32_t>(static_cast<FloatInput*>(input)->content->items.size());
}

int32_t itemAt(QeModuleContext* context, void* input, int32_t index, QeInputItem* out) {
  if (!context || !input || !out) return 0;
  const auto& items = static_cast<FloatInput*>(input)->content->items;
  if (index < 0 || static_cast<size_t>(index) >= items.size()) {
    setError(Engine::fromContext(context), QE_INDEX_OUT_OF_BOUNDS, "no item %d of %zu", index, items.size());
    return 0;
  }
  const Item& item = items[static_cast<size_t>(index)];
  *out = QeInputItem{};
  out->kind = item.kind;
  out->unitType = item.unitType;
  out->text = item.text.c_str();
  out->byteCount = static_cast<int32_t>(item.text.size());
  out->pointCount = static_cast<int32_t>(item.x.size());
  out->x = item.x.data();
  out->y = item.y.data();
  out->pointerId = item.pointerId;
  out->object = item.object ? item.object->instance() : nullptr;
  std::memcpy(out->box, item.box, sizeof out->box);
  std::memcpy(out->lines, item.lines, sizeof out->lines);
  return 1;
}

int32_t guidesOf(QeModuleContext* context, void* input, QeInputGuides* guides) {
  if (!context || !input || !guides) return 0;
  *guides = static_cast<FloatInput*>(input)->content->guides;
  return 1;
}

const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const QeFloatStructuredInputMethods kMethods = {{destroy, &kFloatStructuredInputDescriptor}, itemCount, itemAt,
                                                guidesOf};
uint32_t instanceSize() { return sizeof(FloatInput); }

const void* inputInterface(QeModuleContext*, int32_t interfaceId) {
  switch (interfaceId) {
    case QE_IInput:
    case QE_IStructuredInput:
    case QE_IFloatStructuredInput: return QE_INTERFACE_API_TABLE;
  }
  return nullptr;
}

const QeClassRecord kClass = {instanceSize, &kMethods, &kConstructors, inputInterface, nullptr, nullptr};

// ---- interfaces 154, 159 and 160 as clients call them

Content* clientInput(_qeReference* engineHandle, _qeReference* reference, Engine*& engine) {
  engine = enter(engineHandle);
  ObjectRecord* record = engine ? resolveAs(*engine, reference, QE_FloatStructuredInput, "qeFloatStructuredInput")
                                : nullptr;
  return record ? static_cast<FloatInput*>(record->instance())->content : nullptr;
}

bool append(Engine& engine, Content& content, Item&& item) {
  try {
    content.items.push_back(std::move(item));
    return true;
  } catch (...) {
    setError(&engine, QE_OUT_OF_MEMORY, "cannot add to the input");
    return false;
  }
}

bool finite(Engine& engine, std::initializer_list<float> values) {
  for (float value : values)
    if (!std::isfinite(value)) {
      setError(&engine, QE_INVALID_ARGUMENT, "coordinates must be finite numbers");
      return false;
    }
  return true;
}

int32_t clear(_qeReference* engineHandle, _qeReference* input, int32_t flag) {
  Engine* engine;
  Content* content = clientInput(engineHandle, input, engine);
  if (!content) return 0;
  dropItems(*content);
  if (flag) resetGuides(content->guides);
  return 1;
}

bool knownUnit(int32_t unitType) {
  return unitType >= QE_INPUT_UNIT_CHAR && unitType <= QE_INPUT_UNIT_MULTI_LINE_TEXT;
}

int32_t startInputUnit(_qeReference* engineHandle, _qeReference* input, int32_t unitType) {
  Engine* engine;
  Content* content = clientInput(engineHandle, input, engine);
  if (!content) return 0;
  if (!knownUnit(unitType)) {
    setError(engine, QE_INVALID_ARGUMENT, "0x%08x is no input unit type", static_cast<unsigned>(unitType));
    return 0;
  }
  if (!content->openUnits.empty() && content->openUnits.back() <= unitType) {
    setError(engine, QE_UNMATCHED_INPUT_UNIT, "a unit opens only inside a larger one");
    return 0;
  }
  Item item;
  item.kind = QE_INPUT_ITEM_UNIT_START;
  item.unitType = unitType;
  if (!append(*engine, *content, std::move(item))) return 0;
  try {
    content->openUnits.push_back(unitType);
  } catch (...) {
    content->items.pop_back();
    setError(engine, QE_OUT_OF_MEMORY, "cannot open a unit");
    return 0;
  }
  return 1;
}

int32_t endInputUnit(_qeReference* engineHandle, _qeReference* input, int32_t unitType) {
  Engine* engine;
  Content* content = clientInput(engineHandle, input, engine);
  if (!content) return 0;
  if (content->openUnits.empty() || content->openUnits.back() != unitType) {
    setError(engine, QE_UNMATCHED_INPUT_UNIT, "0x%08x is not the innermost open unit",
             static_cast<unsigned>(unitType));
    return 0;
  }
  Item item;
  item.kind = QE_INPUT_ITEM_UNIT_END;
  item.unitType = unitType;
  if (!append(*engine, *content, std::move(item))) return 0;
  content->openUnits.pop_back();
  return 1;
}

int32_t addString(_qeReference* engineHandle, _qeReference* input, _qeReference* charset, const _qeString* text) {
  Engine* engine;
  Content* content = clientInput(engineHandle, input, engine);
  Item item;
  if (!content || !text::importClientString(*engine, charset, text, item.text)) return 0;
  item.kind = QE_INPUT_ITEM_STRING;
  return append(*engine, *content, std::move(item)) ? 1 : 0;
}

// Applies `change` to the guides of the input when the values are finite.
template <typename Change>
int32_t setGuides(_qeReference* engineHandle, _qeReference* input, std::initializer_list<float> values,
                  Change&& change) {
  Engine* engine;
  Content* content = clientInput(engineHandle, input, engine);
  if (!content || !finite(*engine, values)) return 0;
  return change(*engine, content->guides) ? 1 : 0;
}

int32_t setCoordinateResolution(_qeReference* e, _qeReference* input, float resolution) {
  return setGuides(e, input, {resolution}, [&](Engine& engine, QeInputGuides& guides) {
    if (resolution <= 0) {
      setError(&engine, QE_INVALID_ARGUMENT, "the resolution must be above 0");
      return false;
    }
    guides.resolution = resolution;
    return true;
  });
}

int32_t setGuideBox(_qeReference* e, _qeReference* input, float x, float y, float width, float height) {
  return setGuides(e, input, {x, y, width, height}, [&](Engine& engine, QeInputGuides& guides) {
    if (width <= 0 || height <= 0) {
      setError(&engine, QE_INVALID_ARGUMENT, "a guide box has a positive size");
      return false;
    }
    const float box[4] = {x, y, width, height};
    std::memcpy(guides.box, box, sizeof box);
    return true;
  });
}

// Lines given in the order ascender, x-height, baseline, descender (NaN: not given).
bool storeLines(Engine& engine, QeInputGuides& guides, float ascender, float xHeight, float baseline,
                float descender, int32_t count, float gap) {
  if (count < 1) {
    setError(&engine, QE_INVALID_ARGUMENT, "at least one set of guide lines");
    return false;
  }
  if (count > 1 && !(gap > 0)) {
    setError(&engine, QE_INVALID_ARGUMENT, "repeated guide lines need a positive gap");
    return false;
  }
  const float lines[4] = {ascender, xHeight, baseline, descender};
  std::memcpy(guides.lines, lines, sizeof lines);
  guides.lineCount = count;
  guides.lineGap = count > 1 ? gap : kUnset;
  return true;
}

int32_t setGuideLines1(_qeReference* e, _qeReference* input, float baseline) {
  return setGuides(e, input, {baseline}, [&](Engine& engine, QeInputGuides& guides) {
    return storeLines(engine, guides, kUnset, kUnset, baseline, kUnset, 1, kUnset);
  });
}
int32_t setGuideLines2(_qeReference* e, _qeReference* input, float baseline, float xHeight) {
  return setGuides(e, input, {baseline, xHeight}, [&](Engine& engine, QeInputGuides& guides) {
    return storeLines(engine, guides, kUnset, xHeight, baseline, kUnset, 1, kUnset);
  });
}
int32_t setGuideLines3(_qeReference* e, _qeReference* input, float ascender, float xHeight, float baseline,
                       float descender) {
  return setGuides(e, input, {ascender, xHeight, baseline, descender}, [&](Engine& engine, QeInputGuides& guides) {
    return storeLines(engine, guides, ascender, xHeight, baseline, descender, 1, kUnset);
  });
}
int32_t setMultipleGuideLines1(_qeReference* e, _qeReference* input, int32_t count, float baseline, float gap) {
  return setGuides(e, input, {baseline, gap}, [&](Engine& engine, QeInputGuides& guides) {
    return storeLines(engine, guides, kUnset, kUnset, baseline, kUnset, count, gap);
  });
}
int32_t setMultipleGuideLines2(_qeReference* e, _qeReference* input, int32_t count, float baseline, float xHeight,
                               float gap) {
  return setGuides(e, input, {baseline, xHeight, gap}, [&](Engine& engine, QeInputGuides& guides) {
    return storeLines(engine, guides, kUnset, xHeight, baseline, kUnset, count, gap);
  });
}
int32_t setMultipleGuideLines3(_qeReference* e, _qeReference* input, int32_t count, float ascender, float xHeight,
                               float baseline, float descender, float gap) {
  return setGuides(e, input, {ascender, xHeight, baseline, descender, gap},
                   [&](Engine& engine, QeInputGuides& guides) {
                     return storeLines(engine, guides, ascender, xHeight, baseline, descender, count, gap);
                   });
}

// Reads pointCount floats from `values`, `stride` bytes apart (0: packed).
bool readCoordinates(Engine& engine, const float* values, uint32_t stride, int32_t pointCount,
                     std::vector<float>& out) {
  const size_t step = stride ? stride : sizeof(float);
  if (step < sizeof(float)) {
    setError(&engine, QE_INVALID_ARGUMENT, "a stride of %u bytes is smaller than a float", stride);
    return false;
  }
  out.resize(static_cast<size_t>(pointCount));
  const auto* bytes = reinterpret_cast<const unsigned char*>(values);
  for (size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], bytes + i * step, sizeof(float));
  for (float value : out)
    if (!std::isfinite(value)) {
      setError(&engine, QE_INVALID_ARGUMENT, "stroke coordinates must be finite numbers");
      return false;
    }
  return true;
}

int32_t addStroke2(_qeReference* engineHandle, _qeReference* input, const float* x, uint32_t xStride,
                   const float* y, uint32_t yStride, int32_t pointCount, int32_t pointerId) {
  Engine* engine;
  Content* content = clientInput(engineHandle, input, engine);
  if (!content) return 0;
  if (pointCount <= 0 || !x || !y) {
    setError(engine, QE_INVALID_ARGUMENT, "a stroke needs at least one point and both coordinate arrays");
    return 0;
  }
  Item item;
  item.kind = QE_INPUT_ITEM_STROKE;
  item.pointerId = pointerId;
  try {
    if (!readCoordinates(*engine, x, xStride, pointCount, item.x) ||
        !readCoordinates(*engine, y, yStride, pointCount, item.y))
      return 0;
  } catch (...) {
    setError(engine, QE_OUT_OF_MEMORY, "cannot copy the stroke");
    return 0;
  }
  return append(*engine, *content, std::move(item)) ? 1 : 0;
}

int32_t addStroke(_qeReference* e, _qeReference* input, const float* x, uint32_t xStride, const float* y,
                  uint32_t yStride, int32_t pointCount) {
  return addStroke2(e, input, x, xStride, y, yStride, pointCount, -1);
}

// Adds an object of the type, held by the input, with the item's box and lines.
int32_t addObject(_qeReference* engineHandle, _qeReference* input, _qeReference* reference, int32_t typeId,
                  const char* what, int32_t kind, std::initializer_list<float> values) {
  Engine* engine;
  Content* content = clientInput(engineHandle, input, engine);
  if (!content || !finite(*engine, values)) return 0;
  ObjectRecord* object = resolveAs(*engine, reference, typeId, what);
  if (!object) return 0;
  Item item;
  item.kind = kind;
  auto value = values.begin();
  for (size_t i = 0; i < 4 && value != values.end(); ++i) item.box[i] = *value++;
  for (size_t i = 0; i < 2 && value != values.end(); ++i) item.lines[i] = *value++;
  if (kind == QE_INPUT_ITEM_CHARACTER && !(item.box[2] >= 0 && item.box[3] >= 0)) {
    setError(engine, QE_INVALID_ARGUMENT, "a character box has no negative size");
    return 0;
  }
  retain(object);
  item.object = object;
  if (!append(*engine, *content, std::move(item))) {
    release(object);
    return 0;
  }
  return 1;
}

int32_t addCharacter(_qeReference* e, _qeReference* input, _qeReference* character, float x, float y, float width,
                     float height) {
  return addObject(e, input, character, QE_InputCharacter, "qeInputCharacter", QE_INPUT_ITEM_CHARACTER,
                   {x, y, width, height});
}
int32_t addCharacter2(_qeReference* e, _qeReference* input, _qeReference* character, float x, float y, float width,
                      float height, float baseline, float xHeight) {
  return addObject(e, input, character, QE_InputCharacter, "qeInputCharacter", QE_INPUT_ITEM_CHARACTER,
                   {x, y, width, height, baseline, xHeight});
}
int32_t addString2(_qeReference* e, _qeReference* input, _qeReference* inputString) {
  return addObject(e, input, inputString, QE_InputString, "qeInputString", QE_INPUT_ITEM_INPUT_STRING, {});
}

const QeIInput kInputApi = {clear};
const QeIStructuredInput kStructuredApi = {clear, startInputUnit, endInputUnit, addString};
const QeIFloatStructuredInput kFloatApi = {
    clear,          startInputUnit, endInputUnit,           addString,
    setCoordinateResolution, setGuideBox, setGuideLines1, setGuideLines2,
    setGuideLines3, setMultipleGuideLines1, setMultipleGuideLines2, setMultipleGuideLines3,
    addStroke,      addStroke2,     addCharacter,           addString2,
    addCharacter2};

}  // namespace

const QeTypeDescriptor kFloatStructuredInputDescriptor = {
    QE_KIND_TYPE, 0, QE_FloatStructuredInput, QE_UserObjectBase, -1, &kClass, nullptr, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kInputInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IInput, -1, -1, nullptr, &kInputApi, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kStructuredInputInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IStructuredInput, -1, -1, nullptr, &kStructuredApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kFloatStructuredInputInterfaceDescriptor = {
    QE_KIND_PUBLIC_INTERFACE, 0, QE_IFloatStructuredInput, -1, -1, nullptr, &kFloatApi, nullptr, nullptr,
    QE_TYPE_FORMAT, 0};

}  // namespace qecore

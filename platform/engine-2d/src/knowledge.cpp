// The alphabet knowledge base (8007): the character alphabet with each label's size classes and flags,
// typical heights per class, size entries, prototypes, and the components a recognizer runs. Its stored
// form is the stand-in's own.
#include "common.h"

namespace twod {
namespace {

Qe2DKnowledge* self(void* object) { return static_cast<Qe2DKnowledge*>(object); }

// The transition model's arrays, in one list: where the pointer sits, element size and count, so that free,
// copy, store and load walk them alike. Matrices are size x size or attachRows x size bytes; maps hold uint16.
struct ModelArray {
  size_t offset;
  uint32_t elementSize;
  uint32_t (*count)(const QeTransitionModel&);
};
uint32_t squareCount(const QeTransitionModel& m) { return m.size * m.size; }
uint32_t alphabetCount(const QeTransitionModel& m) { return m.alphabetSize; }
uint32_t sizeCount(const QeTransitionModel& m) { return m.size; }
uint32_t attachCount(const QeTransitionModel& m) { return m.attachRows * m.size; }
uint32_t rowCount(const QeTransitionModel& m) { return m.attachRows; }

constexpr ModelArray kModelArrays[] = {
    {offsetof(QeTransitionModel, matrix), 1, squareCount},
    {offsetof(QeTransitionModel, characterIndex), 2, alphabetCount},
    {offsetof(QeTransitionModel, openIndex), 2, alphabetCount},
    {offsetof(QeTransitionModel, closeIndex), 2, alphabetCount},
    {offsetof(QeTransitionModel, rowMap), 2, sizeCount},
    {offsetof(QeTransitionModel, attachMatrix), 1, attachCount},
    {offsetof(QeTransitionModel, lowerAttachMatrix), 1, attachCount},
    {offsetof(QeTransitionModel, preAttachMatrix), 1, attachCount},
    {offsetof(QeTransitionModel, labelIndex), 2, rowCount},
    {offsetof(QeTransitionModel, lowerLabelIndex), 2, rowCount},
    {offsetof(QeTransitionModel, stackLabelIndex), 2, rowCount},
    {offsetof(QeTransitionModel, groupOpenIndex), 2, alphabetCount},
    {offsetof(QeTransitionModel, groupCloseIndex), 2, alphabetCount},
};
// Every array member is a pointer to bytes or to uint16 entries; they are read and set by their place.
const uint8_t* arrayAt(const QeTransitionModel& m, const ModelArray& a) {
  const uint8_t* p;
  std::memcpy(&p, reinterpret_cast<const char*>(&m) + a.offset, sizeof p);
  return p;
}
void setArray(QeTransitionModel& m, const ModelArray& a, const uint8_t* p) {
  std::memcpy(reinterpret_cast<char*>(&m) + a.offset, &p, sizeof p);
}

// The single 16-bit indices, stored in this order.
constexpr uint16_t QeTransitionModel::*kModelIndices[] = {
    &QeTransitionModel::startRow,         &QeTransitionModel::directCount,    &QeTransitionModel::endColumn,
    &QeTransitionModel::lowerEndColumn,   &QeTransitionModel::barIndex,       &QeTransitionModel::barRow,
    &QeTransitionModel::lowerBarRow,      &QeTransitionModel::fractionIndex,  &QeTransitionModel::numeratorContext,
    &QeTransitionModel::denominatorContext, &QeTransitionModel::radicalOpen,  &QeTransitionModel::radicalClose,
};

void freeTransitions(Context* context, QeTransitionModel& m) {
  for (const ModelArray& a : kModelArrays) release(context, const_cast<uint8_t*>(arrayAt(m, a)));
  m = {};
}

void freeFields(Context* context, Qe2DKnowledge* k) {
  for (uint32_t i = 0; i < k->labelCount; ++i) freeText(context, k->labels[i]);
  release(context, k->labels);
  release(context, k->sizeClasses);
  release(context, k->labelFlags);
  release(context, k->heightRatios);
  release(context, k->sizeEntries);
  for (uint32_t i = 0; i < k->componentCount; ++i) drop(context, k->components[i]);
  release(context, k->components);
  for (uint32_t i = 0; i < k->prototypeCount; ++i) release(context, k->prototypes[i].points);
  release(context, k->prototypes);
  freeTransitions(context, k->transitions);
  std::memset(reinterpret_cast<char*>(k) + sizeof(QeObjectHeader), 0, sizeof *k - sizeof(QeObjectHeader));
  k->specialLabel = -1;
}

void destroy(Context* context, void* object) {
  freeFields(context, self(object));
  destroyBase(context, object, QE_UserObjectBase);
}

void clear(Qe2DKnowledge* k) {
  std::memset(reinterpret_cast<char*>(k) + sizeof(QeObjectHeader), 0, sizeof *k - sizeof(QeObjectHeader));
  k->specialLabel = -1;
}

int32_t construct(Context* context, void* object) {
  clear(self(object));
  return constructBase(context, object, QE_UserObjectBase) ? 1 : 0;
}

// Per-label arrays sized to the label capacity.
bool growLabels(Context* context, Qe2DKnowledge* k, uint32_t needed) {
  if (needed <= k->labelCapacity) return true;
  uint32_t capacity = k->labelCapacity;
  if (!grow(context, k->labels, capacity, needed)) return false;
  uint32_t c2 = k->labelCapacity * 2, c3 = k->labelCapacity;
  if (!grow(context, k->sizeClasses, c2, uint64_t{capacity} * 2) || !grow(context, k->labelFlags, c3, capacity))
    return false;
  k->labelCapacity = capacity;
  return true;
}

bool appendLabel(Context* context, Qe2DKnowledge* k, const char* text, uint32_t length, const uint8_t* classes,
                 uint32_t flags) {
  if (k->labelCount >= 0xFFFF || !growLabels(context, k, k->labelCount + 1)) return false;
  const uint32_t i = k->labelCount;
  k->labels[i] = {};
  if (!appendText(context, k->labels[i], text, length)) return false;
  k->sizeClasses[2 * i] = classes ? classes[0] : 0xFF;
  k->sizeClasses[2 * i + 1] = classes ? classes[1] : 0xFF;
  k->labelFlags[i] = flags;
  ++k->labelCount;
  return true;
}

int32_t constructWith(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(Qe2DKnowledgeParameters)) || !parameters) return 0;
  const auto* block = static_cast<const Qe2DKnowledgeParameters*>(parameters);
  if (block->labelCount && !block->labels) return 0;
  if (!construct(context, object)) return 0;
  Qe2DKnowledge* k = self(object);
  k->specialLabel = block->specialLabel;
  k->maxElementsPerSymbol = static_cast<uint8_t>(block->maxElementsPerSymbol > 255 ? 255 : block->maxElementsPerSymbol);
  for (uint32_t i = 0; i < block->labelCount; ++i)
    if (!appendLabel(context, k, block->labels[i].data, block->labels[i].length,
                     block->sizeClasses ? block->sizeClasses + 2 * i : nullptr,
                     block->labelFlags ? block->labelFlags[i] : 0)) {
      destroy(context, object);
      return 0;
    }
  return 1;
}

template <typename T>
bool copyArray(Context* context, T*& to, const T* from, uint32_t count) {
  to = nullptr;
  if (!count) return true;
  uint32_t capacity = 0;
  if (!grow(context, to, capacity, count)) return false;
  std::memcpy(to, from, sizeof(T) * count);
  return true;
}

int32_t copy(Context* context, void* object, const void* source) {
  if (!construct(context, object)) return 0;
  Qe2DKnowledge* k = self(object);
  const auto* s = static_cast<const Qe2DKnowledge*>(source);
  bool ok = true;
  for (uint32_t i = 0; ok && i < s->labelCount; ++i)
    ok = appendLabel(context, k, s->labels[i].data, s->labels[i].length, s->sizeClasses + 2 * i, s->labelFlags[i]);
  ok = ok && copyArray(context, k->heightRatios, s->heightRatios, s->classCount);
  if (ok) k->classCount = s->classCount;
  ok = ok && copyArray(context, k->sizeEntries, s->sizeEntries, s->sizeEntryCount * 2);
  if (ok) k->sizeEntryCount = s->sizeEntryCount;
  k->specialLabel = s->specialLabel;
  k->maxElementsPerSymbol = s->maxElementsPerSymbol;
  ok = ok && grow(context, k->prototypes, k->prototypeCapacity, s->prototypeCount);
  for (uint32_t i = 0; ok && i < s->prototypeCount; ++i) {
    Qe2DPrototype& p = k->prototypes[k->prototypeCount];
    p = s->prototypes[i];
    p.points = nullptr;
    ++k->prototypeCount;
    ok = copyArray(context, p.points, s->prototypes[i].points, s->prototypes[i].pointCount);
  }
  if (ok && s->hasTransitionModel) {
    k->transitions = s->transitions;
    for (const ModelArray& a : kModelArrays) setArray(k->transitions, a, nullptr);
    for (const ModelArray& a : kModelArrays) {
      const uint8_t* from = arrayAt(s->transitions, a);
      uint8_t* to = nullptr;
      ok = ok && (!from || copyArray(context, to, from, a.elementSize * a.count(s->transitions)));
      setArray(k->transitions, a, to);
    }
    k->hasTransitionModel = 1;
  }
  ok = ok && grow(context, k->components, k->componentCapacity, s->componentCount);
  for (uint32_t i = 0; ok && i < s->componentCount; ++i) {
    void* c = cloneHeld(context, s->components[i]);
    if (!c) ok = false;
    else k->components[k->componentCount++] = c;
  }
  if (ok) return 1;
  destroy(context, object);
  return 0;
}

// ---- the alphabet

int32_t getLabelCount(Context*, void* object) { return static_cast<int32_t>(self(object)->labelCount); }

int32_t indexOfLabel(Context*, void* object, const char* text, int32_t length) {
  const Qe2DKnowledge* k = self(object);
  if (!text) return 0xFFFF;
  const auto n = static_cast<uint32_t>(length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  for (uint32_t i = 0; i < k->labelCount && i < 0xFFFF; ++i)
    if (k->labels[i].length == n && std::memcmp(textOf(k->labels[i]), text, n) == 0) return static_cast<int32_t>(i);
  return 0xFFFF;
}

int32_t appendComponent(Context* context, void* object, void* component) {
  Qe2DKnowledge* k = self(object);
  if (!component) return 0;
  if (!grow(context, k->components, k->componentCapacity, uint64_t{k->componentCount} + 1)) {
    drop(context, component);
    return 0;
  }
  k->components[k->componentCount++] = component;
  return 1;
}

int32_t getCharacterCount(Context*, void* object) { return static_cast<int32_t>(self(object)->labelCount); }

int32_t getCharacterAt(Context* context, void* object, int32_t index, QeTextBuffer* out) {
  const Qe2DKnowledge* k = self(object);
  if (index < 0 || static_cast<uint32_t>(index) >= k->labelCount) {
    report(context, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  return out && appendText(context, *out, k->labels[index].data, k->labels[index].length) ? 1 : 0;
}

// ---- stored form: labels {length, bytes, two size classes, flags}, height ratios, size entries {a, b}, the
// special label, the element limit, prototypes {label, point count, points}. Every count is followed by
// its elements; arrays grow as elements arrive, so a count the stream cannot back fails at its end.

bool bytes(Context* context, void* stream, void* data, uint32_t count) {
  return !count || (stream && methodsOf<Qe2DStreamMethods>(stream)->transfer(context, stream, data, 1, count) != 0);
}
bool writeU32(Context* c, void* s, uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  return bytes(c, s, b, 4);
}
bool readU32(Context* c, void* s, uint32_t* v) {
  uint8_t b[4];
  if (!bytes(c, s, b, 4)) return false;
  *v = b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}
bool writeF32(Context* c, void* s, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return writeU32(c, s, v);
}
bool readF32(Context* c, void* s, float* f) {
  uint32_t v;
  if (!readU32(c, s, &v)) return false;
  std::memcpy(f, &v, 4);
  return true;
}
bool readCount(Context* c, void* s, uint32_t* v) { return readU32(c, s, v) && *v <= 0x7FFFFFFF; }

// The transition model (base form 512): offset, weight, size, alphabet size, attachment rows, the single
// indices, then each array as a presence byte and, when present, its little-endian elements.

bool storeTransitions(Context* c, void* s, const QeTransitionModel& m) {
  if (!writeF32(c, s, m.offset) || !writeF32(c, s, m.weight) || !writeU32(c, s, m.size) ||
      !writeU32(c, s, m.alphabetSize) || !writeU32(c, s, m.attachRows))
    return false;
  for (uint16_t QeTransitionModel::*index : kModelIndices)
    if (!writeU32(c, s, m.*index)) return false;
  for (const ModelArray& a : kModelArrays) {
    const uint8_t* data = arrayAt(m, a);
    uint8_t present = data ? 1 : 0;
    if (!bytes(c, s, &present, 1)) return false;
    const uint32_t count = data ? a.count(m) : 0;
    for (uint32_t e = 0; e < count; ++e) {
      if (a.elementSize == 1) {
        if (!bytes(c, s, const_cast<uint8_t*>(data + e), 1)) return false;
      } else {
        uint16_t v;
        std::memcpy(&v, data + 2 * e, 2);
        uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        if (!bytes(c, s, b, 2)) return false;
      }
    }
  }
  return true;
}

// Counts come from the stream: arrays grow as their elements arrive, so a count the stream cannot back fails at
// its end; sizes above the 16-bit index range are refused.
bool loadTransitions(Context* c, void* s, QeTransitionModel& m) {
  if (!readF32(c, s, &m.offset) || !readF32(c, s, &m.weight) || !readU32(c, s, &m.size) ||
      !readU32(c, s, &m.alphabetSize) || !readU32(c, s, &m.attachRows) || m.size > 0xFFFF ||
      m.alphabetSize > 0xFFFF || m.attachRows > 0xFFFF)
    return false;
  for (uint16_t QeTransitionModel::*index : kModelIndices) {
    uint32_t v = 0;
    if (!readU32(c, s, &v) || v > 0xFFFF) return false;
    m.*index = static_cast<uint16_t>(v);
  }
  for (const ModelArray& a : kModelArrays) {
    uint8_t present = 0;
    if (!bytes(c, s, &present, 1) || present > 1) return false;
    if (!present) continue;
    const uint64_t total = uint64_t{a.count(m)} * a.elementSize;
    uint8_t* data = nullptr;
    uint32_t used = 0, capacity = 0;
    bool ok = true;
    while (ok && used < total) {
      const uint32_t chunk = total - used < 4096 ? static_cast<uint32_t>(total - used) : 4096;
      ok = grow(c, data, capacity, uint64_t{used} + chunk) && bytes(c, s, data + used, chunk);
      used += chunk;
    }
    // Stored little-endian: 16-bit entries are put together byte by byte.
    for (uint32_t e = 0; ok && a.elementSize == 2 && e + 1 < used; e += 2) {
      const auto v = static_cast<uint16_t>(data[e] | data[e + 1] << 8);
      std::memcpy(data + e, &v, 2);
    }
    setArray(m, a, data);
    if (!ok) return false;
  }
  return true;
}

int32_t store(Context* context, void* object, void* s) {
  const Qe2DKnowledge* k = self(object);
  if (!writeU32(context, s, k->labelCount)) return 0;
  for (uint32_t i = 0; i < k->labelCount; ++i)
    if (!writeU32(context, s, k->labels[i].length) || !bytes(context, s, k->labels[i].data, k->labels[i].length) ||
        !bytes(context, s, k->sizeClasses + 2 * i, 2) || !writeU32(context, s, k->labelFlags[i]))
      return 0;
  if (!writeU32(context, s, k->classCount)) return 0;
  for (uint32_t i = 0; i < k->classCount; ++i)
    if (!writeF32(context, s, k->heightRatios[i])) return 0;
  if (!writeU32(context, s, k->sizeEntryCount)) return 0;
  for (uint32_t i = 0; i < 2 * k->sizeEntryCount; ++i)
    if (!writeF32(context, s, k->sizeEntries[i])) return 0;
  const uint8_t limit = k->maxElementsPerSymbol;
  if (!writeU32(context, s, static_cast<uint32_t>(k->specialLabel)) || !bytes(context, s, const_cast<uint8_t*>(&limit), 1) ||
      !writeU32(context, s, k->prototypeCount))
    return 0;
  for (uint32_t i = 0; i < k->prototypeCount; ++i) {
    const Qe2DPrototype& p = k->prototypes[i];
    if (!writeU32(context, s, p.label) || !writeU32(context, s, p.pointCount)) return 0;
    for (uint32_t j = 0; j < p.pointCount; ++j)
      if (!writeF32(context, s, p.points[j].x) || !writeF32(context, s, p.points[j].y)) return 0;
  }
  // Components (stages, extensions) as embedded objects of the core's object stream.
  if (!writeU32(context, s, k->componentCount)) return 0;
  for (uint32_t i = 0; i < k->componentCount; ++i)
    if (!qeObjectStreamMethods(s)->storeObject(context, s, k->components[i])) return 0;
  return !k->hasTransitionModel || storeTransitions(context, s, k->transitions) ? 1 : 0;
}

bool readText(Context* context, void* s, QeTextBuffer& text, uint32_t length) {
  while (length) {
    const uint32_t chunk = length < 256 ? length : 256;
    const uint32_t at = text.length;
    if (!appendText(context, text, nullptr, chunk) || !bytes(context, s, text.data + at, chunk)) return false;
    length -= chunk;
  }
  return true;
}

template <typename T>
bool pushValue(Context* context, T*& items, uint32_t& count, uint32_t& capacity, const T& value) {
  if (!grow(context, items, capacity, uint64_t{count} + 1)) return false;
  items[count++] = value;
  return true;
}

// A failed read keeps what was read; destruction frees it.
int32_t load(Context* context, void* object, void* s, int32_t version) {
  Qe2DKnowledge* k = self(object);
  void** components = k->components;
  const uint32_t componentCount = k->componentCount, componentCapacity = k->componentCapacity;
  k->components = nullptr;
  k->componentCount = k->componentCapacity = 0;
  freeFields(context, k);
  k->components = components;
  k->componentCount = componentCount;
  k->componentCapacity = componentCapacity;

  uint32_t n = 0;
  if (!readCount(context, s, &n)) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t length = 0, flags = 0;
    uint8_t classes[2];
    if (!readCount(context, s, &length) || !appendLabel(context, k, nullptr, 0, nullptr, 0) ||
        !readText(context, s, k->labels[k->labelCount - 1], length) || !bytes(context, s, classes, 2) ||
        !readU32(context, s, &flags))
      return 0;
    k->sizeClasses[2 * i] = classes[0];
    k->sizeClasses[2 * i + 1] = classes[1];
    k->labelFlags[i] = flags;
  }
  uint32_t capacity = 0;
  if (!readCount(context, s, &n)) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    float v;
    if (!readF32(context, s, &v) || !pushValue(context, k->heightRatios, k->classCount, capacity, v)) return 0;
  }
  if (!readCount(context, s, &n) || n > 0x3FFFFFFF) return 0;
  capacity = 0;
  uint32_t values = 0;
  for (uint32_t i = 0; i < 2 * n; ++i) {
    float v;
    if (!readF32(context, s, &v) || !pushValue(context, k->sizeEntries, values, capacity, v)) return 0;
    k->sizeEntryCount = values / 2;
  }
  uint32_t special = 0;
  uint8_t limit = 0;
  if (!readU32(context, s, &special) || !bytes(context, s, &limit, 1)) return 0;
  k->specialLabel = static_cast<int32_t>(special);
  k->maxElementsPerSymbol = limit;
  if (!readCount(context, s, &n)) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t label = 0, points = 0;
    if (!readU32(context, s, &label) || label > 0xFFFF || !readCount(context, s, &points)) return 0;
    if (!pushValue(context, k->prototypes, k->prototypeCount, k->prototypeCapacity,
                   Qe2DPrototype{static_cast<uint16_t>(label), 0, nullptr, 0}))
      return 0;
    Qe2DPrototype& p = k->prototypes[k->prototypeCount - 1];
    uint32_t pointCapacity = 0;
    for (uint32_t j = 0; j < points; ++j) {
      Qe2DPoint point;
      if (!readF32(context, s, &point.x) || !readF32(context, s, &point.y) ||
          !pushValue(context, p.points, p.pointCount, pointCapacity, point))
        return 0;
    }
  }
  if (!readCount(context, s, &n)) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t ok = 0;
    void* component = qeObjectStreamMethods(s)->loadObject(context, s, &ok);
    if (!ok) return 0;
    if (!component) continue;
    if (!grow(context, k->components, k->componentCapacity, uint64_t{k->componentCount} + 1)) {
      drop(context, component);
      return 0;
    }
    k->components[k->componentCount++] = component;
  }
  if (version < QE_2D_KNOWLEDGE_VERSION_TRANSITIONS) return 1;
  k->hasTransitionModel = 1;  // what was read is freed with the knowledge, whole or not
  return loadTransitions(context, s, k->transitions) ? 1 : 0;
}

uint32_t size() { return sizeof(Qe2DKnowledge); }
const QeConstructorTable kConstructors = {construct, copy, constructWith, nullptr};
const Qe2DKnowledgeMethods kMethods = {{destroy, &kDescriptors[kKnowledgeIndex]}, getLabelCount, load, store,
                                       indexOfLabel, appendComponent, nullptr};
const Qe2DAlphabetKnowledgeImpl kAlphabetImpl = {getCharacterCount, getCharacterAt};
const void* getInterface(Context*, int32_t id) { return id == QE_I2DAlphabetKnowledge ? &kAlphabetImpl : nullptr; }

}  // namespace

const QeClassRecord kKnowledgeClass = {size, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

}  // namespace twod

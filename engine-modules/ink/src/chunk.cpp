// Ink chunks: the definition of one channel of a stroke format (name, value type, unit, attributes).
#include "tables.h"

namespace ink {
namespace {

struct StandardChannel {
  const char* name;
  const char* dimension;
  uint32_t type;
  const char* defaultUnit;
};

const StandardChannel kStandard[] = {
    {"X", "m", QE_VALUE_TYPE_FLOAT32, nullptr},       {"Y", "m", QE_VALUE_TYPE_FLOAT32, nullptr},
    {"W", "1", QE_VALUE_TYPE_FLOAT32, nullptr},       {"T", "s", QE_VALUE_TYPE_INT32, "\xC2\xB5s"},
    {"F", "N", QE_VALUE_TYPE_FLOAT32, nullptr},       {"OTx", "rad", QE_VALUE_TYPE_FLOAT32, "rad"},
    {"OTy", "rad", QE_VALUE_TYPE_FLOAT32, "rad"},     {"OA", "rad", QE_VALUE_TYPE_FLOAT32, "rad"},
    {"OE", "rad", QE_VALUE_TYPE_FLOAT32, "rad"},      {"OR", "rad", QE_VALUE_TYPE_FLOAT32, "rad"},
};

void clearUnit(Context* context, Chunk* chunk) {
  release(context, chunk->unit);
  chunk->unit = nullptr;
  dimensionless(&chunk->unitExpression);
  chunk->definedFields &= ~kFieldUnit;
}

// The new name and unit are made before anything is let go, so a failure leaves the chunk as it was.
int32_t setName(Context* context, Chunk* chunk, const char* name) {
  if (!chunk) return 0;
  auto dropOwnName = [&] {
    if (chunk->standardIndex == 0) release(context, const_cast<char*>(chunk->name));
  };
  if (!name) {
    dropOwnName();
    chunk->name = nullptr;
    return 1;
  }
  for (uint32_t row = 0; row < 10; ++row) {
    const StandardChannel& standard = kStandard[row];
    if (!sameText(name, standard.name)) continue;
    char* unit = nullptr;
    QeMeasurement parsed;
    if (standard.defaultUnit) {
      if (!(unit = duplicateText(context, standard.defaultUnit))) return 0;
      if (!units(context)->parse(context, &parsed, unit)) {
        release(context, unit);
        report(context, QE_INTERNAL_ERROR);
        return 0;
      }
    }
    dropOwnName();
    chunk->name = standard.name;
    chunk->standardIndex = row + 1;
    chunk->type = standard.type;
    clearUnit(context, chunk);
    if (!unit) return 1;
    chunk->unit = unit;
    chunk->unitExpression = parsed;
    chunk->definedFields |= kFieldUnit;
    return 1;
  }
  if (chunk->standardIndex != 0) return 1;  // a standard channel keeps its name
  char* copy = duplicateText(context, name);
  if (!copy) return 0;
  dropOwnName();
  chunk->name = copy;
  return 1;
}

int32_t construct(Context* context, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeInkChunkParameters)) || !parameters) {
    report(context, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  if (!constructBase(context, object, QE_ValueObjectBase)) return 0;
  auto* chunk = static_cast<Chunk*>(object);
  chunk->standardIndex = 0;
  chunk->name = nullptr;
  chunk->type = QE_VALUE_TYPE_FLOAT32;
  chunk->definedFields = 0;
  chunk->unit = nullptr;
  dimensionless(&chunk->unitExpression);
  chunk->resolution = chunk->quantization = chunk->min = chunk->max = 0;
  chunk->appliedFactor = 1.0;
  if (setName(context, chunk, static_cast<const QeInkChunkParameters*>(parameters)->name)) return 1;
  kChunkMethods.destroy(context, object);
  return 0;
}

void destroy(Context* context, void* object) {
  auto* chunk = static_cast<Chunk*>(object);
  if (chunk->standardIndex == 0) release(context, const_cast<char*>(chunk->name));
  release(context, chunk->unit);
  chunk->name = nullptr;
  chunk->unit = nullptr;
  destroyBase(context, object, QE_ValueObjectBase);
}

int32_t copy(Context* context, void* object, const void* from) {
  if (!copyBase(context, object, from, QE_ValueObjectBase)) return 0;
  auto* chunk = static_cast<Chunk*>(object);
  const auto* source = static_cast<const Chunk*>(from);
  chunk->standardIndex = source->standardIndex;
  chunk->type = source->type;
  chunk->definedFields = source->definedFields;
  chunk->resolution = source->resolution;
  chunk->quantization = source->quantization;
  chunk->min = source->min;
  chunk->max = source->max;
  chunk->appliedFactor = source->appliedFactor;
  chunk->name = source->standardIndex ? source->name : nullptr;
  chunk->unit = nullptr;
  dimensionless(&chunk->unitExpression);
  bool ok = true;
  if (source->standardIndex == 0 && source->name) ok = (chunk->name = duplicateText(context, source->name)) != nullptr;
  if (ok && source->unit) {
    ok = (chunk->unit = duplicateText(context, source->unit)) != nullptr;
    if (ok) chunk->unitExpression = source->unitExpression;
  }
  if (ok) return 1;
  destroy(context, object);
  return 0;
}

int32_t equals(Context*, const Chunk* a, const Chunk* b) {
  if (a == b) return a != nullptr;
  if (!a || !b || a->standardIndex != b->standardIndex) return 0;
  if (a->standardIndex == 0 && !(a->name == b->name || sameText(a->name, b->name))) return 0;
  if (a->type != b->type || a->definedFields != b->definedFields) return 0;
  const uint32_t f = a->definedFields;
  if ((f & kFieldUnit) && !sameText(a->unit, b->unit)) return 0;
  if ((f & kFieldResolution) && !(a->resolution == b->resolution)) return 0;
  if ((f & kFieldQuantization) && !(a->quantization == b->quantization)) return 0;
  if ((f & kFieldMin) && !(a->min == b->min)) return 0;
  if ((f & kFieldMax) && !(a->max == b->max)) return 0;
  if ((f & kFieldAppliedFactor) && !(a->appliedFactor == b->appliedFactor)) return 0;
  return 1;
}

void hash(Context*, const Chunk* chunk, const Hasher* h, void* state) {
  if (!chunk) return;
  auto feed = [&](const void* bytes, size_t count) {
    h->add(static_cast<HashState*>(state), bytes, static_cast<uint32_t>(count));
  };
  feed(&chunk->standardIndex, 4);
  if (chunk->standardIndex == 0 && chunk->name)
    feed(chunk->name, std::strlen(chunk->name));
  feed(&chunk->type, 4);
  feed(&chunk->definedFields, 4);
  const uint32_t f = chunk->definedFields;
  if ((f & kFieldUnit) && chunk->unit) feed(chunk->unit, std::strlen(chunk->unit));
  if (f & kFieldResolution) feed(&chunk->resolution, 4);
  if (f & kFieldQuantization) feed(&chunk->quantization, 4);
  if (f & kFieldMin) feed(&chunk->min, 4);
  if (f & kFieldMax) feed(&chunk->max, 4);
  if (f & kFieldAppliedFactor) feed(&chunk->appliedFactor, 8);
}

int32_t setType(Context* context, Chunk* chunk, uint32_t type) {
  if (!chunk) return 0;
  if (type == chunk->type) return 1;
  if (chunk->standardIndex == QE_CHANNEL_X || chunk->standardIndex == QE_CHANNEL_Y) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  if (type != QE_VALUE_TYPE_FLOAT32 && type != QE_VALUE_TYPE_INT32 && type != QE_VALUE_TYPE_INT64) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  chunk->type = type;
  return 1;
}

int32_t reset(Context* context, Chunk* chunk, uint32_t mask) {
  if (!chunk) return 0;
  if (mask & kFieldUnit) clearUnit(context, chunk);
  if (mask & kFieldResolution) chunk->resolution = 0;
  if (mask & kFieldQuantization) chunk->quantization = 0;
  if (mask & kFieldMin) chunk->min = 0;
  if (mask & kFieldMax) chunk->max = 0;
  if (mask & kFieldAppliedFactor) chunk->appliedFactor = 1.0;
  chunk->definedFields &= ~mask;
  return 1;
}

int32_t setUnit(Context* context, Chunk* chunk, const char* text) {
  if (!chunk) return 0;
  const MeasurementUnits* u = units(context);
  QeMeasurement parsed;
  if (!text || !u->parse(context, &parsed, text)) {
    report(context, QE_INVALID_ARGUMENT);
    return 0;
  }
  if (chunk->standardIndex != 0) {
    QeMeasurement dimension;
    if (!u->parse(context, &dimension, kStandard[chunk->standardIndex - 1].dimension)) {
      report(context, QE_INTERNAL_ERROR);
      return 0;
    }
    if (!u->isCompatible(context, &parsed, &dimension)) {
      report(context, QE_INVALID_ARGUMENT);
      return 0;
    }
  }
  char* copy = duplicateText(context, text);
  if (!copy) return 0;
  release(context, chunk->unit);
  chunk->unit = copy;
  chunk->unitExpression = parsed;
  chunk->definedFields |= kFieldUnit;
  return 1;
}

const char* getUnit(Context* context, const Chunk* chunk) {
  if (!chunk) return nullptr;
  if (chunk->definedFields & kFieldUnit) return chunk->unit;
  report(context, QE_INVALID_STATE);
  return nullptr;
}

template <float Chunk::*Field, uint32_t Bit>
int32_t setFloat(Context*, Chunk* chunk, float value) {
  if (!chunk) return 0;
  chunk->*Field = value;
  chunk->definedFields |= Bit;
  return 1;
}

template <float Chunk::*Field, uint32_t Bit>
int32_t getFloat(Context* context, const Chunk* chunk, float* out) {
  if (!chunk || !out) return 0;
  if (!(chunk->definedFields & Bit)) {
    report(context, QE_INVALID_STATE);
    return 0;
  }
  *out = chunk->*Field;
  return 1;
}

int32_t setAppliedFactor(Context*, Chunk* chunk, double factor) {
  if (!chunk) return 0;
  chunk->appliedFactor = factor;
  chunk->definedFields |= kFieldAppliedFactor;
  return 1;
}

uint32_t instanceSize() { return sizeof(Chunk); }
const QeConstructorTable kConstructors = {nullptr, copy, construct, nullptr};

}  // namespace

uint32_t valueSize(uint32_t valueType) {
  switch (valueType) {
    case QE_VALUE_TYPE_FLOAT32:
    case QE_VALUE_TYPE_INT32: return 4;
    case QE_VALUE_TYPE_INT64: return 8;
    case QE_VALUE_TYPE_BOOL: return 1;
    default: return 0;
  }
}

const ChunkMethods kChunkMethods = {
    destroy,
    descriptorAt(kChunkIndex),
    equals,
    hash,
    setName,
    setType,
    reset,
    setUnit,
    getUnit,
    setFloat<&Chunk::resolution, kFieldResolution>,
    getFloat<&Chunk::resolution, kFieldResolution>,
    setFloat<&Chunk::quantization, kFieldQuantization>,
    getFloat<&Chunk::quantization, kFieldQuantization>,
    setFloat<&Chunk::min, kFieldMin>,
    getFloat<&Chunk::min, kFieldMin>,
    setFloat<&Chunk::max, kFieldMax>,
    getFloat<&Chunk::max, kFieldMax>,
    setAppliedFactor,
};

static const void* chunkInterface(Context*, int32_t id) { return id == QE_IPrintable ? &kInkPrintable : nullptr; }
const QeClassRecord kChunkClass = {instanceSize, &kChunkMethods, &kConstructors, chunkInterface, nullptr, nullptr};

}  // namespace ink

// The numeric model (663 on the abstract 577): the stored parameters and glyph tables that prepare a line of
// handwriting for the parser. Both types stay out of the module's descriptors: the element stage registers
// them in a private engine context of its own. Its stored form is read for versions 256 to 264.
#include <initializer_list>

#include "../src/stream.h"
#include "../src/tables.h"

namespace math {
namespace {

constexpr int32_t kClassifierType = 532;
constexpr int kMaxRows = 7;     // rows of the pair grid, the free row included
constexpr int kMaxClasses = 64;

QeMathNumericModel* self(void* object) { return static_cast<QeMathNumericModel*>(object); }

// ---- glyph tables

void freeTables(Context* c, QeMathGlyphTables* t) {
  if (!t) return;
  for (void* block : {static_cast<void*>(t->rowValues), static_cast<void*>(t->rowOfChar),
                      static_cast<void*>(t->classCodes), static_cast<void*>(t->firstClassOfChar),
                      static_cast<void*>(t->secondClassOfChar), static_cast<void*>(t->classLayout),
                      static_cast<void*>(t->classIsFull), static_cast<void*>(t->pairOfCharFirst),
                      static_cast<void*>(t->pairOfCharSecond), static_cast<void*>(t->pairOfCharFreeFirst),
                      static_cast<void*>(t->pairOfCharFreeSecond), static_cast<void*>(t->pairRowValue),
                      static_cast<void*>(t->pairClass)})
    release(c, block);
  release(c, t);
}

// Copies share the tables: the last holder frees them.
void dropTables(Context* c, QeMathGlyphTables* t) {
  if (t && --t->references == 0) freeTables(c, t);
}

// Built-in layout by class code: two values and whether the class is full size.
void builtInLayout(int32_t code, float* values, uint8_t* full) {
  struct Entry {
    float a, b;
    uint8_t full;
  };
  static const Entry kLayouts[] = {
      {0, 1, 1},     {0, 2, 1},      {1, 2, 1},     {1, 3, 1},     {0, 1.5f, 1},  {0, 2.5f, 1},
      {1, 2.5f, 1},  {0.5f, 2, 1},   {0.5f, 1.5f, 1}, {0.5f, 2.5f, 1}, {-1.5f, 0.75f, 0}, {-0.25f, 0.5f, 0},
      {0.5f, 0.75f, 0}, {0.25f, 0.5f, 0}, {0, 0.25f, 0}, {-1, 1, 1}, {0.5f, 3, 1}, {1.5f, 1.5f, 1},
      {-1, 1.5f, 1}, {0, 0.75f, 1},  {0.5f, 3, 1},  {-1, 0.5f, 0}, {-0.75f, 0.25f, 0}, {-1.25f, 0.25f, 0},
  };
  const bool known = code >= 0 && code < static_cast<int32_t>(sizeof kLayouts / sizeof kLayouts[0]);
  values[0] = known ? kLayouts[code].a : 0.0f;
  values[1] = known ? kLayouts[code].b : 0.0f;
  values[2] = 0.0f;
  *full = known ? kLayouts[code].full : 1;
}

// An array of `count` elements read as they arrive: a count the stream cannot back fails at its end.
template <typename T>
bool readArray(Context* c, void* s, T** out, uint32_t count) {
  uint8_t* block = nullptr;
  const bool ok = stream::readGrowing(c, s, &block, count * static_cast<uint32_t>(sizeof(T)));
  *out = reinterpret_cast<T*>(block);
  if (!ok || !count) return ok;
  if constexpr (sizeof(T) == 4) {  // little-endian words
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* b = block + 4 * i;
      const uint32_t v = b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
      std::memcpy(block + 4 * i, &v, 4);
    }
  }
  return true;
}

bool padding(Context* c, void* s) { return qeObjectStreamMethods(s)->transferPadding(c, s) != 0; }

// A per-character row or class: -1, or an index below both the table's count and the grid's limit.
bool validIndices(const int8_t* values, uint32_t count, int32_t limit) {
  for (uint32_t i = 0; i < count; ++i)
    if (values[i] != -1 && (values[i] < 0 || values[i] >= limit)) return false;
  return true;
}

// Pair indices in order of first use over the 7 x 64 grid of (row, class); the last two combinations use the
// free row m (the number of leading non-zero row values).
bool derivePairs(Context* c, QeMathGlyphTables* t, uint32_t n) {
  int32_t m = 0;
  while (m < t->rowCount && t->rowValues[m] != 0) ++m;
  if (m >= kMaxRows) {
    report(c, QE_INVALID_ARGUMENT);  // the free row must lie on the grid
    return false;
  }
  int8_t grid[kMaxRows][kMaxClasses];
  std::memset(grid, -1, sizeof grid);
  int32_t rows[kMaxRows * kMaxClasses];
  int8_t classes[kMaxRows * kMaxClasses];
  int32_t pairs = 0;
  int8_t** outs[4] = {&t->pairOfCharFirst, &t->pairOfCharSecond, &t->pairOfCharFreeFirst, &t->pairOfCharFreeSecond};
  for (int8_t** o : outs) {
    uint32_t capacity = 0;
    if (!grow(c, *o, capacity, n + 3)) return false;
  }
  for (uint32_t ch = 0; ch < n + 3; ++ch) {
    const int32_t row = t->rowOfChar[ch];
    const int32_t combos[4][2] = {{row, t->firstClassOfChar[ch]},
                                  {row, t->secondClassOfChar[ch]},
                                  {m, t->firstClassOfChar[ch]},
                                  {m, t->secondClassOfChar[ch]}};
    for (int k = 0; k < 4; ++k) {
      const int32_t r = combos[k][0], cl = combos[k][1];
      int8_t pair = -1;
      if (r >= 0 && cl >= 0) {
        if (grid[r][cl] < 0) {
          if (pairs >= 127) {  // pair indices are signed bytes
            report(c, QE_LIMIT_EXCEEDED);
            return false;
          }
          grid[r][cl] = static_cast<int8_t>(pairs);
          rows[pairs] = k < 2 ? t->rowValues[r] : 0;
          classes[pairs] = static_cast<int8_t>(cl);
          ++pairs;
        }
        pair = grid[r][cl];
      }
      (*outs[k])[ch] = pair;
    }
  }
  t->pairCount = static_cast<int8_t>(pairs);
  uint32_t c1 = 0, c2 = 0;
  if (pairs && (!grow(c, t->pairRowValue, c1, static_cast<uint32_t>(pairs)) ||
                !grow(c, t->pairClass, c2, static_cast<uint32_t>(pairs))))
    return false;
  if (pairs) {
    std::memcpy(t->pairRowValue, rows, sizeof(int32_t) * static_cast<uint32_t>(pairs));
    std::memcpy(t->pairClass, classes, static_cast<uint32_t>(pairs));
  }
  return true;
}

// The table body of version `version` over n characters into t (zero-filled, the caller's).
bool readTables(Context* c, void* s, QeMathGlyphTables* t, uint32_t version, uint32_t n) {
  uint8_t byte = 0;
  if (!stream::bytes(c, s, &byte, 1)) return false;
  t->rowCount = static_cast<int8_t>(byte);
  if (t->rowCount < 0 || !padding(c, s) || !readArray(c, s, &t->rowValues, static_cast<uint32_t>(t->rowCount)))
    return false;
  if (!readArray(c, s, &t->rowOfChar, n + 3)) return false;
  if (!stream::bytes(c, s, &byte, 1)) return false;
  t->classCount = static_cast<int8_t>(byte);
  if (t->classCount < 0 || !padding(c, s) || !readArray(c, s, &t->classCodes, static_cast<uint32_t>(t->classCount)))
    return false;
  if (!readArray(c, s, &t->firstClassOfChar, n + 3) || !readArray(c, s, &t->secondClassOfChar, n + 3)) return false;
  const int32_t rowLimit = t->rowCount < kMaxRows ? t->rowCount : kMaxRows;
  const int32_t classLimit = t->classCount < kMaxClasses ? t->classCount : kMaxClasses;
  if (!validIndices(t->rowOfChar, n + 3, rowLimit) || !validIndices(t->firstClassOfChar, n + 3, classLimit) ||
      !validIndices(t->secondClassOfChar, n + 3, classLimit)) {
    report(c, QE_INVALID_ARGUMENT);
    return false;
  }
  const uint32_t classes = static_cast<uint32_t>(t->classCount);
  uint32_t capacity = 0, fullCapacity = 0;
  if (classes && (!grow(c, t->classLayout, capacity, 3 * classes) || !grow(c, t->classIsFull, fullCapacity, classes)))
    return false;
  for (uint32_t k = 0; k < classes; ++k) {
    if (version >= 512) {
      uint8_t full = 0;
      if (!stream::readF32(c, s, &t->classLayout[3 * k]) || !stream::readF32(c, s, &t->classLayout[3 * k + 1]) ||
          !stream::readF32(c, s, &t->classLayout[3 * k + 2]) || !stream::bytes(c, s, &full, 1))
        return false;
      t->classIsFull[k] = full != 0;
    } else {
      builtInLayout(t->classCodes[k], &t->classLayout[3 * k], &t->classIsFull[k]);
    }
  }
  if (version >= 274 && version <= 512) {
    uint8_t* dropped = nullptr;
    const bool ok = stream::readGrowing(c, s, &dropped, 4 * (n + 3));
    release(c, dropped);
    if (!ok) return false;
  }
  return derivePairs(c, t, n);
}

bool writeTables(Context* c, void* s, const QeMathGlyphTables* t, uint32_t n) {
  auto words = [&](const int32_t* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      if (!stream::writeU32(c, s, static_cast<uint32_t>(values[i]))) return false;
    return true;
  };
  uint8_t rows = static_cast<uint8_t>(t->rowCount), classes = static_cast<uint8_t>(t->classCount);
  if (!stream::bytes(c, s, &rows, 1) || !padding(c, s) || !words(t->rowValues, rows) ||
      !stream::bytes(c, s, t->rowOfChar, n + 3) || !stream::bytes(c, s, &classes, 1) || !padding(c, s) ||
      !words(t->classCodes, classes) || !stream::bytes(c, s, t->firstClassOfChar, n + 3) ||
      !stream::bytes(c, s, t->secondClassOfChar, n + 3))
    return false;
  for (uint32_t k = 0; k < classes; ++k) {
    uint8_t full = t->classIsFull[k];
    if (!stream::writeF32(c, s, t->classLayout[3 * k]) || !stream::writeF32(c, s, t->classLayout[3 * k + 1]) ||
        !stream::writeF32(c, s, t->classLayout[3 * k + 2]) || !stream::bytes(c, s, &full, 1))
      return false;
  }
  return true;
}

// ---- the object

void clearRuntime(QeMathNumericModel* m) {
  m->alphabet = nullptr;
  m->auxObject = nullptr;
  m->splitMode = 0;
  m->specialLabel = 0xFFFF;
  m->scoringEnabled = 0;
  m->acceptAll = 0;
}

void destroy(Context* c, void* object) {
  QeMathNumericModel* m = self(object);
  dropTables(c, m->parameters.glyphTables);
  m->parameters.glyphTables = nullptr;
  drop(c, m->parameters.classifierModel);
  m->parameters.classifierModel = nullptr;
  drop(c, m->auxObject);
  m->auxObject = nullptr;
  destroyBase(c, object, QE_ValueObjectBase);
}

int32_t construct(Context* c, void* object) {
  QeMathNumericModel* m = self(object);
  std::memset(&m->parameters, 0, sizeof m->parameters);
  clearRuntime(m);
  return constructBase(c, object, QE_ValueObjectBase) ? 1 : 0;
}

// A copy shares the tables, the classifier and the auxiliary object (each held once more).
int32_t copy(Context* c, void* object, const void* source) {
  if (!construct(c, object)) return 0;
  QeMathNumericModel* m = self(object);
  const auto* from = static_cast<const QeMathNumericModel*>(source);
  m->parameters = from->parameters;
  m->parameters.classifierModel = nullptr;
  m->parameters.glyphTables = nullptr;
  if (from->parameters.glyphTables) {
    m->parameters.glyphTables = from->parameters.glyphTables;
    ++m->parameters.glyphTables->references;
  }
  m->scoringEnabled = m->parameters.hasClassifier;
  if (from->parameters.classifierModel) {
    m->parameters.classifierModel = hold(c, from->parameters.classifierModel);
    if (!m->parameters.classifierModel) {
      destroy(c, object);
      return 0;
    }
  }
  if (from->auxObject) {
    m->auxObject = hold(c, from->auxObject);
    if (!m->auxObject) {
      destroy(c, object);
      return 0;
    }
  }
  return 1;
}

// The block is copied as it is; its tables and classifier are then the model's own.
int32_t constructWith(Context* c, void* object, const void* parameters, int32_t size) {
  if (size != static_cast<int32_t>(sizeof(QeMathNumericModelParameters)) || !parameters) return 0;
  if (!construct(c, object)) return 0;
  QeMathNumericModel* m = self(object);
  std::memcpy(&m->parameters, parameters, sizeof m->parameters);
  if (m->parameters.glyphTables && m->parameters.glyphTables->references == 0) m->parameters.glyphTables->references = 1;
  m->scoringEnabled = m->parameters.hasClassifier;
  return 1;
}

const QeMathClassifierFunctions* classifierFunctions(Context* c) {
  const auto* types = services(c)->types;
  if (!types->lookupType(c, kClassifierType)) return nullptr;
  return static_cast<const QeMathClassifierFunctions*>(types->getFunctionTable(c, kClassifierType));
}

int32_t load(Context* c, void* object, void* s, int32_t storedVersion) {
  QeMathNumericModel* m = self(object);
  QeMathNumericModelParameters& p = m->parameters;
  const auto v = static_cast<uint32_t>(storedVersion);
  if (v < 256 || v > QE_MATH_NUMERIC_MODEL_VERSION) {
    report(c, QE_INVALID_VERSION);
    return 0;
  }
  auto f32s = [&](float* values, int count) {
    for (int i = 0; i < count; ++i)
      if (!stream::readF32(c, s, &values[i])) return false;
    return true;
  };
  auto i32 = [&](int32_t* value) { return stream::readU32(c, s, reinterpret_cast<uint32_t*>(value)); };
  if (!f32s(p.splitRatios, 4)) return 0;
  p.splitSwitches[0] = 0, p.splitSwitches[1] = 1, p.splitSwitches[2] = 0;
  if (v >= 262) {
    if (!stream::bytes(c, s, p.splitSwitches, 3)) return 0;
  } else if (v >= 259) {
    if (!stream::bytes(c, s, p.splitSwitches, 1)) return 0;
  }
  if (!f32s(p.splitLengths, 6)) return 0;
  p.splitCount = 6;
  p.splitScale = 3.53f;
  if (v > 259 && (!stream::bytes(c, s, &p.splitCount, 1) || !stream::readF32(c, s, &p.splitScale))) return 0;
  uint8_t glyphs = 1;
  if (v >= 258 && !stream::bytes(c, s, &glyphs, 1)) return 0;
  if (glyphs) {
    uint16_t tableVersion = 0;
    if (!stream::readU16(c, s, &tableVersion)) return 0;
    auto* t = static_cast<QeMathGlyphTables*>(services(c)->memory->allocate(c, sizeof(QeMathGlyphTables), 1));
    if (!t) return 0;
    std::memset(t, 0, sizeof *t);
    t->references = 1;
    dropTables(c, p.glyphTables);
    p.glyphTables = t;  // freed with the model when the rest fails
    if (!stream::readU16(c, s, &p.glyphTableCount) || !readTables(c, s, t, tableVersion, p.glyphTableCount)) return 0;
    if (!stream::readF32(c, s, &p.boxCostWeight) || !stream::readF32(c, s, &p.nestCostWeight) ||
        !stream::bytes(c, s, &p.layoutSwitch, 1))
      return 0;
    p.layoutCostScale = 1.0f;
    p.layoutCostBias = 0.5f;
    float dropped[2];
    if (v > 256 ? !f32s(&p.layoutCostScale, 2) : !f32s(dropped, 2)) return 0;
    if (!stream::readF32(c, s, &p.layoutCostCap)) return 0;
    p.layoutOption = 0;
    if (v > 260 && !i32(&p.layoutOption)) return 0;
    if (!stream::readF32(c, s, &p.gapCentre) || !stream::readF32(c, s, &p.fallbackGapReference) ||
        !stream::readF32(c, s, &p.endGapReference))
      return 0;
    p.boundaryGapCentre = 0.4f;
    if (v > 256 && !stream::readF32(c, s, &p.boundaryGapCentre)) return 0;
    if (!f32s(p.gapProfiles, 36) || !stream::readF32(c, s, &p.gapSlope) ||
        !stream::bytes(c, s, &p.requireBoundaryMarks, 1) || !stream::readF32(c, s, &p.gapReferenceFactor) ||
        !stream::readF32(c, s, &p.profileReferenceFactor) || !i32(&p.labelCostCap) ||
        !i32(&p.segmentCostThreshold) || !i32(&p.gapCostCap) || !i32(&p.profileCostCap))
      return 0;
  }
  p.hasClassifier = 0;
  p.labelCost = 0;
  p.candidateStartThreshold = p.boundaryThreshold = p.strongBoundaryThreshold = 0;
  if (v <= 262) {
    m->scoringEnabled = 0;
    return 1;
  }
  if (!stream::bytes(c, s, &p.hasClassifier, 1)) return 0;
  if (p.hasClassifier) {
    if (!i32(&p.labelCost)) return 0;
    // The classifier's type reads it; without that type the model cannot load.
    const QeMathClassifierFunctions* classifier = classifierFunctions(c);
    if (!classifier || !classifier->load) {
      report(c, QE_NO_SUCH_TYPE);
      return 0;
    }
    drop(c, p.classifierModel);
    p.classifierModel = classifier->load(c, s);
    if (!p.classifierModel || !f32s(&p.candidateStartThreshold, 3)) return 0;
  }
  m->scoringEnabled = p.hasClassifier;
  if (v == 263) return 1;
  uint8_t aux = 0;
  if (!stream::bytes(c, s, &aux, 1)) return 0;
  if (!aux) return 1;
  int32_t ok = 0;
  void* loaded = qeObjectStreamMethods(s)->loadObject(c, s, &ok);
  if (!ok) return 0;
  drop(c, m->auxObject);
  m->auxObject = loaded;
  return stream::readF32(c, s, &p.auxScale) ? 1 : 0;
}

int32_t storageVersion(Context*) { return QE_MATH_NUMERIC_MODEL_VERSION; }

int32_t store(Context* c, void* object, void* s) {
  const QeMathNumericModel* m = self(object);
  const QeMathNumericModelParameters& p = m->parameters;
  auto f32s = [&](const float* values, int count) {
    for (int i = 0; i < count; ++i)
      if (!stream::writeF32(c, s, values[i])) return false;
    return true;
  };
  auto i32 = [&](int32_t value) { return stream::writeU32(c, s, static_cast<uint32_t>(value)); };
  uint8_t switches[3] = {p.splitSwitches[0], p.splitSwitches[1], p.splitSwitches[2]};
  uint8_t count = p.splitCount;
  if (!f32s(p.splitRatios, 4) || !stream::bytes(c, s, switches, 3) || !f32s(p.splitLengths, 6) ||
      !stream::bytes(c, s, &count, 1) || !stream::writeF32(c, s, p.splitScale))
    return 0;
  uint8_t glyphs = p.glyphTables ? 1 : 0;
  if (!stream::bytes(c, s, &glyphs, 1)) return 0;
  if (glyphs) {
    uint8_t layoutSwitch = p.layoutSwitch, marks = p.requireBoundaryMarks;
    if (!stream::writeU16(c, s, 513) || !stream::writeU16(c, s, p.glyphTableCount) ||
        !writeTables(c, s, p.glyphTables, p.glyphTableCount) || !stream::writeF32(c, s, p.boxCostWeight) ||
        !stream::writeF32(c, s, p.nestCostWeight) || !stream::bytes(c, s, &layoutSwitch, 1) ||
        !f32s(&p.layoutCostScale, 3) || !i32(p.layoutOption) || !stream::writeF32(c, s, p.gapCentre) ||
        !stream::writeF32(c, s, p.fallbackGapReference) || !stream::writeF32(c, s, p.endGapReference) ||
        !stream::writeF32(c, s, p.boundaryGapCentre) || !f32s(p.gapProfiles, 36) || !stream::writeF32(c, s, p.gapSlope) ||
        !stream::bytes(c, s, &marks, 1) || !stream::writeF32(c, s, p.gapReferenceFactor) ||
        !stream::writeF32(c, s, p.profileReferenceFactor) || !i32(p.labelCostCap) || !i32(p.segmentCostThreshold) ||
        !i32(p.gapCostCap) || !i32(p.profileCostCap))
      return 0;
  }
  uint8_t classifier = p.hasClassifier && p.classifierModel ? 1 : 0;
  if (!stream::bytes(c, s, &classifier, 1)) return 0;
  if (classifier) {
    const QeMathClassifierFunctions* functions = classifierFunctions(c);
    if (!i32(p.labelCost) || !functions || !functions->store || !functions->store(c, p.classifierModel, s) ||
        !f32s(&p.candidateStartThreshold, 3))
      return 0;
  }
  uint8_t aux = m->auxObject ? 1 : 0;
  if (!stream::bytes(c, s, &aux, 1)) return 0;
  if (!aux) return 1;
  return qeObjectStreamMethods(s)->storeObject(c, s, m->auxObject) && stream::writeF32(c, s, p.auxScale) ? 1 : 0;
}

// ---- operations

// Memory of the glyph tables; a model without tables answers 0.
uint32_t tablesSize(Context*, void* object) {
  const QeMathNumericModel* m = self(object);
  const QeMathGlyphTables* t = m->parameters.glyphTables;
  if (!t) return 0;
  const uint32_t n = m->parameters.glyphTableCount;
  return static_cast<uint32_t>(sizeof(QeMathGlyphTables)) + 4u * static_cast<uint32_t>(t->rowCount) + 7u * (n + 3) +
         17u * static_cast<uint32_t>(t->classCount) + 5u * static_cast<uint32_t>(t->pairCount);
}
int32_t setAlphabet(Context*, void* object, void* alphabet) {
  self(object)->alphabet = alphabet;
  return 1;
}
void* getAlphabet(Context*, void* object) { return self(object)->alphabet; }
QeMathGlyphTables* glyphTables(Context*, void* object) { return self(object)->parameters.glyphTables; }
int32_t classCount(Context*, void* object) {
  const QeMathGlyphTables* t = self(object)->parameters.glyphTables;
  return t ? t->classCount : 0;
}
void* classifierModel(Context*, void* object) { return self(object)->parameters.classifierModel; }
int32_t setFirstGapProfile(Context*, void* object, uint32_t word) {
  std::memcpy(&self(object)->parameters.gapProfiles[0], &word, 4);
  return 1;
}
int32_t scoringEnabled(Context*, void* object) { return self(object)->scoringEnabled; }
void* getAuxObject(Context*, void* object) { return self(object)->auxObject; }
int32_t setAuxObject(Context* c, void* object, void* aux) {
  void* held = aux ? hold(c, aux) : nullptr;
  if (aux && !held) return 0;
  drop(c, self(object)->auxObject);
  self(object)->auxObject = held;
  return 1;
}
int32_t setAuxScale(Context*, void* object, float scale) {
  self(object)->parameters.auxScale = scale;
  return 1;
}

// The operations of the model's table that are built; the line operations (cut marks, line processing,
// scoring) come with their stages and stay null.
struct ModelMethods {
  QeMethodTableHeader header;
  uint32_t (*tablesSize)(Context*, void*);                 /* 2 */
  const void* bind;                                        /* 3 */
  int32_t (*setAlphabet)(Context*, void*, void*);          /* 4 */
  const void* line[9];                                     /* 5 - 13 */
  QeMathGlyphTables* (*glyphTables)(Context*, void*);      /* 14 */
  const void* layoutOptions;                               /* 15 */
  int32_t (*classCount)(Context*, void*);                  /* 16 */
  const void* scoring[6];                                  /* 17 - 22 */
  void* (*classifierModel)(Context*, void*);               /* 23 */
  int32_t (*setFirstGapProfile)(Context*, void*, uint32_t); /* 24 */
  const void* more[3];                                     /* 25 - 27 */
  int32_t (*scoringEnabled)(Context*, void*);              /* 28 */
  const void* thresholds[2];                               /* 29, 30 */
  void* (*getAlphabet)(Context*, void*);                   /* 31 */
  const void* empty;                                       /* 32 */
  void* (*getAuxObject)(Context*, void*);                  /* 33 */
  int32_t (*setAuxObject)(Context*, void*, void*);         /* 34 */
  int32_t (*setAuxScale)(Context*, void*, float);          /* 35 */
};
// Words 2 to 35 of the table: word w is method slot w - 2.
QE_ASSERT_METHOD_SLOT(ModelMethods, tablesSize, 0);
QE_ASSERT_METHOD_SLOT(ModelMethods, glyphTables, 12);
QE_ASSERT_METHOD_SLOT(ModelMethods, setAuxScale, 33);

int32_t setSplitMode(Context*, void* holder, const void* value) {
  std::memcpy(&self(holder)->splitMode, value, 4);
  return 1;
}
const QePropertyDescriptor kSplitMode = {QE_MATH_NUMERIC_MODEL_SPLIT_MODE, 4, nullptr, setSplitMode, 1};
int32_t getProperty(Context*, void* object, int32_t key, const QePropertyDescriptor** descriptor, void** holder) {
  if (key != QE_MATH_NUMERIC_MODEL_SPLIT_MODE) return 0;
  *descriptor = &kSplitMode;
  *holder = object;
  return 1;
}

uint32_t size() { return sizeof(QeMathNumericModel); }
const QeConstructorTable kConstructors = {construct, copy, constructWith, nullptr};
const QeStoredObjectImpl kStored = {load, storageVersion, store};
const void* getInterface(Context*, int32_t id) { return id == QE_ISerializable ? &kStored : nullptr; }

extern const QeTypeDescriptor kModelDescriptor;
const ModelMethods kMethods = {{destroy, &kModelDescriptor},
                               tablesSize,
                               nullptr,
                               setAlphabet,
                               {},
                               glyphTables,
                               nullptr,
                               classCount,
                               {},
                               classifierModel,
                               setFirstGapProfile,
                               {},
                               scoringEnabled,
                               {},
                               getAlphabet,
                               nullptr,
                               getAuxObject,
                               setAuxObject,
                               setAuxScale};
const QeClassRecord kModelClass = {size, &kMethods, &kConstructors, getInterface, getProperty, nullptr};

// Type-level functions: the base's boundary features; the model's stroke splitting comes with the cut marks.
const QeMathNumericModelBaseFunctions kBaseFunctions = {computeBoundaryFeatures, nullptr};
const void* const kModelFunctions[1] = {nullptr};

const QeTypeDescriptor kBaseDescriptor = {QE_KIND_ABSTRACT_TYPE, 0, QE_MathNumericModelBase, QE_ValueObjectBase, -1,
                                          nullptr, &kBaseFunctions, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kModelDescriptor = {QE_KIND_TYPE, 0, QE_MathNumericModel, QE_MathNumericModelBase, -1,
                                           &kModelClass, kModelFunctions, nullptr, nullptr, QE_TYPE_FORMAT, 0};

}  // namespace

const QeTypeDescriptor* const kNumericModelTypes[2] = {&kBaseDescriptor, &kModelDescriptor};
const QeMathElementStageFunctions kElementStageFunctions = {kNumericModelTypes, 2};

}  // namespace math

// Quantized tables (5044): three byte matrices, nine 16-bit vectors and eight scalars, kept as stored. The
// module reads none of them; it loads and stores them for whoever does.
#include "stream.h"
#include "tables.h"

namespace math {
namespace {

QeMathQuantizedTables* self(void* object) { return static_cast<QeMathQuantizedTables*>(object); }

void clearFields(QeMathQuantizedTables* t) {
  std::memset(reinterpret_cast<char*>(t) + sizeof(QeObjectHeader), 0, sizeof *t - sizeof(QeObjectHeader));
  for (uint16_t& s : t->scalars) s = 0xFFFF;
}

void freeMatrix(Context* context, QeMathByteMatrix& m) {
  release(context, m.rows);
  release(context, m.block);
  m = {};
}

void freeAll(Context* context, QeMathQuantizedTables* t) {
  freeMatrix(context, t->square);
  freeMatrix(context, t->firstK);
  freeMatrix(context, t->secondK);
  for (uint16_t*& v : t->mVectors) release(context, v), v = nullptr;
  for (uint16_t*& v : t->kVectors) release(context, v), v = nullptr;
  release(context, t->nVector);
  t->nVector = nullptr;
}

void destroy(Context* context, void* object) {
  freeAll(context, self(object));
  destroyBase(context, object, QE_ValueObjectBase);
}

int32_t construct(Context* context, void* object) {
  clearFields(self(object));
  return constructBase(context, object, QE_ValueObjectBase) ? 1 : 0;
}

// A matrix: one block of rows x columns bytes, read as it arrives, and one pointer per row. A matrix that
// fails is freed again.
bool readMatrix(Context* context, void* stream, QeMathByteMatrix& m, uint32_t rows, uint32_t columns) {
  m = {};
  const uint64_t total = uint64_t{rows} * columns;
  if (total > 0x7FFFFFFFu) {
    report(context, QE_LIMIT_EXCEEDED);
    return false;
  }
  bool ok = stream::readGrowing(context, stream, &m.block, static_cast<uint32_t>(total));
  if (ok && rows) {
    m.rows = static_cast<uint8_t**>(services(context)->memory->reallocateArray(context, nullptr, sizeof(uint8_t*), rows));
    ok = m.rows != nullptr;
    for (uint32_t i = 0; ok && i < rows; ++i) m.rows[i] = m.block + size_t{i} * columns;
  }
  if (!ok) freeMatrix(context, m);
  return ok;
}

bool readVector(Context* context, void* stream, uint16_t*& v, uint32_t count) {
  uint8_t* raw = nullptr;
  const bool ok = stream::readGrowing(context, stream, &raw, count * 2u);
  if (!ok) {
    release(context, raw);
    return false;
  }
  v = reinterpret_cast<uint16_t*>(raw);
  // Stored little-endian; the values are used in place.
  for (uint32_t i = 0; i < count; ++i) v[i] = static_cast<uint16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
  return true;
}

bool writeVector(Context* context, void* stream, const uint16_t* v, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (!stream::writeU16(context, stream, v[i])) return false;
  return true;
}

int32_t load(Context* context, void* object, void* s, int32_t) {
  QeMathQuantizedTables* t = self(object);
  freeAll(context, t);
  if (!stream::readU16(context, s, &t->n) || !stream::readU16(context, s, &t->m) || !stream::readU16(context, s, &t->k) ||
      !stream::readF32(context, s, &t->minimum) || !stream::readF32(context, s, &t->maximum))
    return 0;
  t->step = (t->maximum - t->minimum) / 255.0f;
  if (!readMatrix(context, s, t->square, t->n, t->n) || !readMatrix(context, s, t->firstK, t->k, t->n) ||
      !readMatrix(context, s, t->secondK, t->k, t->n))
    return 0;
  for (uint16_t*& v : t->mVectors)
    if (!readVector(context, s, v, t->m)) return 0;
  for (uint16_t*& v : t->kVectors)
    if (!readVector(context, s, v, t->k)) return 0;
  if (!readVector(context, s, t->nVector, t->n)) return 0;
  for (uint16_t& scalar : t->scalars)
    if (!stream::readU16(context, s, &scalar)) return 0;
  return 1;
}

int32_t store(Context* context, void* object, void* s) {
  const QeMathQuantizedTables* t = self(object);
  if (!stream::writeU16(context, s, t->n) || !stream::writeU16(context, s, t->m) || !stream::writeU16(context, s, t->k) ||
      !stream::writeF32(context, s, t->minimum) || !stream::writeF32(context, s, t->maximum))
    return 0;
  const uint32_t n = t->n, k = t->k, m = t->m;
  if (!stream::bytes(context, s, t->square.block, n * n) || !stream::bytes(context, s, t->firstK.block, k * n) ||
      !stream::bytes(context, s, t->secondK.block, k * n))
    return 0;
  for (const uint16_t* v : t->mVectors)
    if (!writeVector(context, s, v, m)) return 0;
  for (const uint16_t* v : t->kVectors)
    if (!writeVector(context, s, v, k)) return 0;
  if (!writeVector(context, s, t->nVector, n)) return 0;
  for (uint16_t scalar : t->scalars)
    if (!stream::writeU16(context, s, scalar)) return 0;
  return 1;
}

int32_t version(Context*) { return 256; }

struct Methods {
  QeMethodTableHeader header;
  QeMathSerializableImpl serializable;
};
const Methods kMethods = {{destroy, &kDescriptors[kQuantizedTablesIndex]}, {load, version, store}};
const void* getInterface(Context*, int32_t id) { return id == QE_ISerializable ? &kMethods.serializable : nullptr; }
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
uint32_t size() { return sizeof(QeMathQuantizedTables); }

}  // namespace

const QeClassRecord kQuantizedTablesClass = {size, &kMethods, &kConstructors, getInterface, nullptr, nullptr};

}  // namespace math

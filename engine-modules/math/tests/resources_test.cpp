// Stored resources of the recognizer written by the tests in their stored form: quantized tables.
#include <vector>

#include "math_engine.h"

namespace mathtest {
namespace {

struct ByteStream {
  QeObjectHeader header;
  std::vector<uint8_t>* bytes;
  size_t position;
  bool reading;
};
int32_t moveBytes(QeModuleContext*, void* object, void* elements, uint32_t size, uint32_t count) {
  auto* s = static_cast<ByteStream*>(object);
  const size_t n = size_t{size} * count;
  if (s->reading) {
    if (n > s->bytes->size() - s->position) return 0;
    std::memcpy(elements, s->bytes->data() + s->position, n);
  } else {
    s->bytes->insert(s->bytes->end(), static_cast<uint8_t*>(elements), static_cast<uint8_t*>(elements) + n);
  }
  s->position += n;
  return 1;
}
const QeMathStreamMethods kByteStreamMethods = {{nullptr, nullptr}, {nullptr, nullptr}, moveBytes};

struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u16(uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  Bytes& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Bytes& raw(size_t n, uint8_t start) {
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(start + i));
    return *this;
  }
};

class ResourcesTest : public MathEngineTest {
 protected:
  const QeMathSerializableImpl* serializable(void* o) const {
    return static_cast<const QeMathSerializableImpl*>(qeServices(context)->objects->queryInterface(context, o, 17));
  }
  void* fresh(int32_t type) {
    _qeReference* r = qeCreateObject(engine, type);
    if (!r) return nullptr;
    owned.push_back(r);
    return object(r);
  }
  int32_t load(void* o, std::vector<uint8_t>& bytes) {
    ByteStream s{{&kByteStreamMethods, 0}, &bytes, 0, true};
    return serializable(o)->load(context, o, &s, 256);
  }
  int32_t store(void* o, std::vector<uint8_t>& bytes) {
    ByteStream s{{&kByteStreamMethods, 0}, &bytes, 0, false};
    return serializable(o)->store(context, o, &s);
  }
};

TEST_F(ResourcesTest, QuantizedTablesLoadAndStoreTheSameBytes) {
  auto* t = static_cast<QeMathQuantizedTables*>(fresh(QE_MathQuantizedTables));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->scalars[7], 0xFFFF);
  ASSERT_NE(serializable(t), nullptr);
  EXPECT_EQ(serializable(t)->getFormatVersion(context, t), 256);

  // N = 2, M = 1, K = 3.
  Bytes in;
  in.u16(2).u16(1).u16(3).f32(-1.0f).f32(4.1f).raw(4, 10).raw(6, 20).raw(6, 40);
  for (int i = 0; i < 5; ++i) in.u16(static_cast<uint16_t>(100 + i));
  for (int i = 0; i < 9; ++i) in.u16(static_cast<uint16_t>(200 + i));
  in.u16(300).u16(301);
  for (int i = 0; i < 8; ++i) in.u16(static_cast<uint16_t>(i));
  ASSERT_EQ(load(t, in.b), 1);
  EXPECT_FLOAT_EQ(t->step, 5.1f / 255.0f);
  EXPECT_EQ(t->square.rows[1][1], 13);
  EXPECT_EQ(t->firstK.rows[2][0], 24);
  EXPECT_EQ(t->secondK.rows[0][1], 41);
  EXPECT_EQ(t->mVectors[4][0], 104);
  EXPECT_EQ(t->kVectors[2][2], 208);
  EXPECT_EQ(t->nVector[1], 301);
  EXPECT_EQ(t->scalars[7], 7);
  std::vector<uint8_t> out;
  ASSERT_EQ(store(t, out), 1);
  EXPECT_EQ(out, in.b);

  // N = 0: empty matrices and N-vector.
  auto* empty = static_cast<QeMathQuantizedTables*>(fresh(QE_MathQuantizedTables));
  Bytes zero;
  zero.u16(0).u16(0).u16(0).f32(0).f32(1);
  for (int i = 0; i < 8; ++i) zero.u16(9);
  ASSERT_EQ(load(empty, zero.b), 1);
  EXPECT_EQ(empty->square.block, nullptr);
  EXPECT_EQ(empty->scalars[0], 9);
  std::vector<uint8_t> again;
  ASSERT_EQ(store(empty, again), 1);
  EXPECT_EQ(again, zero.b);
}

TEST_F(ResourcesTest, QuantizedTablesRefuseCountsBeyondTheirBytes) {
  for (uint16_t n : {uint16_t{40000}, uint16_t{60000}, uint16_t{65535}}) {
    SCOPED_TRACE(n);
    auto* t = static_cast<QeMathQuantizedTables*>(fresh(QE_MathQuantizedTables));
    Bytes in;
    in.u16(n).u16(60000).u16(60000).f32(0).f32(1).raw(100, 0);
    EXPECT_EQ(load(t, in.b), 0);
    EXPECT_EQ(t->square.block, nullptr);
  }
  auto* t = static_cast<QeMathQuantizedTables*>(fresh(QE_MathQuantizedTables));
  Bytes cut;
  cut.u16(1).u16(0).u16(0).f32(0);
  EXPECT_EQ(load(t, cut.b), 0);
}

}  // namespace
}  // namespace mathtest

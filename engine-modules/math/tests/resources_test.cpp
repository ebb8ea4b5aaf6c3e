// Stored resources of the recognizer written by the tests in their stored form: quantized tables.
#include <unistd.h>

#include <cstdio>
#include <string>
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

// Stored forms go through the core's stored-object services: a container "QESO", version 1, and one record
// {type, storage version, body length, body}.
std::vector<uint8_t> container(int32_t type, int32_t version, const std::vector<uint8_t>& body) {
  Bytes b;
  b.b = {'Q', 'E', 'S', 'O', 1, 0, 0, 0};
  auto u32 = [&](uint32_t v) { b.u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); };
  u32(static_cast<uint32_t>(type));
  u32(static_cast<uint32_t>(version));
  u32(static_cast<uint32_t>(body.size()));
  b.b.insert(b.b.end(), body.begin(), body.end());
  return b.b;
}

class ResourcesTest : public MathEngineTest {
 protected:
  const QeStoredObjectImpl* serializable(void* o) const {
    return static_cast<const QeStoredObjectImpl*>(qeServices(context)->objects->queryInterface(context, o, 17));
  }
  void* fresh(int32_t type) {
    _qeReference* r = qeCreateObject(engine, type);
    if (!r) return nullptr;
    owned.push_back(r);
    return object(r);
  }
  // A new object from a body of the type's stored form and version; null when the core refuses it.
  void* loadBody(int32_t type, int32_t version, const std::vector<uint8_t>& body) {
    const std::vector<uint8_t> bytes = container(type, version, body);
    void* o = qeServices(context)->stored->loadFromMemory(context, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (o) loaded.push_back(o);
    return o;
  }
  // The body the object stores (after the container header and record head).
  std::vector<uint8_t> storedBody(void* o) {
    uint32_t n = 0;
    unsigned char* bytes = qeServices(context)->stored->storeToMemory(context, o, &n);
    if (!bytes) return {};
    std::vector<uint8_t> body(bytes + 20, bytes + n);
    qeServices(context)->memory->freeMemory(context, bytes);
    return body;
  }
  void TearDown() override {
    for (void* o : loaded) qeServices(context)->holds->releaseObject(context, o);
    MathEngineTest::TearDown();
  }
  std::vector<void*> loaded;
};

TEST_F(ResourcesTest, QuantizedTablesLoadAndStoreTheSameBytes) {
  auto* fresh5044 = static_cast<QeMathQuantizedTables*>(fresh(QE_MathQuantizedTables));
  ASSERT_NE(fresh5044, nullptr);
  EXPECT_EQ(fresh5044->scalars[7], 0xFFFF);
  ASSERT_NE(serializable(fresh5044), nullptr);
  EXPECT_EQ(serializable(fresh5044)->storageVersion(context), 256);

  // N = 2, M = 1, K = 3.
  Bytes in;
  in.u16(2).u16(1).u16(3).f32(-1.0f).f32(4.1f).raw(4, 10).raw(6, 20).raw(6, 40);
  for (int i = 0; i < 5; ++i) in.u16(static_cast<uint16_t>(100 + i));
  for (int i = 0; i < 9; ++i) in.u16(static_cast<uint16_t>(200 + i));
  in.u16(300).u16(301);
  for (int i = 0; i < 8; ++i) in.u16(static_cast<uint16_t>(i));
  auto* t = static_cast<QeMathQuantizedTables*>(loadBody(QE_MathQuantizedTables, 256, in.b));
  ASSERT_NE(t, nullptr) << qeGetErrorMessage(engine);
  EXPECT_FLOAT_EQ(t->step, 5.1f / 255.0f);
  EXPECT_EQ(t->square.rows[1][1], 13);
  EXPECT_EQ(t->firstK.rows[2][0], 24);
  EXPECT_EQ(t->secondK.rows[0][1], 41);
  EXPECT_EQ(t->mVectors[4][0], 104);
  EXPECT_EQ(t->kVectors[2][2], 208);
  EXPECT_EQ(t->nVector[1], 301);
  EXPECT_EQ(t->scalars[7], 7);
  EXPECT_EQ(storedBody(t), in.b);

  // N = 0: empty matrices and N-vector.
  Bytes zero;
  zero.u16(0).u16(0).u16(0).f32(0).f32(1);
  for (int i = 0; i < 8; ++i) zero.u16(9);
  auto* empty = static_cast<QeMathQuantizedTables*>(loadBody(QE_MathQuantizedTables, 256, zero.b));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->square.block, nullptr);
  EXPECT_EQ(empty->scalars[0], 9);
  EXPECT_EQ(storedBody(empty), zero.b);
}

TEST_F(ResourcesTest, QuantizedTablesRefuseCountsBeyondTheirBytes) {
  for (uint16_t n : {uint16_t{40000}, uint16_t{60000}, uint16_t{65535}}) {
    SCOPED_TRACE(n);
    Bytes in;
    in.u16(n).u16(60000).u16(60000).f32(0).f32(1).raw(100, 0);
    EXPECT_EQ(loadBody(QE_MathQuantizedTables, 256, in.b), nullptr);
  }
  Bytes cut;
  cut.u16(1).u16(0).u16(0).f32(0);
  EXPECT_EQ(loadBody(QE_MathQuantizedTables, 256, cut.b), nullptr);
}

}  // namespace
}  // namespace mathtest

namespace mathtest {
namespace {

// Words a version-256 knowledge stores (all of 0 to 116 but those added later).
bool storedIn256(int w) {
  static const int kLater[] = {2, 4, 5, 11, 14, 17, 18, 19, 24, 25, 30, 40, 44, 54, 59, 60, 61, 62, 64, 66, 91, 94};
  if (w > 116) return false;
  for (int l : kLater)
    if (l == w) return false;
  return true;
}

// The base record of the stand-in: labels, classes, size entries, special label, element limit, prototypes.
void baseRecord(Bytes& b, const std::vector<std::string>& labels) {
  auto u32 = [&](uint32_t v) { b.u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); };
  u32(static_cast<uint32_t>(labels.size()));
  for (const std::string& l : labels) {
    u32(static_cast<uint32_t>(l.size()));
    b.b.insert(b.b.end(), l.begin(), l.end());
    b.b.push_back(0);
    b.b.push_back(0xFF);
    u32(0);
  }
  u32(1);
  b.f32(1.0f);
  u32(1);
  b.f32(0.0f).f32(1.0f);
  u32(0xFFFFFFFF);
  b.b.push_back(4);
  u32(0);  // prototypes
  u32(0);  // components
}

class KnowledgeTest : public ResourcesTest {
 protected:
  const QeIMathAlphabetKnowledge* knowledgeApi() const {
    return api<QeIMathAlphabetKnowledge>(QE_IMathAlphabetKnowledge);
  }
  uint32_t word(const QeMathAlphabetKnowledge* k, int w) const {
    uint32_t v;
    std::memcpy(&v, &k->parameters.values[w], 4);
    return v;
  }
  int layoutCount(const QeMathAlphabetKnowledge* k) const {
    int n = 0;
    for (uint32_t i = 0; i < k->base.componentCount; ++i)
      n += qeServices(context)->objects->isInstanceOf(context, k->base.components[i], QE_MathColumnarLayout) ? 1 : 0;
    return n;
  }
};

TEST_F(KnowledgeTest, ConstructionBlocksAndCharacters) {
  _qeReference* wrong = qeCreateObjectEx(engine, QE_MathAlphabetKnowledge, "twelve bytes", 12);
  EXPECT_EQ(wrong, nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);

  const QeTextBuffer labels[] = {{const_cast<char*>("1"), 1, 1}, {const_cast<char*>("x"), 1, 1},
                                 {const_cast<char*>("\xE2\x88\x9A"), 3, 3}};
  QeMathKnowledgeBlock block{};
  block.base.labels = labels;
  block.base.labelCount = 3;
  block.base.specialLabel = -1;
  block.parameters.values[24] = 7.0f;
  _qeReference* k = qeCreateObjectEx(engine, QE_MathAlphabetKnowledge, &block, sizeof block);
  ASSERT_NE(k, nullptr);
  owned.push_back(k);
  EXPECT_EQ(object<QeMathAlphabetKnowledge>(k)->parameters.values[24], 7.0f);
  EXPECT_EQ(knowledgeApi()->getCharacterCount(engine, k), 3);
  char buffer[8] = {};
  _qeString out{buffer, sizeof buffer};
  ASSERT_NE(knowledgeApi()->getCharacterAt(engine, k, 2, nullptr, &out), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(out.byteCount)), "\xE2\x88\x9A");
  qeSetError(engine, 0);
  EXPECT_EQ(knowledgeApi()->getCharacterAt(engine, k, -1, nullptr, &out), 0);
  EXPECT_EQ(error(), QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_EQ(knowledgeApi()->getCharacterAt(engine, k, 3, nullptr, &out), 0);

  // Not a knowledge: INVALID_OPERATION.
  _qeReference* grammar = qeCreateObject(engine, QE_MathGrammar);
  owned.push_back(grammar);
  qeSetError(engine, 0);
  EXPECT_EQ(knowledgeApi()->getCharacterCount(engine, grammar), -1);
  EXPECT_EQ(error(), QE_INVALID_OPERATION);
}

TEST_F(KnowledgeTest, OldVersionsTakeDefaultsAndStoredFormsReloadEqual) {
  Bytes v256;
  baseRecord(v256, {"1", "2", "+"});
  v256.b.push_back(0);  // no embedded object
  for (int w = 0; w <= 116; ++w)
    if (storedIn256(w)) v256.f32(1000.0f + static_cast<float>(w));
  auto* k = static_cast<QeMathAlphabetKnowledge*>(loadBody(QE_MathAlphabetKnowledge, 256, v256.b));
  ASSERT_NE(k, nullptr) << qeGetErrorMessage(engine);
  EXPECT_EQ(k->base.labelCount, 3u);
  EXPECT_EQ(k->parameters.values[0], 1000.0f);
  EXPECT_EQ(k->parameters.values[116], 1116.0f);
  EXPECT_EQ(k->parameters.values[24], 1.0f);
  EXPECT_EQ(k->parameters.values[30], 1.5f);
  EXPECT_EQ(k->parameters.values[59], 0.5f);
  EXPECT_EQ(k->parameters.values[60], 0.5f);
  EXPECT_EQ(k->parameters.values[61], 2.0f);
  for (int w : {44, 62, 64, 66}) EXPECT_EQ(k->parameters.values[w], 3.4028235e38f);
  EXPECT_EQ(word(k, 5), 2147483647u);
  EXPECT_EQ(k->parameters.values[94], 67108864.0f);
  EXPECT_FLOAT_EQ(k->parameters.values[118], -0.82f);
  // Left open by older versions, given the later defaults here: no zero divides.
  EXPECT_FLOAT_EQ(k->parameters.values[127], 0.1f);
  EXPECT_FLOAT_EQ(k->parameters.values[128], 1.5f);
  EXPECT_EQ(word(k, 150), 10u);
  EXPECT_EQ(word(k, 146), 2u);
  EXPECT_FLOAT_EQ(k->parameters.values[225], -2.0f);
  EXPECT_FLOAT_EQ(k->parameters.values[166], 1.0f);
  EXPECT_EQ(layoutCount(k), 1);

  // Version 265: base version, base, flag, then the words in their stored order.
  for (int w = 0; w < 226; ++w) k->parameters.values[w] = 0.5f * static_cast<float>(w);
  const std::vector<uint8_t> stored = storedBody(k);
  ASSERT_FALSE(stored.empty());
  // Base version, the base record (now with the layout component inline), the flag, then 215 words.
  const size_t words = 215u * 4;
  ASSERT_GT(stored.size(), words);
  EXPECT_EQ(stored[0] | stored[1] << 8, 256);
  // Words 118 then 117 follow word 116.
  const size_t first = stored.size() - words;
  float w118;
  std::memcpy(&w118, &stored[first + 117 * 4], 4);
  EXPECT_EQ(w118, 59.0f);

  auto* k2 = static_cast<QeMathAlphabetKnowledge*>(loadBody(QE_MathAlphabetKnowledge, 265, stored));
  ASSERT_NE(k2, nullptr) << qeGetErrorMessage(engine);
  EXPECT_EQ(storedBody(k2), stored);
  for (int w = 0; w < 226; ++w)
    if (w < 129 || w > 139) {
      EXPECT_EQ(k2->parameters.values[w], k->parameters.values[w]) << w;
    }
  // The first resource held no layout and gained one; stored with it, a reload is not given a second.
  EXPECT_EQ(layoutCount(k2), 1);
}

TEST_F(KnowledgeTest, EmbeddedObjectsAndFiles) {
  // A knowledge made with an embedded object holds it and stores it inline.
  _qeReference* tables = qeCreateObject(engine, QE_MathQuantizedTables);
  ASSERT_NE(tables, nullptr);
  QeMathKnowledgeBlock block{};
  block.base.specialLabel = -1;
  block.embedded = object(tables);
  _qeReference* made = qeCreateObjectEx(engine, QE_MathAlphabetKnowledge, &block, sizeof block);
  qeReleaseObject(engine, tables);  // the knowledge holds its own
  ASSERT_NE(made, nullptr);
  owned.push_back(made);
  const std::vector<uint8_t> body = storedBody(object(made));
  ASSERT_FALSE(body.empty());
  auto* back = static_cast<QeMathAlphabetKnowledge*>(loadBody(QE_MathAlphabetKnowledge, 265, body));
  ASSERT_NE(back, nullptr) << qeGetErrorMessage(engine);
  ASSERT_NE(back->embedded, nullptr);
  EXPECT_EQ(qeServices(context)->objects->getType(context, back->embedded), QE_MathQuantizedTables);
  EXPECT_EQ(static_cast<QeMathQuantizedTables*>(back->embedded)->scalars[0], 0xFFFF);

  // Through a file, as a client loads its resource.
  const std::string path = ::testing::TempDir() + "knowledge." + std::to_string(::getpid()) + ".qeo";
  const _qeString file = text(path.c_str());
  ASSERT_TRUE(qeStoreObjectToFile(engine, made, nullptr, &file, nullptr)) << qeGetErrorMessage(engine);
  _qeReference* fromFile = qeLoadObjectFromFile(engine, nullptr, &file, nullptr);
  ASSERT_NE(fromFile, nullptr) << qeGetErrorMessage(engine);
  owned.push_back(fromFile);
  EXPECT_EQ(qeGetType(engine, fromFile), QE_MathAlphabetKnowledge);
  EXPECT_NE(object<QeMathAlphabetKnowledge>(fromFile)->embedded, nullptr);
  std::remove(path.c_str());
}

TEST_F(KnowledgeTest, RefusedStoredForms) {
  Bytes good;
  baseRecord(good, {"1"});
  good.b.push_back(0);
  for (int w = 0; w <= 116; ++w)
    if (storedIn256(w)) good.f32(1.0f);
  ASSERT_NE(loadBody(QE_MathAlphabetKnowledge, 256, good.b), nullptr);
  for (int32_t version : {255, 266}) EXPECT_EQ(loadBody(QE_MathAlphabetKnowledge, version, good.b), nullptr) << version;
  for (size_t cut : {size_t{0}, size_t{3}, good.b.size() / 2, good.b.size() - 1}) {
    std::vector<uint8_t> shortBytes(good.b.begin(), good.b.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(loadBody(QE_MathAlphabetKnowledge, 256, shortBytes), nullptr) << cut;
  }
  // A label count the stream cannot back.
  Bytes huge;
  huge.u16(0xFFFF).u16(0x7FFF);
  EXPECT_EQ(loadBody(QE_MathAlphabetKnowledge, 256, huge.b), nullptr);
}

}  // namespace
}  // namespace mathtest

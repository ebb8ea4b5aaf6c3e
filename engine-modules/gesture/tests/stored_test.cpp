// Stored forms of the settings and the knowledge, written to and read from a byte stream in memory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <initializer_list>
#include <utility>
#include <vector>

#include "gesture_engine.h"
#include "stored.h"

namespace gesturetest {
namespace {

// Little-endian elements in a byte vector; embedded objects only as the none marker.
struct Bytes {
  std::vector<unsigned char> data;
  size_t at = 0;
};

int32_t writeElements(QeModuleContext*, void* s, const void* elements, uint32_t size, uint32_t count) {
  auto* b = static_cast<Bytes*>(s);
  const auto* p = static_cast<const unsigned char*>(elements);
  b->data.insert(b->data.end(), p, p + size * count);  // the test machine is little-endian
  return 1;
}
int32_t readElements(QeModuleContext*, void* s, void* elements, uint32_t size, uint32_t count) {
  auto* b = static_cast<Bytes*>(s);
  const size_t n = size_t{size} * count;
  if (b->data.size() - b->at < n) return 0;
  std::memcpy(elements, b->data.data() + b->at, n);
  b->at += n;
  return 1;
}
uint64_t remaining(QeModuleContext*, void* s) {
  auto* b = static_cast<Bytes*>(s);
  return b->data.size() - b->at;
}
int32_t writeObject(QeModuleContext* c, void* s, void* object) {
  const unsigned char none = 0;
  return object ? 0 : writeElements(c, s, &none, 1, 1);
}
void* readObject(QeModuleContext* c, void* s, int32_t* ok) {
  unsigned char marker = 1;
  *ok = readElements(c, s, &marker, 1, 1) && marker == 0;
  return nullptr;
}

// An object stream of the core's shape over the bytes, writing or reading.
struct FakeStream {
  QeObjectHeader header;
  Bytes* bytes;
  bool reading;
};
FakeStream* fake(void* s) { return static_cast<FakeStream*>(s); }
int32_t transfer(QeModuleContext* c, void* s, void* elements, uint32_t size, uint32_t count) {
  return fake(s)->reading ? readElements(c, fake(s)->bytes, elements, size, count)
                          : writeElements(c, fake(s)->bytes, elements, size, count);
}
uint32_t paddingBytes(QeModuleContext*, void*) { return 0; }
int32_t transferPadding(QeModuleContext*, void*) { return 1; }
int32_t isReading(QeModuleContext*, void* s) { return fake(s)->reading ? 1 : 0; }
uint64_t fakeRemaining(QeModuleContext* c, void* s) { return remaining(c, fake(s)->bytes); }
int32_t storeObject(QeModuleContext* c, void* s, void* object) { return writeObject(c, fake(s)->bytes, object); }
void* loadObject(QeModuleContext* c, void* s, int32_t* ok) { return readObject(c, fake(s)->bytes, ok); }
const QeObjectStreamMethods kFakeStream = {{nullptr, nullptr}, {nullptr, nullptr}, transfer,   paddingBytes,
                                           transferPadding,    isReading,          fakeRemaining, storeObject,
                                           loadObject};

class StoredTest : public GestureEngineTest {
 protected:
  FakeStream writer(Bytes& b) { return {{&kFakeStream, 0}, &b, false}; }
  FakeStream reader(Bytes& b) { return {{&kFakeStream, 0}, &b, true}; }
  const QeStoredObjectImpl* stored(_qeReference* reference) {
    return static_cast<const QeStoredObjectImpl*>(
        qeServices(context)->objects->queryInterface(context, object(reference), QE_IStoredObject));
  }
  QeGestureSettingsFields& fields(_qeReference* reference) { return object<QeGestureSettings>(reference)->fields; }
};

// ---- settings

TEST_F(StoredTest, DefaultSettingsAreFiveHundredFiftyEightBytes) {
  _qeReference* settings = qeCreateObject(engine, QE_GestureType3304);
  const QeStoredObjectImpl* s = stored(settings);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->storageVersion(context), 261);
  Bytes b;
  FakeStream out = writer(b);
  ASSERT_EQ(s->store(context, object(settings), &out), 1);
  ASSERT_EQ(b.data.size(), 558u);
  struct Expect {
    size_t at;
    std::vector<unsigned char> bytes;
  };
  const Expect expected[] = {
      {0, {0x00, 0x00, 0x80, 0x3F}},
      {32, {0, 0, 0, 0}},
      {40, {0, 0, 0, 0}},
      {88, {1, 1, 0, 0, 0, 0, 0}},
      {274, {0xF4, 0x01, 0x00, 0x00}},
      {310, {0x00, 0x00, 0x20, 0x41}},
      {318, {0, 0, 0, 0, 0, 1, 0}},
  };
  for (const Expect& e : expected)
    EXPECT_EQ(std::vector<unsigned char>(b.data.begin() + e.at, b.data.begin() + e.at + e.bytes.size()), e.bytes)
        << e.at;
  qeReleaseObject(engine, settings);
}

class SettingsVersionTest : public StoredTest {
 protected:
  // A changed object written in the current form; older forms are cut from it.
  void SetUp() override {
    StoredTest::SetUp();
    source = qeCreateObject(engine, QE_GestureType3304);
    QeGestureSettingsFields& f = fields(source);
    for (auto& row : f.intentEnabled) std::memset(row, 1, sizeof row);
    f.gestureFastDecisionDelay = 40;
    f.tapRadius = 3.0f;
    f.longPressWithoutContext = 1;
    f.option120 = 1;
    f.tapOnWord = 1;
    for (int k = 0; k < QE_GESTURE_ANALYSIS_PARAMETER_COUNT; ++k) f.analysisParameter[k] = 100.0f + k;
    FakeStream out = writer(current);
    ASSERT_EQ(stored(source)->store(context, object(source), &out), 1);
    target = qeCreateObject(engine, QE_GestureType3304);
  }
  void TearDown() override {
    qeReleaseObject(engine, source);
    qeReleaseObject(engine, target);
    StoredTest::TearDown();
  }
  // The current form without the given {offset, size} pieces (ascending), with `trailing` bytes added.
  Bytes cut(std::initializer_list<std::pair<size_t, size_t>> pieces, size_t trailing = 0) {
    Bytes b;
    size_t from = 0;
    for (const auto& [at, size] : pieces) {
      b.data.insert(b.data.end(), current.data.begin() + from, current.data.begin() + at);
      from = at + size;
    }
    b.data.insert(b.data.end(), current.data.begin() + from, current.data.end());
    b.data.insert(b.data.end(), trailing, 0xAB);
    return b;
  }
  int32_t read(Bytes& b, int32_t version) {
    FakeStream in = reader(b);
    return stored(target)->load(context, object(target), &in, version);
  }

  Bytes current;
  _qeReference* source = nullptr;
  _qeReference* target = nullptr;
};

TEST_F(SettingsVersionTest, CurrentFormRoundTrips) {
  ASSERT_EQ(read(current, 261), 1);
  EXPECT_EQ(std::memcmp(&fields(target), &fields(source), sizeof(QeGestureSettingsFields)), 0);
  EXPECT_EQ(current.at, current.data.size());
}

TEST_F(SettingsVersionTest, Version256TakesDrawingRowsFromTheRulesAndDropsItsTrailingElements) {
  Bytes old = cut({{123, 7}, {250, 24}, {278, 4}, {320, 1}, {323, 1}, {324, 1}, {409, 4}, {477, 1}, {478, 4},
                   {482, 4}, {494, 4}, {510, 4}, {514, 4}, {554, 4}},
                  16);
  ASSERT_EQ(read(old, 256), 1);
  EXPECT_EQ(old.at, old.data.size());
  const QeGestureSettingsFields& f = fields(target);
  const uint8_t drawing[7] = {1, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(f.intentEnabled[QE_GESTURE_CONTEXT_DRAWING], drawing, 7), 0);
  EXPECT_EQ(f.intentEnabled[QE_GESTURE_CONTEXT_INK][2], 1);  // stored rows are read
  EXPECT_EQ(f.gestureFastDecisionDelay, 0);
  EXPECT_EQ(f.tapRadius, 3.0f);
  EXPECT_EQ(f.longPressWithoutContext, 0);
  EXPECT_EQ(f.tapOnWord, 0);
  EXPECT_EQ(f.analysisParameter[16], 116.0f);
  EXPECT_EQ(f.analysisParameter[17], 0.2f);
  EXPECT_EQ(f.analysisParameter[18], 118.0f);
  EXPECT_EQ(f.analysisParameter[34], 2.0f);
  EXPECT_EQ(f.analysisParameter[36], 136.0f);
  EXPECT_EQ(f.analysisParameter[53], 0.2f);
}

TEST_F(SettingsVersionTest, Version258InvertsTapOnWord) {
  Bytes old = cut({{324, 1}, {510, 4}});
  ASSERT_EQ(read(old, 258), 1);
  EXPECT_EQ(old.at, old.data.size());
  const QeGestureSettingsFields& f = fields(target);
  EXPECT_EQ(f.tapOnWord, 0);
  EXPECT_EQ(f.option120, 0);
  EXPECT_EQ(f.longPressWithoutContext, 1);
  EXPECT_EQ(f.gestureFastDecisionDelay, 40);
  EXPECT_EQ(f.analysisParameter[42], 0.75f);
  EXPECT_EQ(f.analysisParameter[43], 143.0f);
}

TEST_F(SettingsVersionTest, UnknownVersionsAndShortStreamsLeaveTheDefaults) {
  QeGestureSettingsFields defaults = fields(target);
  for (int32_t version : {255, 262}) {
    EXPECT_EQ(read(current, version), 0) << version;
    EXPECT_EQ(error(), QE_INVALID_VERSION);
  }
  Bytes shortened = cut({{400, 158}});
  EXPECT_EQ(read(shortened, 261), 0);
  EXPECT_EQ(std::memcmp(&fields(target), &defaults, sizeof defaults), 0);
}

// ---- knowledge

TEST_F(StoredTest, DefaultKnowledgeRoundTrips) {
  _qeReference* knowledge = qeCreateObject(engine, QE_GestureType3305);
  ASSERT_NE(knowledge, nullptr) << qeGetErrorMessage(engine);
  Bytes b;
  FakeStream io = writer(b);
  ASSERT_EQ(stored(knowledge)->store(context, object(knowledge), &io), 1);
  // perSegment, two words, sixteen flags, the none marker, the label count.
  const std::vector<unsigned char> expected = {1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,
                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(b.data, expected);
  _qeReference* loaded = qeCreateObject(engine, QE_GestureType3305);
  io.reading = true;
  ASSERT_EQ(stored(loaded)->load(context, object(loaded), &io, 260), 1);
  Bytes again;
  FakeStream out = writer(again);
  ASSERT_EQ(stored(loaded)->store(context, object(loaded), &out), 1);
  EXPECT_EQ(again.data, expected);
  qeReleaseObject(engine, knowledge);
  qeReleaseObject(engine, loaded);
}

TEST_F(StoredTest, KnowledgeLabelsRoundTripAndBadCountsAreRefusedBeforeAllocating) {
  const QeGestureLabel labels[3] = {{"scratch", 7}, {"", 0}, {"tapXYZ", 3}};
  QeGestureKnowledgeParameters parameters{};
  parameters.featureConfig.perSegment = 2;
  parameters.featureConfig.flags[3] = 1;
  parameters.labels = labels;
  parameters.labelCount = 3;
  _qeReference* knowledge = qeCreateObjectEx(engine, QE_GestureType3305, &parameters, sizeof parameters);
  ASSERT_NE(knowledge, nullptr) << qeGetErrorMessage(engine);
  Bytes b;
  FakeStream io = writer(b);
  ASSERT_EQ(stored(knowledge)->store(context, object(knowledge), &io), 1);
  Bytes copy = b;
  _qeReference* loaded = qeCreateObject(engine, QE_GestureType3305);
  io.reading = true;
  ASSERT_EQ(stored(loaded)->load(context, object(loaded), &io, 260), 1);
  Bytes again;
  FakeStream out = writer(again);
  ASSERT_EQ(stored(loaded)->store(context, object(loaded), &out), 1);
  EXPECT_EQ(again.data, copy.data);

  // A count far past the stream's end, and a length that would wrap: refused, nothing kept, version 0.
  for (size_t at : {size_t{26}, size_t{30}}) {
    Bytes bad = copy;
    bad.data[at] = bad.data[at + 1] = bad.data[at + 2] = bad.data[at + 3] = 0xFF;
    FakeStream in = reader(bad);
    _qeReference* fresh = qeCreateObject(engine, QE_GestureType3305);
    EXPECT_EQ(stored(fresh)->load(context, object(fresh), &in, 260), 0) << at;
    Bytes written;
    FakeStream check = writer(written);
    ASSERT_EQ(stored(fresh)->store(context, object(fresh), &check), 1);
    EXPECT_EQ(written.data.size(), 30u) << at;  // no label kept
    qeReleaseObject(engine, fresh);
  }
  qeReleaseObject(engine, knowledge);
  qeReleaseObject(engine, loaded);

  const unsigned char shortBlock[40] = {};
  EXPECT_EQ(qeCreateObjectEx(engine, QE_GestureType3305, shortBlock, sizeof shortBlock), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);
}

}  // namespace
}  // namespace gesturetest

namespace gesturetest {
namespace {

// Through the core's own files: the settings and the knowledge as stored objects.
TEST_F(StoredTest, SettingsAndKnowledgeGoThroughTheCoresObjectFiles) {
  char folder[] = "/tmp/gesture-stored-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string settingsPath = std::string(folder) + "/settings.qeo";
  const std::string knowledgePath = std::string(folder) + "/knowledge.qeo";

  _qeReference* settings = qeCreateObject(engine, QE_GestureType3304);
  fields(settings).tapRadius = 7.5f;
  fields(settings).gestureDecisionDelay = -1337;
  fields(settings).analysisParameter[40] = 0.25f;
  const _qeString sPath{settingsPath.c_str(), static_cast<int32_t>(settingsPath.size())};
  ASSERT_TRUE(qeStoreObjectToFile(engine, settings, nullptr, &sPath, nullptr)) << qeGetErrorMessage(engine);
  _qeReference* loaded = qeLoadObjectFromFile(engine, nullptr, &sPath, nullptr);
  ASSERT_NE(loaded, nullptr) << qeGetErrorMessage(engine);
  EXPECT_EQ(qeGetType(engine, loaded), QE_GestureType3304);
  EXPECT_EQ(std::memcmp(&fields(loaded), &fields(settings), sizeof(QeGestureSettingsFields)), 0);

  const QeGestureLabel labels[2] = {{"scratch", 7}, {"tap", 3}};
  QeGestureKnowledgeParameters parameters{};
  parameters.featureConfig.perSegment = 2;
  parameters.labels = labels;
  parameters.labelCount = 2;
  _qeReference* knowledge = qeCreateObjectEx(engine, QE_GestureType3305, &parameters, sizeof parameters);
  const _qeString kPath{knowledgePath.c_str(), static_cast<int32_t>(knowledgePath.size())};
  ASSERT_TRUE(qeStoreObjectToFile(engine, knowledge, nullptr, &kPath, nullptr)) << qeGetErrorMessage(engine);
  _qeReference* loadedKnowledge = qeLoadObjectFromFile(engine, nullptr, &kPath, nullptr);
  ASSERT_NE(loadedKnowledge, nullptr) << qeGetErrorMessage(engine);
  // Stored again, the loaded knowledge gives the same elements.
  Bytes first, second;
  FakeStream a = writer(first), b = writer(second);
  ASSERT_EQ(stored(knowledge)->store(context, object(knowledge), &a), 1);
  ASSERT_EQ(stored(loadedKnowledge)->store(context, object(loadedKnowledge), &b), 1);
  EXPECT_EQ(first.data, second.data);

  for (_qeReference* r : {settings, loaded, knowledge, loadedKnowledge}) qeReleaseObject(engine, r);
  std::remove(settingsPath.c_str());
  std::remove(knowledgePath.c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace gesturetest

// Objects that answer interface 17, stored to files and memory and read back; hostile containers.
#include <cstring>

#include "io_fixture.h"
#include "qe/alloc_walk.h"

namespace iotest {
namespace {

constexpr int32_t kNoteType = 9101, kPlainType = 9102, kNoteVersion = 3;

// A note: a number, a flag added in version 3 (default 7 for older forms), three values after padding,
// and an optional embedded child note.
struct Note {
  QeObjectHeader header;
  int32_t number;
  uint8_t flag;
  float values[3];
  void* child;  // held
};

const QeServiceDirectory* svc(QeModuleContext* c) { return qeServices(c); }
Note* noteOf(void* object) { return static_cast<Note*>(object); }

int32_t construct(QeModuleContext*, void* object) {
  Note* n = noteOf(object);
  n->number = 0;
  n->flag = 7;
  n->values[0] = n->values[1] = n->values[2] = 0;
  n->child = nullptr;
  return 1;
}
void destroy(QeModuleContext* c, void* object) {
  if (noteOf(object)->child) svc(c)->holds->releaseObject(c, noteOf(object)->child);
}

int32_t store(QeModuleContext* c, void* object, void* stream) {
  Note* n = noteOf(object);
  const QeObjectStreamMethods* m = qeObjectStreamMethods(stream);
  return qeStreamWrite(c, stream, &n->number, 4, 1) && qeStreamWrite(c, stream, &n->flag, 1, 1) &&
         m->paddingBytes(c, stream) == 3 && m->transferPadding(c, stream) &&
         qeStreamWrite(c, stream, n->values, 4, 3) && m->storeObject(c, stream, n->child);
}
int32_t load(QeModuleContext* c, void* object, void* stream, int32_t version) {
  Note* n = noteOf(object);
  const QeObjectStreamMethods* m = qeObjectStreamMethods(stream);
  if (!qeStreamRead(c, stream, &n->number, 4, 1)) return 0;
  if (version >= 3 && !qeStreamRead(c, stream, &n->flag, 1, 1)) return 0;
  if (!m->transferPadding(c, stream) || !m->transfer(c, stream, n->values, 4, 3)) return 0;
  int32_t ok = 0;
  void* child = m->loadObject(c, stream, &ok);
  if (!ok) return 0;
  n->child = child;
  return 1;
}
int32_t version(QeModuleContext*) { return kNoteVersion; }

const QeStoredObjectImpl kStored = {load, version, store};
const void* noteInterface(QeModuleContext*, int32_t id) { return id == QE_IStoredObject ? &kStored : nullptr; }
uint32_t noteSize() { return sizeof(Note); }

extern const QeTypeDescriptor kNoteDescriptor, kPlainDescriptor;
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kNoteMethods = {destroy, &kNoteDescriptor};
const QeMethodTableHeader kPlainMethods = {destroy, &kPlainDescriptor};
const QeClassRecord kNoteClass = {noteSize, &kNoteMethods, &kConstructors, noteInterface, nullptr, nullptr};
const QeClassRecord kPlainClass = {noteSize, &kPlainMethods, &kConstructors, nullptr, nullptr, nullptr};
const QeTypeDescriptor kNoteDescriptor = {QE_KIND_TYPE, 0, kNoteType, QE_UserObjectBase, -1, &kNoteClass,
                                          nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
const QeTypeDescriptor kPlainDescriptor = {QE_KIND_TYPE, 0, kPlainType, QE_UserObjectBase, -1, &kPlainClass,
                                           nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

int32_t enumerate(QeModuleContext* c, QeDescriptorCallback callback, void* user) {
  return callback(c, &kNoteDescriptor, user) && callback(c, &kPlainDescriptor, user);
}
int32_t registerNotes(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  QeModuleContext* c = core->getContext(engine, 0);
  return c && svc(c)->types->registerType(c, &kNoteDescriptor) && svc(c)->types->registerType(c, &kPlainDescriptor);
}
const QeModuleDescriptor kNotes = {QE_MODULE_MAGIC, "VelinorGesture", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                   enumerate, nullptr, registerNotes, {0, 0}};

std::string le(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
std::string f32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return le(bits);
}
// The record of a note without a child, as written for `version`.
std::string noteRecord(int32_t number, uint8_t flag, int32_t version = kNoteVersion, const std::string& child = "") {
  std::string body = le(static_cast<uint32_t>(number));
  body += version >= 3 ? std::string{static_cast<char>(flag), 0, 0, 0} : std::string();
  body += f32(1.5f) + f32(-2) + f32(0.25f);
  body += child.empty() ? le(0xFFFFFFFFu) + le(0) + le(0) : child;
  return le(kNoteType) + le(static_cast<uint32_t>(version)) + le(static_cast<uint32_t>(body.size())) + body;
}
std::string container(const std::string& record) { return std::string("QESO") + le(1) + record; }

class StoredTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    ASSERT_EQ(qeRegisterModule(engine, &kNotes, nullptr, nullptr), 1) << message();
    stored = svc(context)->stored;
    ASSERT_NE(stored, nullptr);
  }
  void TearDown() override {
    qeAllocSeamDisarm();
    IoTest::TearDown();
  }
  // A note held for the caller, with values 1.5, -2, 0.25.
  void* note(int32_t number, uint8_t flag, void* child = nullptr) {
    void* n = svc(context)->types->createObject(context, kNoteType);
    if (!n) return nullptr;
    svc(context)->holds->retainObject(context, n);
    noteOf(n)->number = number;
    noteOf(n)->flag = flag;
    noteOf(n)->values[0] = 1.5f;
    noteOf(n)->values[1] = -2;
    noteOf(n)->values[2] = 0.25f;
    noteOf(n)->child = child;
    return n;
  }
  void drop(void* object) {
    if (object) svc(context)->holds->releaseObject(context, object);
  }
  std::string storeBytes(void* object) {
    uint32_t size = 0;
    unsigned char* bytes = stored->storeToMemory(context, object, &size);
    if (!bytes) return {};
    std::string out(reinterpret_cast<char*>(bytes), size);
    svc(context)->memory->freeMemory(context, bytes);
    return out;
  }
  void* loadBytes(const std::string& bytes) { return stored->loadFromMemory(context, bytes.data(), static_cast<uint32_t>(bytes.size())); }

  const QeStoredObjectServices* stored = nullptr;
};

TEST_F(StoredTest, TheContainerHoldsTypeVersionAndBodyLittleEndian) {
  void* n = note(-3, 9, note(5, 1));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(storeBytes(n), container(noteRecord(-3, 9, kNoteVersion, noteRecord(5, 1))));
  drop(n);
}

TEST_F(StoredTest, FilesAndMemoryGiveTheObjectBack) {
  void* n = note(42, 2, note(6, 4));
  // A handle on the note for the client functions.
  _qeReference* handle = svc(context)->references->newReference(context, n, 0);
  ASSERT_NE(handle, nullptr) << message();
  const _qeString mediaType = text("application/vnd.velinor.object");
  for (const std::string& name : {std::string("note.qeo"), std::string("noextension")}) {
    const _qeString path = text(at(name));
    ASSERT_TRUE(qeStoreObjectToFile(engine, handle, nullptr, &path, name == "note.qeo" ? nullptr : &mediaType))
        << message();
    // Without a media type or a known extension the container is known by its first bytes.
    _qeReference* loaded = qeLoadObjectFromFile(engine, nullptr, &path, nullptr);
    ASSERT_NE(loaded, nullptr) << name << ": " << message();
    EXPECT_EQ(qeGetType(engine, loaded), kNoteType);
    void* object = svc(context)->references->resolveReference(context, loaded);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(noteOf(object)->number, 42);
    EXPECT_EQ(noteOf(object)->flag, 2);
    EXPECT_EQ(noteOf(object)->values[2], 0.25f);
    ASSERT_NE(noteOf(object)->child, nullptr);
    EXPECT_EQ(noteOf(noteOf(object)->child)->number, 6);
    EXPECT_EQ(noteOf(noteOf(noteOf(object)->child))->child, nullptr);
    qeReleaseObject(engine, loaded);
  }
  svc(context)->references->releaseReference(context, handle, 0);
  drop(n);

  void* again = loadBytes(container(noteRecord(8, 3)));
  ASSERT_NE(again, nullptr) << message();
  EXPECT_EQ(noteOf(again)->number, 8);
  drop(again);
}

TEST_F(StoredTest, AnOlderVersionLoadsWithTheDefaultsOfLaterFields) {
  void* n = loadBytes(container(noteRecord(11, 0, 2)));
  ASSERT_NE(n, nullptr) << message();
  EXPECT_EQ(noteOf(n)->number, 11);
  EXPECT_EQ(noteOf(n)->flag, 7);
  EXPECT_EQ(noteOf(n)->values[0], 1.5f);
  drop(n);
}

TEST_F(StoredTest, HostileContainersAreRefused) {
  const std::string good = container(noteRecord(1, 1, kNoteVersion, noteRecord(2, 2)));
  std::string badPadding = good;
  badPadding[8 + 12 + 5] = 1;
  std::string lengthPastEnd = good;
  lengthPastEnd.replace(8 + 8, 4, le(1000));
  std::string shortBody = container(noteRecord(1, 1));
  shortBody.replace(8 + 8, 4, le(static_cast<uint32_t>(shortBody.size() - 20 + 4)));
  shortBody += le(0);  // the note's load leaves these
  struct Case {
    const char* what;
    std::string bytes;
    int32_t code;
  };
  const Case cases[] = {
      {"empty", "", QE_INVALID_ARGUMENT},
      {"other magic", "QESX" + good.substr(4), QE_INVALID_ARGUMENT},
      {"container version 2", "QESO" + le(2) + good.substr(8), QE_INVALID_VERSION},
      {"unknown type", container(le(9999) + le(1) + le(0)), QE_NO_SUCH_TYPE},
      {"an interface id", container(le(QE_IStoredObject) + le(1) + le(0)), QE_NO_SUCH_TYPE},
      {"a type without interface 17", container(le(kPlainType) + le(1) + le(0)), QE_UNSUPPORTED_SERIALIZATION},
      {"version 0", container(le(kNoteType) + le(0) + good.substr(16)), QE_INVALID_VERSION},
      {"negative version", container(le(kNoteType) + le(0xFFFFFFFFu) + good.substr(16)), QE_INVALID_VERSION},
      {"version above the type's", container(le(kNoteType) + le(4) + good.substr(16)), QE_INVALID_VERSION},
      {"length past the end", lengthPastEnd, QE_PREMATURE_END_OF_DATA},
      {"bytes after the object", good + "x", QE_INVALID_ARGUMENT},
      {"a body the load leaves unread", shortBody, QE_INVALID_ARGUMENT},
      {"padding not zero", badPadding, QE_INVALID_ARGUMENT},
      {"none at the top", container(le(0xFFFFFFFFu) + le(0) + le(0)), QE_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadBytes(c.bytes), nullptr) << c.what;
    EXPECT_EQ(error(), c.code) << c.what << ": " << message();
  }
  // Every cut of a good container is refused.
  for (size_t size = 0; size < good.size(); ++size) EXPECT_EQ(loadBytes(good.substr(0, size)), nullptr) << size;
}

TEST_F(StoredTest, NestingIsLimited) {
  auto chain = [](int depth) {
    std::string record = noteRecord(0, 0);
    for (int i = 1; i < depth; ++i) record = noteRecord(i, 0, kNoteVersion, record);
    return container(record);
  };
  void* deep = loadBytes(chain(32));
  EXPECT_NE(deep, nullptr) << message();
  drop(deep);
  EXPECT_EQ(loadBytes(chain(33)), nullptr);
  EXPECT_EQ(error(), QE_LIMIT_EXCEEDED);

  void* n = nullptr;
  for (int i = 0; i < 33; ++i) n = note(i, 0, n);
  EXPECT_TRUE(storeBytes(n).empty());
  EXPECT_EQ(error(), QE_LIMIT_EXCEEDED);
  drop(n);
}

TEST_F(StoredTest, ObjectsWithoutInterface17AreNotStored) {
  void* plain = svc(context)->types->createObject(context, kPlainType);
  ASSERT_NE(plain, nullptr);
  svc(context)->holds->retainObject(context, plain);
  noteOf(plain)->child = nullptr;
  EXPECT_TRUE(storeBytes(plain).empty());
  EXPECT_EQ(error(), QE_UNSUPPORTED_SERIALIZATION);
  drop(plain);
}

TEST_F(StoredTest, EveryAllocationFailureIsReported) {
  if (!qeAllocSeamAvailable()) GTEST_SKIP() << "built without the allocation seam";
  void* n = note(1, 1, note(2, 2, note(3, 3)));
  const std::string bytes = storeBytes(n);
  ASSERT_FALSE(bytes.empty());
  void* loaded = nullptr;
  const qe::AllocWalk walk = qe::walkAllocations(
      [] {}, [&] { return (loaded = loadBytes(bytes)) != nullptr; },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_TRUE(ok);
        else {
          EXPECT_FALSE(ok) << failAt;
          EXPECT_EQ(error(), QE_OUT_OF_MEMORY) << failAt;
        }
        drop(loaded);
        loaded = nullptr;
      });
  EXPECT_GT(walk.allocations, 0u);
  EXPECT_EQ(walk.failedRuns, walk.allocations);
  std::string out;
  const qe::AllocWalk storeWalk = qe::walkAllocations(
      [] {}, [&] { return !(out = storeBytes(n)).empty(); },
      [&](bool ok, uint64_t failAt) {
        if (failAt == 0) EXPECT_EQ(out, bytes);
        else {
          EXPECT_FALSE(ok) << failAt;
          EXPECT_EQ(error(), QE_OUT_OF_MEMORY) << failAt;
        }
      });
  EXPECT_EQ(storeWalk.failedRuns, storeWalk.allocations);
  drop(n);
}

}  // namespace
}  // namespace iotest

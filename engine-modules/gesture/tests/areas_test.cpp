// Active areas of a sampler made on a gesture target (a type of a test module that replays its areas
// when a sampler registers), and item marks of tagged ink items.
#include <cstring>
#include <string>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "gesture_engine.h"
#include "qe/ink.h"
#include "qe/config.h"
#include "qe/dom.h"
#include "recognizer.h"
#include "sampler.h"

namespace gesturetest {
namespace {

constexpr int32_t kTargetType = 60002;

// An area as the target describes it; the element handed to the sampler points at one of these.
struct Area {
  std::string id;
  float rect[4];
};

struct TargetState {
  const char* bundle = nullptr;
  const char* name = nullptr;
  const char* script = nullptr;
  void* ink = nullptr;
  std::vector<Area*> areas;
  int registered = 0;
};
TargetState* state = nullptr;

void* tGetInk(QeModuleContext*, void*) { return state->ink; }
int32_t tRegister(QeModuleContext* context, void* target, void* sampler, int32_t) {
  ++state->registered;
  const auto* listener = static_cast<const gesture::PageUpdateListener*>(
      qeServices(context)->objects->queryInterface(context, sampler, QE_IPageUpdateListener));
  for (Area* a : state->areas) listener->onActiveAreaUpdate(context, sampler, target, target, a, 0);
  return 1;
}
void tUnregister(QeModuleContext*, void*, void*) { --state->registered; }
char* tGetActiveArea(QeModuleContext* context, void*, void* element, void*, float* rect) {
  const Area* a = static_cast<const Area*>(element);
  std::memcpy(rect, a->rect, sizeof a->rect);
  auto* text = static_cast<char*>(qeServices(context)->memory->allocateArray(context, 1, a->id.size() + 1));
  std::memcpy(text, a->id.c_str(), a->id.size() + 1);
  return text;
}
char* copyText(QeModuleContext* context, const char* text) {
  if (!text) return nullptr;
  auto* copy = static_cast<char*>(qeServices(context)->memory->allocateArray(context, 1, std::strlen(text) + 1));
  std::memcpy(copy, text, std::strlen(text) + 1);
  return copy;
}
int32_t tConfigure(QeModuleContext* context, void*, QeGestureConfigurationRequest* request) {
  request->bundle = copyText(context, state->bundle);
  request->name = copyText(context, state->name);
  request->script = copyText(context, state->script);
  return 1;
}
const QeIGestureTargetImpl kTargetTable = {tGetInk, nullptr, tRegister, tUnregister, nullptr, tGetActiveArea, tConfigure};

uint32_t targetSize() { return sizeof(QeObjectHeader); }
int32_t targetConstruct(QeModuleContext* context, void* object) {
  return qeServices(context)->types->getConstructorTable(context, QE_UserObjectBase)->construct(context, object);
}
void targetDestroy(QeModuleContext* context, void* object) {
  static_cast<const QeMethodTableHeader*>(qeServices(context)->types->getMethodTable(context, QE_UserObjectBase))
      ->destroy(context, object);
}
const void* targetInterface(QeModuleContext*, int32_t id) { return id == QE_IGestureTarget ? &kTargetTable : nullptr; }
extern const QeTypeDescriptor kTargetDescriptor;
const QeMethodTableHeader kTargetMethods = {targetDestroy, &kTargetDescriptor};
const QeConstructorTable kTargetConstructors = {targetConstruct, nullptr, nullptr, nullptr};
const QeClassRecord kTargetClass = {targetSize, &kTargetMethods, &kTargetConstructors, targetInterface, nullptr, nullptr};
const QeTypeDescriptor kTargetDescriptor = {QE_KIND_TYPE, 0, kTargetType, QE_UserObjectBase, -1, &kTargetClass,
                                            nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};
int32_t enumerateTarget(QeModuleContext* context, QeDescriptorCallback callback, void* user) {
  return callback(context, &kTargetDescriptor, user);
}
int32_t registerTarget(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  QeModuleContext* context = core->getContext(engine, 0);
  return qeServices(context)->types->registerType(context, &kTargetDescriptor);
}
const QeModuleDescriptor kTargetModule = {QE_MODULE_MAGIC, "GestureTestTarget", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                          enumerateTarget, nullptr,            registerTarget,    {0, 0}};

class AreasTest : public GestureEngineTest {
 protected:
  void SetUp() override {
    GestureEngineTest::SetUp();
    state = &targetState;
    ASSERT_EQ(qeRegisterModule(engine, &kTargetModule, nullptr, nullptr), 1);
    api = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
    fns = functions<gesture::SamplerFunctions>(QE_InkSampler);
    ASSERT_TRUE(api && fns);
    ink = qeCreateObject(engine, QE_Ink);
    targetState.ink = object(ink);
    target = qeCreateObject(engine, kTargetType);
    ASSERT_NE(target, nullptr);
  }
  void TearDown() override {
    for (_qeReference* r : {sampler, target, ink})
      if (r) qeReleaseObject(engine, r);
    for (Area* a : targetState.areas) delete a;
    state = nullptr;
    GestureEngineTest::TearDown();
  }
  Area* area(const std::string& id, float l, float t, float r, float b) {
    auto* a = new Area{id, {l, t, r, b}};
    targetState.areas.push_back(a);
    return a;
  }
  void makeSampler() {
    const QeInkSamplerParameters parameters{target};
    sampler = qeCreateObjectEx(engine, QE_InkSampler, &parameters, sizeof parameters);
    ASSERT_NE(sampler, nullptr) << qeGetErrorMessage(engine);
  }
  gesture::Sampler* self() { return object<gesture::Sampler>(sampler); }
  std::string hit(float x, float y) {
    char buffer[32] = {};
    _qeString id{buffer, sizeof buffer};
    const float point[2] = {x, y};
    EXPECT_EQ(api->hitActiveArea(engine, sampler, point, &id), 1) << qeGetErrorMessage(engine);
    return std::string(buffer, static_cast<size_t>(id.byteCount));
  }
  void update(Area* a, int32_t kind) {
    const auto* listener = static_cast<const gesture::PageUpdateListener*>(
        qeServices(context)->objects->queryInterface(context, self(), QE_IPageUpdateListener));
    listener->onActiveAreaUpdate(context, self(), object(target), object(target), a, kind);
  }

  TargetState targetState;
  const QeZOreSamplerPriv* api = nullptr;
  const gesture::SamplerFunctions* fns = nullptr;
  _qeReference* ink = nullptr;
  _qeReference* target = nullptr;
  _qeReference* sampler = nullptr;
};

TEST_F(AreasTest, TheTargetReplaysItsAreasAndAPointFindsTheFirstInBucketOrder) {
  // XXH32 of "a" ends in 6 and of "abc" in 15: "a" is met first; "x" lies elsewhere.
  area("abc", 0, 0, 10, 10);
  area("a", 5, 5, 20, 20);
  area("x", 100, 100, 110, 110);
  makeSampler();
  EXPECT_EQ(targetState.registered, 1);
  EXPECT_EQ(self()->areas.count, 3u);
  EXPECT_EQ(hit(7, 7), "a");
  EXPECT_EQ(hit(1, 1), "abc");
  EXPECT_EQ(hit(20, 20), "a");      // an edge point is inside
  EXPECT_EQ(hit(110, 100), "x");
  EXPECT_EQ(hit(50, 50), "");       // no area: an empty text
  const float point[2] = {1, 1};
  EXPECT_EQ(api->hitActiveArea(engine, sampler, nullptr, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(api->hitActiveArea(engine, sampler, point, nullptr), 0);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
}

TEST_F(AreasTest, AChangedAreaMovesAndTheBucketsDoubleAtThirteenAndTwentyFive) {
  makeSampler();
  Area* first = area("field-0", 0, 0, 1, 1);
  update(first, 0);
  first->rect[0] = 50;
  first->rect[2] = 60;
  update(first, 1);
  EXPECT_EQ(self()->areas.count, 1u);
  EXPECT_EQ(hit(55, 0.5f), "field-0");
  EXPECT_EQ(hit(0.5f, 0.5f), "");
  struct Step {
    uint32_t areas, buckets;
  };
  const Step steps[] = {{12, 16}, {13, 32}, {24, 32}, {25, 64}};
  uint32_t made = 1;
  for (const Step& step : steps) {
    while (made < step.areas) update(area("field-" + std::to_string(made++), 0, 0, 1, 1), 0);
    EXPECT_EQ(self()->areas.count, step.areas);
    EXPECT_EQ(self()->areas.bucketCount, step.buckets) << step.areas;
  }
}

TEST_F(AreasTest, ARemovedAreaIsFoundByItsIdAttributeAsText) {
  makeSampler();
  for (const char* id : {"42", "-7", "0.5", "true", "name"}) update(area(id, 0, 0, 1, 1), 0);
  ASSERT_EQ(self()->areas.count, 5u);
  _qeReference* treeReference = qeCreateObject(engine, QE_DomTree);
  ASSERT_NE(treeReference, nullptr);
  void* tree = object(treeReference);
  const QeDomServices* dom = qeServices(context)->dom;
  struct Case {
    const char* what;
    std::function<void(QeDomNode*)> set;
    uint32_t left;
  };
  const Case cases[] = {
      {"int64", [&](QeDomNode* e) { dom->setInt64Attribute(context, e, "id", 42); }, 4},
      {"missing", [&](QeDomNode*) {}, 4},
      {"negative", [&](QeDomNode* e) { dom->setInt64Attribute(context, e, "id", -7); }, 3},
      {"double", [&](QeDomNode* e) { dom->setDoubleAttribute(context, e, "id", 0.5); }, 2},
      {"bool", [&](QeDomNode* e) { dom->setBoolAttribute(context, e, "id", 1); }, 1},
      {"text", [&](QeDomNode* e) { dom->setTextAttribute(context, e, "id", "name"); }, 0},
  };
  for (const Case& c : cases) {
    QeDomNode* element = dom->createElement(context, tree, "field");
    c.set(element);
    update(reinterpret_cast<Area*>(element), 2);
    EXPECT_EQ(self()->areas.count, c.left) << c.what;
    dom->freeNode(context, element);
  }
  qeReleaseObject(engine, treeReference);
}

TEST_F(AreasTest, TagsOfTheInkGetMarksWhenTheSamplerStartsListening) {
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const _qeString shape{"PRIMITIVE", 9}, music{"MUSIC_ELEMENT", 13}, text{"WORD", 4};
  const int64_t shapeTag = inks->addTag(engine, ink, nullptr, &shape, nullptr, nullptr);
  const int64_t musicTag = inks->addTag(engine, ink, nullptr, &music, nullptr, nullptr);
  const int64_t textTag = inks->addTag(engine, ink, nullptr, &text, nullptr, nullptr);
  makeSampler();
  uint16_t read = 7;
  EXPECT_EQ(fns->getItemMark(context, self(), shapeTag, QE_GESTURE_TARGET_SHAPE, &read), 1);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(fns->getItemMark(context, self(), musicTag, QE_GESTURE_TARGET_MUSIC_ELEMENT, &read), 1);
  EXPECT_EQ(fns->getItemMark(context, self(), musicTag, QE_GESTURE_TARGET_SHAPE, &read), 0);
  EXPECT_EQ(fns->getItemMark(context, self(), textTag, QE_GESTURE_TARGET_WORD, &read), 0);
  EXPECT_EQ(self()->shapeMarks.count, 1u);
  EXPECT_EQ(self()->musicMarks.count, 1u);
}

TEST_F(AreasTest, MarksOfTaggedItemsAreAskedAgainAfterAnInkUpdate) {
  makeSampler();
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const _qeString shape{"SHAPE", 5}, text{"TEXT", 4};
  const int64_t shapeTag = inks->addTag(engine, ink, nullptr, &shape, nullptr, nullptr);
  const int64_t textTag = inks->addTag(engine, ink, nullptr, &text, nullptr, nullptr);
  ASSERT_GE(shapeTag, 0) << qeGetErrorMessage(engine);
  ASSERT_GE(textTag, 0);
  struct Record {
    int64_t tag;
    int32_t kind, reserved;
  };
  const auto* listener = static_cast<const void* const*>(
      qeServices(context)->objects->queryInterface(context, self(), QE_ZOreUpdateListener));
  using Update = void (*)(QeModuleContext*, void*, void*, const _qeExtent*, const void*, int32_t);
  const auto onInkUpdate = reinterpret_cast<Update>(const_cast<void*>(listener[2]));
  const Record added[2] = {{shapeTag, 0, 0}, {textTag, 0, 0}};
  onInkUpdate(context, self(), object(ink), nullptr, added, 2);

  uint16_t mark = 0x0102, read = 0;
  EXPECT_EQ(fns->setItemMark(context, self(), shapeTag, QE_GESTURE_TARGET_SHAPE, &mark), 1);
  EXPECT_EQ(fns->getItemMark(context, self(), shapeTag, QE_GESTURE_TARGET_PRIMITIVE, &read), 1);
  EXPECT_EQ(read, 0x0102);
  EXPECT_EQ(fns->getItemMark(context, self(), textTag, QE_GESTURE_TARGET_TEXT, &read), 0);
  EXPECT_EQ(fns->getItemMark(context, self(), shapeTag, QE_GESTURE_TARGET_MUSIC_ELEMENT, &read), 0);
  EXPECT_EQ(fns->getItemMark(context, self(), shapeTag, QE_GESTURE_TARGET_SHAPE, nullptr), 0);

  const Record changed[1] = {{shapeTag, 1, 0}};
  onInkUpdate(context, self(), object(ink), nullptr, changed, 1);
  EXPECT_EQ(fns->getItemMark(context, self(), shapeTag, QE_GESTURE_TARGET_SHAPE, &read), 1);
  EXPECT_EQ(read, 0x0100);
  const Record removed[1] = {{shapeTag, 2, 0}};
  onInkUpdate(context, self(), object(ink), nullptr, removed, 1);
  EXPECT_EQ(fns->getItemMark(context, self(), shapeTag, QE_GESTURE_TARGET_SHAPE, &read), 0);
}

// The same through the ink itself: its update notifier tells the sampler of added and changed tags.
TEST_F(AreasTest, TheInksOwnUpdatesReachTheMarks) {
  makeSampler();
  const auto* inks = static_cast<const QeZOrePrivApi*>(qeGetInterface(engine, QE_ZOrePriv));
  const auto* selections = static_cast<const QeISelectionApi*>(qeGetInterface(engine, QE_ISelection));
  const auto* formatBuilders =
      static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
  const auto* builders = static_cast<const QeZOreStrokeBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeBuilder));
  _qeReference* formatBuilder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
  const _qeString x{"X", 1}, y{"Y", 1};
  formatBuilders->addChannel(engine, formatBuilder, nullptr, &x);
  formatBuilders->addChannel(engine, formatBuilder, nullptr, &y);
  _qeReference* xy = formatBuilders->createStrokeFormat(engine, formatBuilder);
  const QeInkStrokeBuilderParameters parameters{xy};
  _qeReference* builder = qeCreateObjectEx(engine, QE_InkStrokeBuilder, &parameters, sizeof parameters);
  for (int k = 0; k < 5; ++k) builders->addSampleXY(engine, builder, static_cast<float>(k), 0);
  _qeReference* stroke = builders->createStroke(engine, builder);
  ASSERT_TRUE(inks->addStroke(engine, ink, stroke));
  const QeInkSelectionParameters selectionParameters{ink};
  _qeReference* all = qeCreateObjectEx(engine, QE_InkSelection, &selectionParameters, sizeof selectionParameters);
  ASSERT_EQ(selections->selectAll(engine, all), 1);

  const _qeString shape{"SHAPE", 5};
  const int64_t tag = inks->addTag(engine, ink, nullptr, &shape, all, nullptr);
  ASSERT_GE(tag, 0) << qeGetErrorMessage(engine);
  uint16_t mark = 0x0102, read = 0;
  EXPECT_EQ(fns->getItemMark(context, self(), tag, QE_GESTURE_TARGET_SHAPE, &read), 1) << "tracked when added";
  EXPECT_EQ(fns->setItemMark(context, self(), tag, QE_GESTURE_TARGET_SHAPE, &mark), 1);
  _qeReference* part = qeCreateObjectEx(engine, QE_InkSelection, &selectionParameters, sizeof selectionParameters);
  const QeRectangle left{-1, -1, 3.5f, 2};
  ASSERT_EQ(selections->selectRectangle(engine, part, &left, 0), 1);
  ASSERT_EQ(inks->updateTag(engine, ink, tag, part, nullptr), 1) << qeGetErrorMessage(engine);
  EXPECT_EQ(fns->getItemMark(context, self(), tag, QE_GESTURE_TARGET_SHAPE, &read), 1);
  EXPECT_EQ(read, 0x0100);
  for (_qeReference* r : {part, all, stroke, builder, xy, formatBuilder}) qeReleaseObject(engine, r);
}

// The page contexts are not built: a recognizer takes no sampler on a page, and starts no thread.
TEST_F(AreasTest, ARecognizerStartsNoTaskForASamplerOnAPage) {
  makeSampler();
  _qeReference* recognizer = qeCreateObject(engine, QE_GestureRecognizer);
  EXPECT_EQ(api->setHandler(engine, sampler, recognizer), 0);
  EXPECT_EQ(object<gesture::Recognizer>(recognizer)->task, nullptr);
  EXPECT_EQ(api->setHandler(engine, sampler, nullptr), 1);
  qeReleaseObject(engine, recognizer);
}

// A handler that records configurations and errors.
std::vector<std::string>* configurations = nullptr;
void hConfigured(void*, _qeReference*, _qeReference* object) {
  configurations->push_back(object ? "configured" : "configured(null)");
}
void hError(void*, _qeReference*, int32_t code) { configurations->push_back("error " + std::to_string(code)); }
const QeIGestureListenerClient kConfigHandler = {nullptr, nullptr, nullptr, hConfigured, hError};

TEST_F(AreasTest, ConfigureRunsTheTargetsRequestOnceAndReportsAFailingScript) {
  std::vector<std::string> calls;
  configurations = &calls;
  const std::string dir = ::testing::TempDir() + "gesture_config_" + std::to_string(reinterpret_cast<uintptr_t>(this));
  std::filesystem::create_directories(dir);
  {
    FILE* f = std::fopen((dir + "/gestures.conf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("configuration pen gesture\n  set MODE pen\n", f);
    std::fclose(f);
  }
  _qeReference* manager = qeCreateObject(engine, QE_ConfigurationManager);
  ASSERT_NE(manager, nullptr) << qeGetErrorMessage(engine);
  const auto* managers = static_cast<const QeIConfigurationManager*>(qeGetInterface(engine, QE_IConfigurationManager));
  const _qeString dirText{dir.c_str(), static_cast<int32_t>(dir.size())};
  ASSERT_EQ(managers->addSearchDir(engine, manager, nullptr, &dirText), 1) << qeGetErrorMessage(engine);

  makeSampler();
  _qeReference* recognizer = qeCreateObject(engine, QE_GestureRecognizer);
  const auto* recognizers = static_cast<const QeIGestureRecognizerPriv*>(qeGetInterface(engine, QE_IGestureRecognizerPriv));
  QeUserObjectParameters user{nullptr, nullptr};
  _qeReference* handler = qeCreateObjectEx(engine, QE_UserObject, &user, sizeof user);
  const auto* userObjects = static_cast<const QeIUserObjectPriv*>(qeGetInterface(engine, QE_IUserObjectPriv));
  ASSERT_EQ(userObjects->registerInterface(engine, handler, QE_IGestureListener, &kConfigHandler), 1);
  ASSERT_EQ(recognizers->setHandler(engine, recognizer, handler), 1);
  ASSERT_EQ(recognizers->setConfigurationManager(engine, recognizer, manager), 1);
  api->setHandler(engine, sampler, recognizer);  // no task yet: refused, yet the recognizer knows its sampler
  auto* r = object<gesture::Recognizer>(recognizer);
  uint8_t configured = 9;

  targetState.bundle = "gestures";
  targetState.name = "pen";
  targetState.script = "message ready";
  EXPECT_EQ(gesture::recognizerMethods(r)->configure(context, r, &configured), 1);
  EXPECT_EQ(configured, 1);
  EXPECT_EQ(gesture::recognizerMethods(r)->configure(context, r, &configured), 1);  // same request
  EXPECT_EQ(configured, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"configured"}));

  targetState.script = "launch rockets";
  EXPECT_EQ(gesture::recognizerMethods(r)->configure(context, r, &configured), 1);
  EXPECT_EQ(configured, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"configured", "error " + std::to_string(QE_INVALID_CONFIGURATION)}));

  api->setHandler(engine, sampler, nullptr);
  for (_qeReference* ref : {recognizer, handler, manager}) qeReleaseObject(engine, ref);
  configurations = nullptr;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gesturetest

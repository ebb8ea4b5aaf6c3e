// The event parser as a module uses it, with a recording handler of a small module linked in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qe/json.h"
#include "qe/module.h"
#include "qe/text.h"

namespace {

constexpr int32_t kRecorderType = 7300;
QeModuleContext* gContext = nullptr;
std::vector<std::string> gEvents;

int32_t record(const std::string& event) {
  gEvents.push_back(event);
  return 1;
}
int32_t onValue(QeModuleContext*, void*, int32_t typeCode, const void* value) {
  switch (typeCode) {
    case QE_VALUE_INT64: return record("int " + std::to_string(*static_cast<const int64_t*>(value)));
    case QE_VALUE_FLOAT64: return record("real");
    case QE_VALUE_BOOLEAN: return record("bool");
    case QE_VALUE_STRING: return record(std::string("string ") + static_cast<const _qeString*>(value)->bytes);
    default: return record("null");
  }
}
int32_t onName(QeModuleContext*, void*, const _qeString* name) { return record(std::string("name ") + name->bytes); }
#define EVENT(name) [](QeModuleContext*, void*) { return record(name); }
const QeIJsonEventHandler kRecorder = {
    onValue, onValue, onValue, onValue, onValue, EVENT("{"), onName, EVENT("member("), EVENT(")member"), EVENT("}"),
    EVENT("["), EVENT("element("), EVENT(")element"), EVENT("]"),
};
#undef EVENT

const void* recorderInterface(QeModuleContext*, int32_t id) { return id == QE_IJsonEventHandler ? &kRecorder : nullptr; }
uint32_t recorderSize() { return sizeof(QeObjectHeader); }
int32_t construct(QeModuleContext*, void*) { return 1; }
void destroy(QeModuleContext*, void*) {}
extern const QeTypeDescriptor kRecorderDescriptor;
const QeConstructorTable kConstructors = {construct, nullptr, nullptr, nullptr};
const QeMethodTableHeader kMethods = {destroy, &kRecorderDescriptor};
const QeClassRecord kClass = {recorderSize, &kMethods, &kConstructors, recorderInterface, nullptr, nullptr};
const QeTypeDescriptor kRecorderDescriptor = {QE_KIND_TYPE, 0, kRecorderType, QE_UserObjectBase, -1, &kClass,
                                              nullptr, nullptr, nullptr, QE_TYPE_FORMAT, 0};

int32_t registerRecorder(const QeEngineCoreTable* core, _qeReference* engine, QeRegistrationFilter, void*) {
  gContext = core->getContext(engine, 0);
  return qeServices(gContext)->types->registerType(gContext, &kRecorderDescriptor);
}
int32_t enumerate(QeModuleContext*, QeDescriptorCallback, void*) { return 1; }
const QeModuleDescriptor kRecorderModule = {QE_MODULE_MAGIC, "Recorder", QE_MODULE_VERSION, QE_MODULE_VERSION,
                                            enumerate,       nullptr,    registerRecorder,   {0, 0}};

class ModuleServices : public ::testing::Test {
 protected:
  void SetUp() override {
    const QeModuleDescriptor* modules[] = {&kRecorderModule};
    QeEngineParameters parameters{nullptr, modules, 1, QE_ENGINE_NO_MODULE_SEARCH};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
    services = qeServices(gContext);
    gEvents.clear();
  }
  void TearDown() override {
    for (void* object : held) services->holds->releaseObject(gContext, object);
    qeDestroyEngine(engine);
  }
  void* hold(void* object) {
    if (object) held.push_back(services->holds->holdNewObject(gContext, object));
    return object;
  }
  // Runs the parser over the text with the recording handler.
  int32_t parse(const std::string& text) {
    void* handler = hold(services->types->createObject(gContext, kRecorderType));
    const QeJsonTextReaderParameters readerBlock{text.data(), static_cast<int32_t>(text.size())};
    void* reader =
        hold(services->types->createObjectWithParams(gContext, QE_JsonTextReader, &readerBlock, sizeof readerBlock));
    const QeJsonParserParameters block{handler, reader, nullptr, "test"};
    void* parser = hold(services->types->createObjectWithParams(gContext, QE_JsonParser, &block, sizeof block));
    if (!parser) return -1;
    auto* methods = static_cast<const QeJsonParserMethods*>(services->types->getMethodTable(gContext, QE_JsonParser));
    return methods->run(gContext, parser);
  }

  _qeReference* engine = nullptr;
  const QeServiceDirectory* services = nullptr;
  std::vector<void*> held;
};

TEST_F(ModuleServices, EventsComeInTheOrderReadersRelyOn) {
  ASSERT_EQ(parse(R"({"a":[1,{"b":"x"}],"c":null})"), 1);
  const std::vector<std::string> expected = {
      "{",        "name a",   "member(",  "[",        "element(", "int 1",    ")element", "element(",
      "{",        "name b",   "member(",  "string x", ")member",  "}",        ")element", "]",
      ")member",  "name c",   "member(",  "null",     ")member",  "}"};
  EXPECT_EQ(gEvents, expected);
}

TEST_F(ModuleServices, BadTextAndDeepNestingFailTheParse) {
  EXPECT_EQ(parse("{\"a\":}"), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(parse(std::string(100000, '[')), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  // The text counts by its length: a NUL byte after the value is a fault, not the end.
  EXPECT_EQ(parse(std::string("123\0abc", 7)), 0);
  EXPECT_EQ(qeGetError(engine), QE_INVALID_ARGUMENT);
  EXPECT_EQ(parse("[1] \n"), 1);
}

TEST_F(ModuleServices, HasherMatchesPublishedXxh32Vectors) {
  const QeHasher* hasher = services->hashing->getHasher(gContext, 0);
  ASSERT_NE(hasher, nullptr);
  const struct {
    const char* text;
    uint32_t hash;
  } cases[] = {{"", 0x02CC5D05u}, {"a", 0x550D7456u}, {"abc", 0x32D153FFu}};
  for (const auto& c : cases) {
    QeHashState state;
    hasher->start(&state);
    // Fed in two pieces: the hash is incremental.
    const size_t half = std::strlen(c.text) / 2;
    hasher->add(&state, c.text, static_cast<uint32_t>(half));
    hasher->add(&state, c.text + half, static_cast<uint32_t>(std::strlen(c.text) - half));
    EXPECT_EQ(hasher->finish(&state), c.hash) << c.text;
  }
}

TEST_F(ModuleServices, NumbersFormatWithoutTheLocale) {
  char buffer[QE_NUMBER_TEXT_SIZE];
  const QeTextServices* text = services->text;
  text->formatReal(gContext, 0.1, 0, buffer);
  EXPECT_STREQ(buffer, "0.1");
  text->formatReal(gContext, 1.0 / 3.0, 0, buffer);
  EXPECT_STREQ(buffer, "0.3333333333333333");
  text->formatReal(gContext, 1.0f / 3.0f, 1, buffer);
  EXPECT_STREQ(buffer, "0.33333334");
  const char input[] = "  -12.5e1 rest";
  double number = 0;
  const char* after = text->parseNumber(gContext, input, input + sizeof input - 1, 1, &number);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(number, -125.0);
  EXPECT_STREQ(after, " rest");
  int64_t integer = 0;
  const char hex[] = "ff";
  EXPECT_NE(text->parseInteger(gContext, hex, hex + 2, 0, 16, &integer), nullptr);
  EXPECT_EQ(integer, 255);
  const char* const literals[] = {"in", "ink", "i", nullptr};
  int32_t index = -1;
  const char word[] = "inkling";
  EXPECT_EQ(text->matchKeyword(gContext, word, word + 7, 0, &index, literals, nullptr), word + 3);
  EXPECT_EQ(index, 1);
}

TEST_F(ModuleServices, StringPoolInternsAndFindsWithoutCreating) {
  void* pool = hold(services->types->createObject(gContext, QE_StringPool));
  auto* methods = static_cast<const QeStringPoolMethods*>(services->types->getMethodTable(gContext, QE_StringPool));
  EXPECT_EQ(methods->lookUp(gContext, pool, "name", -1), nullptr);
  int32_t isNew = 0;
  const char* first = methods->intern(gContext, pool, "name", -1, &isNew);
  EXPECT_EQ(isNew, 1);
  EXPECT_EQ(methods->intern(gContext, pool, "name", 4, &isNew), first);
  EXPECT_EQ(isNew, 0);
  EXPECT_EQ(methods->lookUp(gContext, pool, "name", -1), first);
}

}  // namespace

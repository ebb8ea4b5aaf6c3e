#include <cctype>
#include <ostream>
#include <vector>

#include "engine_fixture.h"

using namespace testmodule;

namespace {

struct CreationCase {
  const char* what;
  int32_t type;
  bool withBlock;
  int32_t expected;
};

void PrintTo(const CreationCase& c, std::ostream* out) { *out << c.what; }

class CreationErrors : public EngineTest, public ::testing::WithParamInterface<CreationCase> {};

TEST_P(CreationErrors, AreReportedWithTheirCode) {
  const CreationCase& c = GetParam();
  const int64_t wrongSizeBlock[3] = {1, 2, 3};
  _qeReference* object = c.withBlock ? qeCreateObjectEx(engine, c.type, wrongSizeBlock, sizeof wrongSizeBlock)
                                     : qeCreateObject(engine, c.type);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(error(), c.expected) << c.what << ": " << message();
  EXPECT_FALSE(message().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, CreationErrors,
    ::testing::Values(CreationCase{"unknown type", 4711, false, QE_NO_SUCH_TYPE},
                      CreationCase{"interface id", kValueInterface, false, QE_NO_SUCH_TYPE},
                      CreationCase{"abstract type", kBase, false, QE_TYPE_NOT_CONCRETE},
                      CreationCase{"block of no known form", kThing, true, QE_NO_SUCH_CONSTRUCTOR},
                      CreationCase{"type without a parameter constructor", kHost, true, QE_NO_SUCH_CONSTRUCTOR},
                      CreationCase{"parent never registered", kBadParent, false, QE_NO_SUCH_TYPE}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(EngineTest, ConstructorFormsAndProperties) {
  const ThingParameters block{13, 0};
  _qeReference* thing = qeCreateObjectEx(engine, kThing, &block, sizeof block);
  ASSERT_NE(thing, nullptr) << message();

  int32_t value = 0;
  ASSERT_TRUE(qeGetProperty(engine, thing, kThingValueProperty, &value, sizeof value));
  EXPECT_EQ(value, 13);
  value = 99;
  ASSERT_TRUE(qeSetProperty(engine, thing, kThingValueProperty, &value, sizeof value));
  value = 0;
  qeGetProperty(engine, thing, kThingValueProperty, &value, sizeof value);
  EXPECT_EQ(value, 99);

  int64_t wide = 0;
  EXPECT_FALSE(qeGetProperty(engine, thing, kThingValueProperty, &wide, sizeof wide));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_FALSE(qeGetProperty(engine, thing, kThingValueProperty, nullptr, sizeof value));
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  EXPECT_FALSE(qeSetProperty(engine, thing, kThingConstantProperty, &value, sizeof value));
  EXPECT_EQ(error(), QE_READ_ONLY_PROPERTY);
  EXPECT_FALSE(qeGetProperty(engine, thing, kThing << 16 | 77, &value, sizeof value));
  EXPECT_EQ(error(), QE_NO_SUCH_PROPERTY);

  // Counted objects carry the core's own properties.
  int32_t references = 0;
  ASSERT_TRUE(qeGetProperty(engine, thing, QE_PROPERTY_USER_REFERENCE_COUNT, &references, sizeof references));
  EXPECT_EQ(references, 1);
  EXPECT_TRUE(qeReleaseObject(engine, thing));
}

TEST_F(EngineTest, SubtypeAnswersItsParentsInterfaceAndReportsItsType) {
  _qeReference* sub = qeCreateObject(engine, kSubThing);
  ASSERT_NE(sub, nullptr) << message();
  EXPECT_EQ(qeGetType(engine, sub), kThing);  // the reported type

  auto* api = static_cast<const ValueInterface*>(qeGetInterface(engine, kValueInterface));
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->getValue(engine, sub), 7);
  EXPECT_EQ(api->setValue(engine, sub, 8), 1);
  EXPECT_EQ(api->getValue(engine, sub), 8);

  EXPECT_EQ(qeGetInterface(engine, 4711), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_INTERFACE);
  EXPECT_EQ(qeGetInterface(engine, kThing), nullptr) << "a type id is no interface";

  destroyLog().clear();
  EXPECT_TRUE(qeReleaseObject(engine, sub));
  EXPECT_EQ(destroyLog(), (std::vector<int32_t>{kSubThing, kThing}));
}

TEST_F(EngineTest, CloneUsesTheCopyConstructorAndIsSameComparesObjects) {
  const ThingParameters block{5, 0};
  _qeReference* thing = qeCreateObjectEx(engine, kThing, &block, sizeof block);
  _qeReference* copy = qeCloneObject(engine, thing);
  _qeReference* again = qeAcquireObject(engine, thing);
  ASSERT_TRUE(thing && copy && again);
  auto* api = static_cast<const ValueInterface*>(qeGetInterface(engine, kValueInterface));
  EXPECT_EQ(api->getValue(engine, copy), 5);
  EXPECT_EQ(qeIsSame(engine, thing, again), 1);
  EXPECT_EQ(qeIsSame(engine, thing, copy), 0);

  _qeReference* sub = qeCreateObject(engine, kSubThing);
  EXPECT_EQ(qeCloneObject(engine, sub), nullptr);
  EXPECT_EQ(error(), QE_NO_SUCH_CONSTRUCTOR);

  for (_qeReference* r : {thing, copy, again, sub}) EXPECT_TRUE(qeReleaseObject(engine, r));
  EXPECT_EQ(qeIsSame(engine, thing, copy), -1);
}

TEST_F(EngineTest, UserObjectLimitAndCount) {
  uint32_t limit = 2, count = 0;
  ASSERT_TRUE(qeSetTypeProperty(engine, QE_UserObjectBase, QE_USER_OBJECT_PROPERTY_LIMIT, &limit, sizeof limit));
  uint32_t read = 0;
  ASSERT_TRUE(qeGetTypeProperty(engine, QE_UserObjectBase, QE_USER_OBJECT_PROPERTY_LIMIT, &read, sizeof read));
  EXPECT_EQ(read, 2u);

  _qeReference* a = qeCreateObject(engine, kThing);
  _qeReference* b = qeCreateObject(engine, kThing);
  ASSERT_TRUE(qeGetTypeProperty(engine, QE_UserObjectBase, QE_USER_OBJECT_PROPERTY_COUNT, &count, sizeof count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(qeCreateObject(engine, kThing), nullptr);
  EXPECT_EQ(error(), QE_LIMIT_EXCEEDED);
  EXPECT_FALSE(qeSetTypeProperty(engine, QE_UserObjectBase, QE_USER_OBJECT_PROPERTY_COUNT, &count, sizeof count));
  EXPECT_EQ(error(), QE_READ_ONLY_PROPERTY);

  qeReleaseObject(engine, a);
  qeGetTypeProperty(engine, QE_UserObjectBase, QE_USER_OBJECT_PROPERTY_COUNT, &count, sizeof count);
  EXPECT_EQ(count, 1u);
  _qeReference* c = qeCreateObject(engine, kThing);
  EXPECT_NE(c, nullptr);
  qeReleaseObject(engine, b);
  qeReleaseObject(engine, c);

  EXPECT_FALSE(qeGetTypeProperty(engine, 300, 0, &read, sizeof read));
  EXPECT_EQ(error(), QE_NO_SUCH_TYPE);
}

TEST_F(EngineTest, DefaultCharsetIsATypePropertyOfTheEngine) {
  _qeReference* charset = qeCreateObjectEx(engine, QE_Charset, "UTF-16LE", 4);
  ASSERT_NE(charset, nullptr) << message();
  ASSERT_TRUE(qeSetTypeProperty(engine, QE_Engine, QE_ENGINE_PROPERTY_DEFAULT_CHARSET, &charset, sizeof charset));
  _qeReference* current = nullptr;
  ASSERT_TRUE(qeGetTypeProperty(engine, QE_Engine, QE_ENGINE_PROPERTY_DEFAULT_CHARSET, &current, sizeof current));
  EXPECT_EQ(qeIsSame(engine, charset, current), 1);
  qeReleaseObject(engine, current);
  qeReleaseObject(engine, charset);

  _qeReference* thing = qeCreateObject(engine, kThing);
  EXPECT_FALSE(qeSetTypeProperty(engine, QE_Engine, QE_ENGINE_PROPERTY_DEFAULT_CHARSET, &thing, sizeof thing));
  EXPECT_EQ(error(), QE_INVALID_OBJECT);
  qeReleaseObject(engine, thing);
}

TEST_F(EngineTest, CharsetNamesAreReadUpToTheirEnd) {
  // The size passed is ignored: callers pass 4 whatever the name.
  for (const char* name : {"UTF-8", "UTF-16LE", "utf-8"}) {
    _qeReference* charset = qeCreateObjectEx(engine, QE_Charset, name, 4);
    EXPECT_NE(charset, nullptr) << name;
    qeReleaseObject(engine, charset);
  }
  EXPECT_EQ(qeCreateObjectEx(engine, QE_Charset, "KOI9-Z", 4), nullptr);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  const std::string unterminated(200, 'A');
  EXPECT_EQ(qeCreateObjectEx(engine, QE_Charset, unterminated.c_str(), 4), nullptr);
}

TEST_F(EngineTest, DestroyingTheEngineDestroysWhatClientsStillHold) {
  qeCreateObject(engine, kSubThing);
  qeCreateObject(engine, kHost);
  qeDestroyEngine(engine);
  engine = nullptr;
  EXPECT_EQ(destroyLog().size(), 3u);
}

}  // namespace

namespace {

// A private context holds the core's types only; a type registered there is unknown to the engine it came from.
TEST_F(EngineTest, APrivateContextKeepsItsTypesToItself) {
  QeModuleContext* context = contextOf(engine);
  const QeServiceDirectory* s = qeServices(context);
  QeModuleContext* own = s->engine->createPrivateContext(context);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(own, context);
  EXPECT_EQ(s->types->lookupType(own, kThing), nullptr);
  EXPECT_NE(s->types->lookupType(own, QE_UserObjectBase), nullptr);
  // The test module's abstract parent first, then the type.
  const QeTypeDescriptor* base = s->types->lookupType(context, kBase);
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(s->types->registerType(own, base), 1);
  ASSERT_EQ(s->types->registerType(own, &thingDescriptor), 1);
  void* thing = s->types->createObject(own, kThing);
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(s->objects->getType(own, thing), kThing);
  ASSERT_NE(s->holds->holdNewObject(own, thing), nullptr);
  destroyLog().clear();
  s->holds->releaseObject(own, thing);
  EXPECT_EQ(destroyLog(), (std::vector<int32_t>{kThing}));
  s->engine->destroyPrivateContext(own);
  // The engine it was made from is untouched.
  EXPECT_NE(s->types->lookupType(context, kThing), nullptr);
}

}  // namespace

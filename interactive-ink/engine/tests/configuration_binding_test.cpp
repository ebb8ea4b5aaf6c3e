#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_engine.h"
#include "velinor/engine/analyzer.h"
#include "velinor/engine/configuration_manager.h"
#include "velinor/engine/user_object.h"
#include "wrapped_tables.h"

namespace {

using namespace velinor::configurationmanager;
using velinor::engine::Context;
using velinor::engine::EngineObject;

class ConfigurationBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvr-conf-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    std::ofstream(directory / "en_US.conf") << "bundle en_US\n"
                                               "configuration text text\n"
                                               "  set LANG en_US\n"
                                               "  message ready for ${LANG}\n"
                                               "configuration shapes shape\n";
    std::ofstream(directory / "gestures.conf") << "configuration edit gesture\n";
    manager.addSearchDir_(directory.string()).get();
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  std::shared_ptr<Context> context = test_engine::context();
  ConfigurationManager manager;
  std::filesystem::path directory;
};

bool collect(const std::string& name, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(name);
  return true;
}

bool throwing(const std::string&, void* user) {
  ++*static_cast<int*>(user);
  throw std::runtime_error("list callback failed");
}

TEST_F(ConfigurationBinding, ListsBundlesAndConfigurations) {
  std::vector<std::string> bundles, configurations;
  ASSERT_TRUE(manager.listBundles_(collect, &bundles).valid);
  EXPECT_EQ(bundles, (std::vector<std::string>{"en_US", "gestures"}));
  ASSERT_TRUE(manager.listConfigurations_("en_US", collect, &configurations).valid);
  EXPECT_EQ(configurations, (std::vector<std::string>{"text", "shapes"}));
  EXPECT_EQ(manager.getConfigurationType_("en_US", "shapes").get(), ConfigurationType::SHAPE_CONF);
  EXPECT_EQ(manager.getConfigurationScript_("en_US", "text").get(), "set LANG en_US\nmessage ready for ${LANG}\n");
}

TEST_F(ConfigurationBinding, ThrowingListCallbackMakesTheStubAnswerFalse) {
  int calls = 0;
  const auto listed = manager.listBundles_(throwing, &calls);
  EXPECT_TRUE(listed.valid);
  EXPECT_EQ(calls, 1);  // the false answer ended the listing
  velinor::engine::FuncStubData<StringListCallback> record{&calls, throwing};
  const _qeString name{"x", 1};
  EXPECT_EQ(StringListCallbackStub(nullptr, nullptr, &name, &record), 0);
  EXPECT_EQ(calls, 2);
}

TEST_F(ConfigurationBinding, MissingBundlesNamesAndUnsafeNames) {
  struct Case {
    std::string bundle, name;
    int32_t code;
  };
  for (const Case& c : {Case{"fr_FR", "text", QE_CONFIGURATION_BUNDLE_NOT_FOUND},
                        Case{"en_US", "math", QE_CONFIGURATION_NOT_FOUND},
                        Case{"../en_US", "text", QE_INVALID_ARGUMENT},
                        Case{"sub/en_US", "text", QE_INVALID_ARGUMENT}, Case{"en_US", "..", QE_INVALID_ARGUMENT}}) {
    const auto type = manager.getConfigurationType_(c.bundle, c.name);
    EXPECT_FALSE(type.valid) << c.bundle << " " << c.name;
    EXPECT_EQ(type.engineError.code, c.code) << c.bundle << " " << c.name;
  }
  const auto type = manager.getConfigurationType_("fr_FR", "text");
  EXPECT_EQ(std::string(type.engineError.what()).rfind("CONFIGURATION_BUNDLE_NOT_FOUND: getConfigurationType_: ", 0),
            0u);
}

TEST_F(ConfigurationBinding, EnvironmentTextsTakeOneOrTwoCalls) {
  for (size_t length : {size_t{0}, size_t{32}, size_t{33}, size_t{500}}) {
    const std::string value(length, 'v');
    manager.setEnv_("VALUE", value).get();
    const int before = wrapped_tables::calls().getEnv;
    EXPECT_EQ(manager.getEnv_("VALUE").get(), value);
    EXPECT_EQ(wrapped_tables::calls().getEnv - before, length > 32 ? 2 : 1) << length;
  }
}

TEST_F(ConfigurationBinding, ConfigurersRunScriptsAndKeepTheirMessages) {
  velinor::engine::UserObject user(nullptr, nullptr);
  EngineObject target = velinor::engine::acquire<EngineObject>(user.reference());
  manager.configure_("en_US", "text", target).get();
  EXPECT_EQ(manager.getEnv_("LANG").get(), "en_US");

  Configurer configurer = manager.createConfigurer_(target).get();
  EXPECT_TRUE(configurer.getConfigurationManager_().get() == manager);
  EXPECT_TRUE(configurer.getConfigurable_().get() == target);
  configurer.apply_("en_US", "text").get();
  configurer.exec_("message by hand").get();
  EXPECT_EQ(configurer.getMessages_().get(), "ready for en_US\nby hand\n");
  configurer.clearMessages_().get();
  EXPECT_EQ(configurer.getMessages_().get(), "");
  EXPECT_EQ(configurer.exec_("launch missiles").engineError.code, QE_INVALID_CONFIGURATION);
  manager.replaceMutableResource_("lexicon", target).get();
  EXPECT_FALSE(manager.replaceMutableResource_("../lexicon", target).valid);
  manager.clearSearchPath_().get();
  EXPECT_EQ(manager.getConfigurationType_("en_US", "text").engineError.code, QE_CONFIGURATION_BUNDLE_NOT_FOUND);
}

TEST(ConfigurationTypes, Texts) {
  EXPECT_EQ(to_string(ConfigurationType::INVALID_CONF), "ConfigurationType::INVALID_CONF");
  EXPECT_EQ(to_string(ConfigurationType::GESTURE_CONF), "ConfigurationType::GESTURE_CONF");
  EXPECT_EQ(to_string(static_cast<ConfigurationType>(7)), "Failure is not an option, yet here we are.");
}

TEST(AnalyzerBinding, StandInRecognisesNothing) {
  auto context = test_engine::context();
  using namespace velinor::analyzer;
  AnalyzerResult result(velinor::engine::adopt_reference, qeCreateObject(Context::raw_engine(), QE_AnalyzerResult));
  ASSERT_FALSE(result.isNull());
  IAnalyzerResult view(result);
  EXPECT_EQ(result.getLineCount_().get(), 0);
  EXPECT_EQ(view.getLineCount_().get(), 0);
  EXPECT_EQ(view.getBlockCount_().get(), 0);
  velinor::engine::UserObject user(nullptr, nullptr);
  EngineObject target = velinor::engine::acquire<EngineObject>(user.reference());
  EXPECT_TRUE(result.selectTextStrokes_(target, SelectionModifier::UNION).valid);
  EXPECT_EQ(result.selectTextStrokes_(target, SelectionModifier::SET).engineError.code, QE_INVALID_OPERATION);
  EXPECT_EQ(result.selectLineStrokesAt_(0, target, SelectionModifier::UNION).engineError.code,
            QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_TRUE(result.forceTextNonText_(target, static_cast<AnalyzerStrokeType>(2)).valid);

  AnalyzerResult wrong = velinor::engine::acquire<AnalyzerResult>(user.reference());
  const auto count = wrong.getLineCount_();
  EXPECT_FALSE(count.valid);
  EXPECT_EQ(std::string(count.engineError.what()).rfind("INVALID_OBJECT: getLineCount_: ", 0), 0u);
}

TEST(UserObjectDestroy, NullCallbackIsNotCalled) {
  auto context = test_engine::context();
  const auto before = context->userObjectCount();
  { velinor::engine::UserObject object(nullptr, nullptr); }
  EXPECT_EQ(context->userObjectCount(), before);
}

}  // namespace

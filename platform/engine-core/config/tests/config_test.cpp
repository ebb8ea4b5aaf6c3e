// Bundle files on real search directories, through interface 260.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "qe/config.h"

namespace {

_qeString text(const std::string& s) { return _qeString{s.data(), static_cast<int32_t>(s.size())}; }

class Bundles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char pattern[] = "/tmp/qvr-bundles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    std::filesystem::create_directories(root / "first");
    std::filesystem::create_directories(root / "second");
    api = static_cast<const QeIConfigurationManager*>(qeGetInterface(engine, QE_IConfigurationManager));
    manager = qeCreateObject(engine, QE_ConfigurationManager);
    ASSERT_TRUE(api && manager) << message();
  }
  void TearDown() override {
    qeReleaseObject(engine, manager);
    std::filesystem::remove_all(root);
    EngineTest::TearDown();
  }
  void file(const std::string& name, const std::string& content) { std::ofstream(root / name) << content; }
  bool addDir(const std::string& name) {
    const std::string path = (root / name).string();
    _qeString s = text(path);
    return api->addSearchDir(engine, manager, nullptr, &s) == 1;
  }
  int32_t type(const std::string& bundle, const std::string& name) {
    _qeString b = text(bundle), n = text(name);
    return api->getConfigurationType(engine, manager, nullptr, &b, &n);
  }
  std::vector<std::string> bundles() {
    std::vector<std::string> names;
    api->listBundles(
        engine, manager,
        [](_qeReference*, _qeReference*, const _qeString* name, void* user) -> int32_t {
          static_cast<std::vector<std::string>*>(user)->emplace_back(name->bytes, name->byteCount);
          return 1;
        },
        &names);
    return names;
  }

  std::filesystem::path root;
  const QeIConfigurationManager* api = nullptr;
  _qeReference* manager = nullptr;
};

TEST_F(Bundles, EarlierDirectoriesWin) {
  file("first/en.conf", "configuration text text\n");
  file("second/en.conf", "configuration text math\n");
  file("second/fr.conf", "configuration text text\n");
  file("second/notes.txt", "not a bundle\n");
  ASSERT_TRUE(addDir("first"));
  ASSERT_TRUE(addDir("second"));
  EXPECT_EQ(type("en", "text"), QE_TEXT_CONF);
  EXPECT_EQ(bundles(), (std::vector<std::string>{"en", "fr"}));
  ASSERT_EQ(api->clearSearchPath(engine, manager), 1);
  EXPECT_TRUE(bundles().empty());
  EXPECT_EQ(type("en", "text"), -1);
  EXPECT_EQ(error(), QE_CONFIGURATION_BUNDLE_NOT_FOUND);
}

TEST_F(Bundles, MalformedFilesNameTheirLine) {
  struct Case {
    const char* content;
    const char* line;
  };
  for (const Case& c : {Case{"  set A b\n", "line 1"}, Case{"configuration a text\nconfiguration a math\n", "line 2"},
                        Case{"# fine\nconfiguration a poetry\n", "line 2"}, Case{"bundle other\n", "line 1"},
                        Case{"include x\n", "line 1"}}) {
    file("first/bad.conf", c.content);
    ASSERT_TRUE(addDir("first"));
    EXPECT_EQ(type("bad", "a"), -1) << c.content;
    EXPECT_EQ(error(), QE_INVALID_CONFIGURATION) << c.content;
    EXPECT_NE(message().find(c.line), std::string::npos) << message();
    ASSERT_EQ(api->clearSearchPath(engine, manager), 1);
  }
}

TEST_F(Bundles, NamesThatLeaveTheFolderAreRefused) {
  file("secret.conf", "configuration text text\n");  // beside the search directory, not in it
  ASSERT_TRUE(addDir("first"));
  for (const char* name : {"../secret", "first/../secret", "..", "a\\b", ""}) {
    EXPECT_EQ(type(name, "text"), -1) << name;
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << name;
  }
}

TEST_F(Bundles, ScriptsSetVariablesAndStopAtUnknownCommands) {
  file("first/en.conf",
       "configuration good text\n  set A one\n  set B ${A} two\n"
       "configuration bad text\n  set C three\n  explode\n  set D four\n");
  ASSERT_TRUE(addDir("first"));
  _qeReference* target = qeCreateObject(engine, QE_AnalyzerResult);
  const std::string bundle = "en";
  auto configure = [&](const std::string& name) {
    _qeString b = text(bundle), n = text(name);
    return api->configure(engine, manager, nullptr, &b, &n, target);
  };
  auto env = [&](const std::string& name) {
    char buffer[64];
    _qeString n = text(name), out{buffer, sizeof buffer};
    EXPECT_EQ(api->getEnv(engine, manager, nullptr, &n, &out), 1);
    return std::string(buffer, static_cast<size_t>(out.byteCount));
  };
  ASSERT_EQ(configure("good"), 1) << message();
  EXPECT_EQ(env("B"), "one two");
  EXPECT_EQ(configure("bad"), 0);
  EXPECT_EQ(error(), QE_INVALID_CONFIGURATION);
  EXPECT_EQ(env("C"), "three");
  EXPECT_EQ(env("D"), "");
  EXPECT_EQ(configure("missing"), 0);
  EXPECT_EQ(error(), QE_CONFIGURATION_NOT_FOUND);
  qeReleaseObject(engine, target);
}

}  // namespace

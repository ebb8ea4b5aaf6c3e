#include <gtest/gtest.h>

#include <pthread.h>

#include <sstream>
#include <thread>

#include "atk/core/settings.h"
#include "ink_tables.h"
#include "velinor/engine/error.h"

namespace {

using namespace atk::core;

TEST(Settings, FreshSwitches) {
  const Settings fresh;
  EXPECT_FALSE(fresh.isGestureNNEnabled());
  EXPECT_FALSE(fresh.isEventLoggerEnabled());
  EXPECT_FALSE(fresh.isFontCachingEnabled());
  EXPECT_FALSE(fresh.isFreeformTypesetEnabled());
  EXPECT_TRUE(fresh.assertOnError());
}

TEST(Settings, ThreadNamesHoldFifteenCharacters) {
  for (const auto& [given, expected] : {std::pair<std::string, std::string>{"abcdefghijklmnopqrst", "abcdefghijklmno"},
                                        {"abc", "abc"}}) {
    std::string named;
    std::thread([&] {
      setThreadName(given.c_str());
      char buffer[32] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof buffer);
      named = buffer;
    }).join();
    EXPECT_EQ(named, expected);
  }
}

TEST(Settings, CharacterClasses) {
  const auto classes = [](char32_t c) {
    std::vector<int> in;
    for (int type = 0; type <= 34; ++type)
      if (utf8_class(c, static_cast<CharacterType>(type))) in.push_back(type);
    return in;
  };
  EXPECT_EQ(classes(0x3000), (std::vector<int>{2, 3, 4, 5, 20, 27}));
  EXPECT_EQ(classes(0x40), (std::vector<int>{11, 27}));
  EXPECT_EQ(classes(0x41), (std::vector<int>{10, 19, 24, 26}));
  EXPECT_FALSE(utf8_class(0x30, static_cast<CharacterType>(35)));
}

TEST(Settings, Printers) {
  std::ostringstream text;
  text << SelectionState::Idle << "|" << KeyboardModifier::All << "|" << SelectionEvent::LongPress << "|"
       << SelectionDataType::MimeType << "|" << KeyboardAction::Highlight << "|" << static_cast<KeyboardModifier>(6);
  EXPECT_EQ(text.str(), "Idle|All|Long-press|MimeType|Highlight|6");
}

class EngineUtilities : public ::testing::Test {
 protected:
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(EngineUtilities, WideStringsTakeTwoConversions) {
  const int before = ink_tables::counts().convert.load();
  const std::wstring circled = utf8_to_wstring("\xE2\x91\xA0");
  EXPECT_EQ(ink_tables::counts().convert.load() - before, 2);
  EXPECT_EQ(circled, std::wstring(1, wchar_t(0x2460)));
  EXPECT_EQ(utf8_to_wstring(""), L"");
}

TEST_F(EngineUtilities, IndentFactorNeedsTheDocumentModule) {
  try {
    (void)Settings::indentFactor();
    SUCCEED() << "the document module answers";
  } catch (const velinor::engine::EngineError& error) {
    EXPECT_NE(error.code, 0);
  }
}

}  // namespace

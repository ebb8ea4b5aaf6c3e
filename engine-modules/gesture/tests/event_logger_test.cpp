// The event logger over the page double: an engine made on a folder holding only the ink and gesture
// libraries, a document whose metadata switches the log, a page with an id, a sampler on the page.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "event_logger.h"
#include "page_engine.h"
#include "qe/ink.h"
#include "qe/json.h"

namespace gesturetest {
namespace {

class EventLoggerTest : public PageEngineTest {
 protected:
  bool logging() {
    unsigned char flag = 9;
    EXPECT_TRUE(qeGetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_EVENT_LOGGER_ENABLED, &flag, 1));
    return flag == 1;
  }
  // The number of ink items in a stored log (the ink's printed JSON), -1 when it does not read.
  int32_t storedItems(const std::string& text) {
    const auto* json = static_cast<const QeIJson*>(qeGetInterface(engine, QE_IJson));
    const _qeString bytes{text.data(), static_cast<int32_t>(text.size())}, key{"items", 5};
    _qeReference* root = json->parse(engine, nullptr, &bytes);
    _qeReference* items = root ? json->getObjectEntryValue(engine, root, nullptr, &key) : nullptr;
    const int32_t count = items ? json->getArrayLength(engine, items) : -1;
    for (_qeReference* r : {items, root})
      if (r) qeReleaseObject(engine, r);
    return count;
  }
};

constexpr const char* kOn = R"({"com.velinor.gesture.eventLogger.enabled": true})";

TEST_F(EventLoggerTest, StrokesOnAPageAreStoredUnderEventsWhenTheSamplerGoes) {
  makePage(kOn, "p1");
  makeSampler(page);
  EXPECT_TRUE(logging());
  EXPECT_EQ(pagedouble::keptFlagOf(object(document)), 1);
  stroke(5);
  stroke(25);
  EXPECT_TRUE(package().empty());
  releaseSampler();
  ASSERT_EQ(package().size(), 1u);
  const auto& [name, bytes] = *package().begin();
  // The engine's ISO 8601 time, colons made dashes.
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(events/p1/\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d(\.\d+)?Z\.jink)")))
      << name;
  EXPECT_EQ(storedItems(bytes), 2);
}

TEST_F(EventLoggerTest, ALoggerRemovedBeforeAnyStrokeWritesNothing) {
  makePage(kOn, "p1");
  makeSampler(page);
  ASSERT_TRUE(logging());
  const unsigned char off = 0;
  ASSERT_TRUE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_EVENT_LOGGER_ENABLED, &off, 1));
  EXPECT_FALSE(logging());
  releaseSampler();
  EXPECT_TRUE(package().empty());
}

// Metadata that does not ask for the log, and page ids that would leave "events/": no logger.
struct NoLoggerCase {
  const char* name;
  const char* metadata;
  const char* id;
};
class EventLoggerRefusal : public EventLoggerTest, public ::testing::WithParamInterface<NoLoggerCase> {};

TEST_P(EventLoggerRefusal, NoLoggerIsMade) {
  makePage(GetParam().metadata, GetParam().id);
  makeSampler(page);
  EXPECT_FALSE(logging());
  stroke(5);
  releaseSampler();
  EXPECT_TRUE(package().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventLoggerRefusal,
    ::testing::Values(NoLoggerCase{"KeyMissing", R"({"format-version": "4.0"})", "p1"},
                      NoLoggerCase{"KeyFalse", R"({"com.velinor.gesture.eventLogger.enabled": false})", "p1"},
                      NoLoggerCase{"KeyAText", R"({"com.velinor.gesture.eventLogger.enabled": "true"})", "p1"},
                      NoLoggerCase{"NoMetadata", nullptr, "p1"}, NoLoggerCase{"IdWithSlash", kOn, "a/b"},
                      NoLoggerCase{"IdWithBackslash", kOn, "..\\x"}, NoLoggerCase{"IdDotDot", kOn, ".."},
                      NoLoggerCase{"IdEmpty", kOn, ""}, NoLoggerCase{"IdWithNewLine", kOn, "p\n1"},
                      NoLoggerCase{"NoId", kOn, nullptr}),
    [](const ::testing::TestParamInfo<NoLoggerCase>& info) { return std::string(info.param.name); });

TEST_F(EventLoggerTest, ASamplerOnAnInkHasNoLogger) {
  ink = qeCreateObject(engine, QE_Ink);
  makeSampler(ink);
  EXPECT_FALSE(logging());
  const unsigned char on = 1;
  EXPECT_FALSE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_EVENT_LOGGER_ENABLED, &on, 1));
}

TEST_F(EventLoggerTest, ALoggerAskedForOnAPageWhoseMetadataIsSilentStillLogs) {
  makePage(nullptr, "p2");
  makeSampler(page);
  ASSERT_FALSE(logging());
  const unsigned char on = 1;
  ASSERT_TRUE(qeSetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_EVENT_LOGGER_ENABLED, &on, 1))
      << qeGetErrorMessage(engine);
  stroke(5);
  releaseSampler();
  ASSERT_EQ(package().size(), 1u);
  EXPECT_EQ(package().begin()->first.rfind("events/p2/", 0), 0u);
}

TEST_F(EventLoggerTest, AClosedDocumentLosesTheRecordingSilently) {
  makePage(kOn, "p1", 0);
  makeSampler(page);
  ASSERT_TRUE(logging());
  stroke(5);
  qeSetError(engine, QE_NO_ERROR);
  releaseSampler();
  EXPECT_TRUE(package().empty());
  EXPECT_EQ(qeGetError(engine), QE_NO_ERROR);
}

TEST(EventLogFileNames, TimeTextsAndFolderNames) {
  char time[] = "2026-12-16 17:22:05";
  gesture::toEventFileTime(time);
  EXPECT_STREQ(time, "2026-12-16_17-22-05");
  for (const char* ok : {"p1", "page.one", "a-b_c"}) EXPECT_TRUE(gesture::isSafeEventFolder(ok)) << ok;
  for (const char* bad : {"", "a/b", "a\\b", "..", "x..y", "a\tb", "\x7f"})
    EXPECT_FALSE(gesture::isSafeEventFolder(bad)) << bad;
  EXPECT_FALSE(gesture::isSafeEventFolder(nullptr));
}

}  // namespace
}  // namespace gesturetest

// The event logger over the page double: an engine made on a folder holding only the ink and gesture
// libraries, a document whose metadata switches the log, a page with an id, a sampler on the page.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "event_logger.h"
#include "gesture_engine.h"
#include "pagedouble/page_double.h"
#include "qe/ink.h"
#include "qe/json.h"

namespace gesturetest {
namespace {

namespace fs = std::filesystem;

class EventLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gesture-page-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    for (const char* library : {GESTURE_LIBRARY, INK_LIBRARY})
      fs::create_symlink(library, folder / fs::path(library).filename());
    const std::string path = folder.string();
    QeEngineParameters parameters{path.c_str(), nullptr, 0, 0};
    engine = qeCreateEngine(QE_API_VERSION, &parameters);
    ASSERT_NE(engine, nullptr) << qeGetErrorMessage(nullptr);
    context = probeContext(engine);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(pagedouble::registerPageDouble(engine), 1) << qeGetErrorMessage(engine);
    api = static_cast<const QeZOreSamplerPriv*>(qeGetInterface(engine, QE_ZOreSamplerPriv));
    ASSERT_NE(api, nullptr);
  }
  void TearDown() override {
    for (_qeReference* r : {sampler, page, document, format, ink})
      if (r) qeReleaseObject(engine, r);
    qeDestroyEngine(engine);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  void makePage(const char* metadata, const char* id, int32_t open = 1) {
    const pagedouble::DocumentBlock d{metadata, open};
    document = qeCreateObjectEx(engine, QE_Document, &d, sizeof d);
    ASSERT_NE(document, nullptr) << qeGetErrorMessage(engine);
    const pagedouble::PageBlock p{object(document), id};
    page = qeCreateObjectEx(engine, QE_Page, &p, sizeof p);
    ASSERT_NE(page, nullptr) << qeGetErrorMessage(engine);
  }
  void makeSampler(_qeReference* target) {
    const QeInkSamplerParameters parameters{target};
    sampler = qeCreateObjectEx(engine, QE_InkSampler, &parameters, sizeof parameters);
    ASSERT_NE(sampler, nullptr) << qeGetErrorMessage(engine);
    const auto* builderApi =
        static_cast<const QeZOreStrokeFormatBuilderApi*>(qeGetInterface(engine, QE_ZOreStrokeFormatBuilder));
    _qeReference* builder = qeCreateObject(engine, QE_InkStrokeFormatBuilder);
    for (const char* channel : {"X", "Y", "T"}) {
      const _qeString name{channel, 1};
      ASSERT_TRUE(builderApi->addChannel(engine, builder, nullptr, &name));
    }
    format = builderApi->createStrokeFormat(engine, builder);
    qeReleaseObject(engine, builder);
    ASSERT_EQ(api->registerDevice(engine, sampler, 1, QE_GESTURE_DEVICE_DIGITAL_PEN, format), 1);
    ASSERT_EQ(api->registerPointer(engine, sampler, 1, 2, QE_GESTURE_POINTER_PEN), 1);
  }
  void stroke(float y) {
    for (int k = 0; k < 5; ++k) {
      const float v[3] = {10.0f * k, y, 10.0f * k};
      const int32_t ok = k == 0   ? api->pointerDownA_f(engine, sampler, 1, 2, v, 3)
                         : k == 4 ? api->pointerUpA_f(engine, sampler, 1, 2, v, 3)
                                  : api->pointerMoveA_f(engine, sampler, 1, 2, v, 3);
      ASSERT_EQ(ok, 1) << qeGetErrorMessage(engine);
    }
  }
  bool logging() {
    unsigned char flag = 9;
    EXPECT_TRUE(qeGetProperty(engine, sampler, QE_INK_SAMPLER_PROPERTY_EVENT_LOGGER_ENABLED, &flag, 1));
    return flag == 1;
  }
  void releaseSampler() {
    qeReleaseObject(engine, sampler);
    sampler = nullptr;
  }
  void* object(_qeReference* reference) const {
    return qeServices(context)->references->resolveReference(context, reference);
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
  const std::map<std::string, std::string>& package() const { return pagedouble::packageOf(object(document)); }

  fs::path folder;
  _qeReference* engine = nullptr;
  QeModuleContext* context = nullptr;
  const QeZOreSamplerPriv* api = nullptr;
  _qeReference *document = nullptr, *page = nullptr, *sampler = nullptr, *format = nullptr, *ink = nullptr;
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
    ::testing::Values(NoLoggerCase{R"({"format-version": "4.0"})", "p1"},
                      NoLoggerCase{R"({"com.velinor.gesture.eventLogger.enabled": false})", "p1"},
                      NoLoggerCase{R"({"com.velinor.gesture.eventLogger.enabled": "true"})", "p1"},
                      NoLoggerCase{nullptr, "p1"}, NoLoggerCase{kOn, "a/b"}, NoLoggerCase{kOn, "..\\x"},
                      NoLoggerCase{kOn, ".."}, NoLoggerCase{kOn, ""}, NoLoggerCase{kOn, "p\n1"},
                      NoLoggerCase{kOn, nullptr}));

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

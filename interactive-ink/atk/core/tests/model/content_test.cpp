// The field operations of a page's content over the real document module.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/model/selection.h"
#include "atk/core/transaction.h"
#include "model_engine.h"
#include "velinor/engine/error.h"
#include "velinor/engine/history.h"
#include "velinor/ink/stroke.h"

namespace {

using atk::core::Content;
using atk::core::Selection;
using velinor::document::ContentFieldType;

class ContentFieldsTest : public model_engine::PageModelTest {
 protected:
  void SetUp() override {
    PageModelTest::SetUp();
    if (HasFatalFailure()) return;
    held.emplace(page.content());
  }
  size_t undoSteps() const {
    const velinor::engine::IHistoryManagerPriv history(page._page().getHistoryManager_().get());
    return velinor::engine::getCommitInfos(history, velinor::engine::HistoryDirection::UNDO).size();
  }
  Content& content() { return *held; }
  // Made once the page exists: a content made before the engine would throw.
  std::optional<Content> held;
};

TEST_F(ContentFieldsTest, FieldsByTypeAndIndex) {
  ASSERT_TRUE(content().valid());
  EXPECT_FALSE(Content().valid());
  content().addContentField("t1", ContentFieldType::TEXT);
  content().addContentField("m", ContentFieldType::MATH);
  content().addContentField("t2", ContentFieldType::TEXT);
  EXPECT_EQ(content().fieldCount(ContentFieldType::TEXT), 2);
  EXPECT_EQ(content().fieldCount(ContentFieldType::MATH), 1);
  EXPECT_EQ(content().fieldCount(ContentFieldType::SHAPE), 0);
  EXPECT_FALSE(content().field(ContentFieldType::MATH, 0).isNull());
  EXPECT_THROW(content().field(ContentFieldType::TEXT, 2), velinor::engine::EngineError);
  EXPECT_EQ(content().fieldName(ContentFieldType::MATH, 0), "m");
  EXPECT_TRUE(content().hasContentField("m"));
  EXPECT_FALSE(content().hasContentField("none"));
  EXPECT_THROW(content().addContentField("m", ContentFieldType::MATH), velinor::engine::EngineError);
  EXPECT_THROW(content().fieldConfiguration("none"), velinor::engine::EngineError);

  EXPECT_TRUE(content().removeContentField("m"));
  EXPECT_FALSE(content().hasContentField("m"));
  EXPECT_EQ(content().fieldCount(ContentFieldType::MATH), 0);
}

TEST_F(ContentFieldsTest, MissingFieldsChangeNothing) {
  const size_t steps = undoSteps();
  EXPECT_FALSE(content().removeContentField("none"));
  const Selection any(page);
  EXPECT_FALSE(content().addItems("none", any));
  EXPECT_FALSE(content().removeItems("none", any));
  EXPECT_FALSE(content().clearField("none"));
  EXPECT_EQ(undoSteps(), steps);
  EXPECT_EQ(content().tagId("none"), -1);
  const Selection input = content().fieldInput("none");
  ASSERT_TRUE(input.valid());
  EXPECT_EQ(input.inkItemsCount(), 0);
}

// The module does not fill fields from clients yet: a refused write raises and leaves no step.
TEST_F(ContentFieldsTest, RefusedFieldWritesLeaveNoStep) {
  {
    atk::core::Transaction transaction(page);
    velinor::ink::InkStrokeBuilder builder(atk::core::DocumentConfiguration::inkStrokeFormat());
    builder.addSample("FFFJ", 0.0, 0.0, 0.5, static_cast<long long>(1));
    builder.addSample("FFFJ", 5.0, 5.0, 0.5, static_cast<long long>(2));
    page.ink().addStroke_(builder.createStroke_().get()).get();
    transaction.commit();
  }
  content().addContentField("t", ContentFieldType::TEXT);
  const Selection all = page.layout().allSelection();
  ASSERT_EQ(all.inkItemsCount(), 1);
  const size_t steps = undoSteps();
  EXPECT_THROW(content().addItems("t", all), velinor::engine::EngineError);
  EXPECT_THROW(content().removeItems("t", all), velinor::engine::EngineError);
  EXPECT_THROW(content().clearField("t"), velinor::engine::EngineError);
  EXPECT_EQ(undoSteps(), steps);
}

}  // namespace

namespace {

// Records what it hears, with its name, into a shared log.
class Recorder : public atk::core::ContentListener {
 public:
  Recorder(std::string name, std::vector<std::string>* log, std::mutex* mutex) : name(std::move(name)), log(log), mutex(mutex) {}
  void configurationStart(const Content&, const std::string& id) override { add("configurationStart " + id); }
  void configurationEnd(const Content&, const std::string& id) override { add("configurationEnd " + id); }
  void recognitionStart(const Content&, const std::string& id) override { add("start " + id); }
  void recognitionEnd(const Content&, const std::string& id) override { add("end " + id); }
  void recognitionStart(const Content&, const velinor::document::ActiveArea&) override { add("areaStart"); }
  void recognitionEnd(const Content&, const velinor::document::ActiveArea&) override { add("areaEnd"); }
  void recognitionStart(const Content&, const atk::core::Page&) override { add("pageStart"); }
  void recognitionEnd(const Content&, const atk::core::Page&) override { add("pageEnd"); }
  void recognitionUpdate(const Content&, const std::string& id, ContentFieldType) override { add("update " + id); }
  void onError(const Content&, const std::string& id, int, const std::string&) override { add("error " + id); }
  void onRemoved(const std::string& id) override { add("removed " + id); }
  void onDetached(const std::string& id) override { add("detached " + id); }
  void onLayoutGroupChanged(const std::string& id, velinor::document::LayoutGroupStatus) override { add("group " + id); }
  void onLayoutGroupAttributeChanged(const std::string& id, const std::string&) override { add("attribute " + id); }
  void onCancel() override { add("cancel"); }

 private:
  void add(const std::string& what) {
    std::lock_guard<std::mutex> lock(*mutex);
    log->push_back(name + " " + what);
  }
  std::string name;
  std::vector<std::string>* log;
  std::mutex* mutex;
};

// A math field without recognition resources: its processing starts, fails and ends; the priority listener hears starts first
// and ends last, each listener once.
TEST_F(ContentFieldsTest, ProcessingIsHeardInOrder) {
  std::vector<std::string> log;
  std::mutex mutex;
  auto a = std::make_shared<Recorder>("A", &log, &mutex);
  auto p = std::make_shared<Recorder>("P", &log, &mutex);
  content().addListener(a);
  content().addListener(a);
  content().setPriorityListener(p);
  const velinor::document::ContentField field = content()._content().addNewField_(ContentFieldType::MATH, "s").get();
  const velinor::document::ContentProcessor processor = content()._content_processor();
  ASSERT_FALSE(processor.isNull());
  const auto started = processor.process_(field, velinor::document::ContentProcessorAction::RECOGNIZE);
  ASSERT_TRUE(started.valid) << started.engineError.message;
  processor.sync_().get();
  std::lock_guard<std::mutex> lock(mutex);
  const std::vector<std::string> expected = {"P pageStart", "A pageStart", "P start s", "A start s",
                                             "P error s",   "A error s",   "A end s",   "P end s",
                                             "A pageEnd",   "P pageEnd"};
  EXPECT_EQ(log, expected);
}

// After the last listener goes, nobody hears; a content of the same page shares the listeners.
TEST_F(ContentFieldsTest, ListenersComeAndGo) {
  std::vector<std::string> log;
  std::mutex mutex;
  auto a = std::make_shared<Recorder>("A", &log, &mutex);
  const Content same = page.content();
  Content other = same;
  other.addListener(a);
  content().addContentField("s", ContentFieldType::MATH);
  const auto process = [&] {
    const velinor::document::ContentProcessor processor = content()._content_processor();
    processor.process_(content().field(ContentFieldType::MATH, 0), velinor::document::ContentProcessorAction::RECOGNIZE)
        .get();
    processor.sync_().get();
  };
  process();
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(log, (std::vector<std::string>{"A pageStart", "A start s", "A error s", "A end s", "A pageEnd"}));
    log.clear();
  }
  content().removeListener(a);
  process();
  auto gone = std::make_shared<Recorder>("G", &log, &mutex);
  content().setPriorityListener(gone);
  gone.reset();  // expired without unset: heard by nobody
  process();
  content().unsetPriorityListener();
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_TRUE(log.empty());
}

}  // namespace

namespace {

// The module binds one user object per page tree, which the layout's record takes: the content's record is
// its own, shared by every content of the page.
TEST_F(ContentFieldsTest, TheContentsRecordIsItsOwn) {
  const atk::core::Layout layout = page.layout();
  EXPECT_NE(static_cast<void*>(atk::core::Layout::user_data(&layout)),
            static_cast<void*>(Content::user_data(&content())));
  EXPECT_TRUE(content().autoProcess());
  content().disableAutoProcess();
  EXPECT_FALSE(page.content().autoProcess());
  content().enableAutoProcess();
  EXPECT_TRUE(page.content().autoProcess());
  EXPECT_EQ(Content::user_data(&content()), [&] {
    const Content other = page.content();
    return Content::user_data(&other);
  }());
  EXPECT_THROW(Content::user_data(nullptr), velinor::engine::EngineError);
}

}  // namespace

namespace {

// A cancel reaches the processor, then every live listener and the priority one last; nothing is pending after.
TEST_F(ContentFieldsTest, CancellingTellsTheListeners) {
  std::vector<std::string> log;
  std::mutex mutex;
  auto a = std::make_shared<Recorder>("A", &log, &mutex);
  auto p = std::make_shared<Recorder>("P", &log, &mutex);
  content().setPriorityListener(p);
  content().addListener(a);
  content().addContentField("m", ContentFieldType::MATH);
  EXPECT_FALSE(content().isProcessPending("m"));
  EXPECT_FALSE(content().isProcessPendingOnPage());
  EXPECT_THROW(content().isProcessPending("none"), velinor::engine::EngineError);

  content().disableAutoProcess(true);
  EXPECT_FALSE(content().autoProcess());
  content().cancelProcessing();
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(log, (std::vector<std::string>{"A cancel", "P cancel", "A cancel", "P cancel"}));
}

}  // namespace

// The content and content-field bindings over the real document module (math fields: the math module).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_tables.h"
#include "qe/document.h"
#include "velinor/engine/analyzer.h"
#include "velinor/document/content.h"
#include "velinor/document/document.h"
#include "velinor/document/page.h"
#include "velinor/engine/error.h"

namespace {

using namespace velinor;
using document::ActiveArea;
using document::Content;
using document::ContentField;
using document::ContentFieldType;
using document::Document;
using document::DocumentAsyncCommand;
using document::IContentFieldPriv;
using document::IContentPriv;
using document::Page;

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class ContentBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_tables::context());
    doc_tables::refuseInterface(0);
    scratch = Document();
    page = scratch.addPage();
    auto keep = [](DocumentAsyncCommand, bool, document::DocumentAsyncCommandResult result, void* user) {
      *static_cast<Content*>(user) = engine::acquire<Content>(reinterpret_cast<_qeReference*>(result));
    };
    ASSERT_TRUE(page.getContent_(keep, &content).valid);
    ASSERT_FALSE(content.isNull());
  }

  Document scratch{engine::adopt_reference, nullptr};
  Page page;
  Content content;
};

TEST_F(ContentBindingTest, FieldsAreFoundByIdAndCountedPerType) {
  ASSERT_TRUE(content.addNewField_(ContentFieldType::TEXT, "t1").valid);
  ASSERT_TRUE(content.addNewField_(ContentFieldType::MATH, "m1").valid);
  const auto inArea = content.addNewField_(ContentFieldType::TEXT, "area/t2");
  ASSERT_TRUE(inArea.valid) << inArea.engineError.message;
  EXPECT_EQ(content.getFieldCount(ContentFieldType::TEXT), 2);
  EXPECT_EQ(content.getFieldCount(ContentFieldType::MATH), 1);
  EXPECT_EQ(content.getFieldCount(ContentFieldType::SHAPE), 0);

  // The index runs over one type; one past the last is out of bounds, a type past DRAWING invalid.
  EXPECT_TRUE(content.getFieldAt_(ContentFieldType::TEXT, 1).valid);
  const auto past = content.getFieldAt_(ContentFieldType::TEXT, 2);
  EXPECT_EQ(past.engineError.code, QE_INDEX_OUT_OF_BOUNDS);
  EXPECT_TRUE(starts_with(past.engineError.message, "INDEX_OUT_OF_BOUNDS: getFieldAt_: ")) << past.engineError.message;
  EXPECT_EQ(content.getFieldAt_(static_cast<ContentFieldType>(6), 0).engineError.code, QE_INVALID_ARGUMENT);

  // A second field of one id is refused; a removed one is gone.
  EXPECT_EQ(content.addNewField_(ContentFieldType::SHAPE, "t1").engineError.code, QE_INVALID_ARGUMENT);
  EXPECT_EQ(content.getField_("nothing").engineError.code, QE_INVALID_ARGUMENT);
  ASSERT_TRUE(content.removeField_("t1").valid);
  EXPECT_EQ(content.getFieldCount(ContentFieldType::TEXT), 1);
  EXPECT_FALSE(content.getField_("t1").valid);

  // Renamed through the private half.
  ASSERT_TRUE(IContentPriv(content).renameField_("m1", "m2").valid);
  EXPECT_FALSE(content.getField_("m1").valid);
  EXPECT_TRUE(content.getField_("m2").valid);
}

TEST_F(ContentBindingTest, MathFieldsTellTheirTypeIdAndConfiguration) {
  const ContentField field = content.addNewField(ContentFieldType::MATH, "area/m");
  if (field.getType_().engineError.code == QE_INVALID_OPERATION) GTEST_SKIP() << "the math module is not loaded";
  EXPECT_EQ(field.getType(), ContentFieldType::MATH);
  EXPECT_EQ(field.getId(), "area/m");
  EXPECT_EQ(content.getField("area/m").getId(), "area/m");

  struct Case {
    std::string bundle, name, script;
    int calls;
  };
  const Case cases[] = {
      {"en_US", "standard", std::string(32, 's'), 1},
      {"en_US", "standard", std::string(40, 's'), 2},
      {std::string(33, 'b'), "n", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.size());
    ASSERT_TRUE(field.setConfiguration_(c.bundle, c.name, c.script).valid);
    doc_tables::counts().configurationReads.store(0);
    const auto read = field.getConfiguration_();
    ASSERT_TRUE(read.valid) << read.engineError.message;
    EXPECT_EQ(read.value.bundle, c.bundle);
    EXPECT_EQ(read.value.name, c.name);
    EXPECT_EQ(read.value.script, c.script);
    EXPECT_EQ(doc_tables::counts().configurationReads.load(), c.calls);
    // In the second call the short bundle's record holds its own size.
    if (c.calls == 2) {
      EXPECT_EQ(doc_tables::counts().lastShortCapacity.load(), static_cast<int>(c.bundle.size()));
    }
  }

  // No result yet: a failure the caller reads as "none", whatever class it asks for.
  EXPECT_FALSE(field.getResult_<engine::EngineObject>().valid);
  EXPECT_FALSE(field.getResult_<analyzer::AnalyzerResult>().valid);
  EXPECT_TRUE(IContentFieldPriv(field).clearResult_().valid);
}

TEST_F(ContentBindingTest, GestureConfigurationsComeBackWholeWithOneOrTwoCalls) {
  ASSERT_TRUE(content.addNewField_(ContentFieldType::TEXT, "t").valid);
  const IContentPriv priv(content);
  struct Case {
    const char* id;  // "" is the content itself
    std::string bundle, name, script;
    int calls;
  };
  const Case cases[] = {
      {"", "en_US", "gestures", std::string(32, 'x'), 1},
      {"t", "en_US", "gestures", std::string(40, 'y'), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(priv.setGestureConfiguration_(c.id, c.bundle, c.name, c.script).valid);
    doc_tables::counts().gestureReads.store(0);
    const auto read = priv.getGestureConfiguration_(c.id);
    ASSERT_TRUE(read.valid) << read.engineError.message;
    EXPECT_EQ(read.value.bundle, c.bundle);
    EXPECT_EQ(read.value.name, c.name);
    EXPECT_EQ(read.value.script, c.script);
    EXPECT_EQ(doc_tables::counts().gestureReads.load(), c.calls);
    if (c.calls == 2) {
      EXPECT_EQ(doc_tables::counts().lastShortCapacity.load(), static_cast<int>(c.bundle.size()));
    }
  }
  // An unknown field: the failure holds three empty texts.
  const auto unknown = priv.getGestureConfiguration_("nobody");
  EXPECT_FALSE(unknown.valid);
  EXPECT_TRUE(starts_with(unknown.engineError.message, "INVALID_ARGUMENT: getGestureConfiguration_: "));
  EXPECT_TRUE(unknown.value.bundle.empty() && unknown.value.name.empty() && unknown.value.script.empty());
}

TEST_F(ContentBindingTest, ActiveAreasAreAddedFoundAndRemoved) {
  const IContentPriv priv(content);
  const ink::Extent box{1, 2, 30, 40};
  const auto added = priv.addActiveArea_(&box, "A");
  ASSERT_TRUE(added.valid) << added.engineError.message;
  // An area needs an extent at this interface.
  EXPECT_EQ(priv.addActiveArea_(nullptr, "B").engineError.code, QE_INVALID_USER_BUFFER);
  ASSERT_TRUE(priv.addActiveArea_(&box, "B").valid);
  EXPECT_EQ(priv.getActiveAreaCount_().value, 2);
  EXPECT_TRUE(priv.getActiveArea_("A").valid);
  EXPECT_TRUE(priv.getActiveAreaAt_(1).valid);
  EXPECT_EQ(priv.getActiveAreaAt_(2).engineError.code, QE_INDEX_OUT_OF_BOUNDS);
  // Presence is the success alone.
  EXPECT_FALSE(priv.getActiveArea_("C").valid);
  ASSERT_TRUE(priv.removeActiveArea_("A").valid);
  EXPECT_EQ(priv.getActiveAreaCount_().value, 1);
  EXPECT_FALSE(priv.getActiveArea_("A").valid);
}

TEST_F(ContentBindingTest, GuidesAreAddedAndMoved) {
  const document::GuideData lines{QE_HORIZONTAL_LINE_SET, QE_GUIDE_TEXT_BASELINE, 10.0f, 5.0f, 4, 0, -1.0f, 100.0f};
  ASSERT_TRUE(content.addGuide_("g", &lines).valid);
  EXPECT_FALSE(content.addGuide_("nothing", nullptr).valid);
  const IContentPriv priv(content);
  const document::GuidePositioning positioning{1, 0, 3};
  const auto withPositioning = priv.addGuideEx_("h", &lines, &positioning);
  ASSERT_TRUE(withPositioning.valid) << withPositioning.engineError.message;
  const ink::Transform move{1, 0, 0, 0, 1, 7};
  EXPECT_TRUE(priv.transformGuide_("g", &move).valid);
  const ink::Transform turn{0, -1, 0, 1, 0, 0};
  EXPECT_FALSE(priv.transformGuide_("g", &turn).valid);
}

TEST_F(ContentBindingTest, OtherObjectsAreRefusedNamingTheMethod) {
  struct Case {
    const char* method;
    engine::EngineError error;
  };
  const Case cases[] = {
      {"getFieldCount_", engine::acquire<Content>(page.reference()).getFieldCount_(ContentFieldType::TEXT).engineError},
      {"getActiveAreaCount_", IContentPriv(page).getActiveAreaCount_().engineError},
      {"getType_", engine::acquire<ContentField>(content.reference()).getType_().engineError},
      {"getLineSpacing_", IContentFieldPriv(page).getLineSpacing_().engineError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_EQ(c.error.code, QE_INVALID_OPERATION);
    EXPECT_TRUE(starts_with(c.error.message, std::string("INVALID_OPERATION: ") + c.method + ": ")) << c.error.message;
  }
  // The throwing twin carries the same code and text.
  try {
    IContentFieldPriv(page).getLineSpacing();
    ADD_FAILURE() << "no throw";
  } catch (const engine::EngineError& e) {
    EXPECT_EQ(e.code, QE_INVALID_OPERATION);
    EXPECT_TRUE(starts_with(e.what(), "INVALID_OPERATION: getLineSpacing_: ")) << e.what();
  }
}

}  // namespace

namespace {

TEST_F(ContentBindingTest, AnAreaReadsAndMovesItsOwnFields) {
  const IContentPriv priv(content);
  const std::string longId(33, 'a');
  const ink::Extent box{1, 2, 30, 40};
  const ActiveArea first = priv.addActiveArea_(&box, "first").value;
  const ActiveArea area = priv.addActiveArea_(&box, longId).value;
  ASSERT_FALSE(area.isNull());
  EXPECT_EQ(area.getId_().value, longId);
  EXPECT_EQ(document::IActiveArea(first).getId_().value, "first");
  EXPECT_EQ(area.getIndex_().value, first.getIndex_().value + 1);
  // Ids longer than the element table's 50-byte copy come back whole.
  const std::string longer(60, 'z');
  EXPECT_EQ(priv.addActiveArea_(&box, longer).value.getId_().value, longer);

  const ink::Extent placed{5, 6, 7, 8};
  ASSERT_TRUE(area.setExtent_(&placed).valid);
  const ink::Extent read = area.getExtent();
  EXPECT_EQ(std::vector<float>({read.xMin, read.yMin, read.xMax, read.yMax}), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(area.setExtent_(nullptr).engineError.code, QE_INVALID_USER_BUFFER);

  // The area's fields, by type.
  ASSERT_TRUE(content.addNewField_(ContentFieldType::TEXT, longId + "/f1").valid);
  ASSERT_TRUE(content.addNewField_(ContentFieldType::TEXT, longId + "/f2").valid);
  EXPECT_EQ(area.getFieldCount(ContentFieldType::TEXT), 2);
  EXPECT_EQ(first.getFieldCount(ContentFieldType::TEXT), 0);
  EXPECT_FALSE(area.getFieldAt(ContentFieldType::TEXT, 1).isNull());
  struct Case {
    int type, index;
    int32_t code;
  };
  const Case cases[] = {{0, 2, QE_INDEX_OUT_OF_BOUNDS}, {0, -1, QE_INDEX_OUT_OF_BOUNDS}, {6, 0, QE_INVALID_ARGUMENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const auto refused = area.getFieldAt_(static_cast<ContentFieldType>(c.type), c.index);
    EXPECT_EQ(refused.engineError.code, c.code);
    EXPECT_TRUE(starts_with(refused.engineError.message, engine::EngineError(c.code).message + ": getFieldAt_: "))
        << refused.engineError.message;
  }
  EXPECT_EQ(area.getFieldCount_(static_cast<ContentFieldType>(6)).engineError.code, QE_INVALID_ARGUMENT);

  // Moved to the front; an index outside the siblings is refused.
  ASSERT_TRUE(area.setIndex_(0).valid);
  EXPECT_EQ(area.getIndex_().value, 0);
  EXPECT_EQ(area.setIndex_(-1).engineError.code, QE_INDEX_OUT_OF_BOUNDS);

  // Areas carry custom attributes.
  area.setCustomAttribute("block", "diagram-1");
  EXPECT_EQ(document::ICustomAttributeSet(area).getCustomAttribute("block"), "diagram-1");

  // Not an area.
  const auto notOne = document::IActiveArea(page).getIndex_();
  EXPECT_EQ(notOne.engineError.code, QE_INVALID_OPERATION);
  EXPECT_TRUE(starts_with(notOne.engineError.message, "INVALID_OPERATION: getIndex_: "));
}

}  // namespace

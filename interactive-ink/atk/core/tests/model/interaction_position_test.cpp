// Interaction positions and their printed form; unique text field names on a real page's content.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/interaction_position.h"
#include "atk/core/model/page.h"
#include "model_engine.h"

namespace {

using atk::core::InteractionPosition;

std::string printed(const InteractionPosition& position) {
  std::ostringstream stream;
  stream << position;
  return stream.str();
}

TEST(InteractionPositionTest, PrintedForms) {
  struct Case {
    InteractionPosition position;
    const char* text;
  };
  const Case cases[] = {
      {InteractionPosition(), "[State:Unset]"},
      {InteractionPosition(InteractionPosition::InsideText, "p", "b1", 3), "[State:InsideText|Box:b1|Grapheme:3]"},
      {InteractionPosition(InteractionPosition::OutOfText, "p", "b2", -1), "[State:OutOfText|Box:b2|Step:-1]"},
      {InteractionPosition(InteractionPosition::EmptyPage, "", "", 7), "[State:EmptyPage|Line:7]"},
      {InteractionPosition(InteractionPosition::Inside2DBlock, "block", atk::core::Point{1.0f, 2.0f}),
       "[State:Unset]"},
      {InteractionPosition(static_cast<InteractionPosition::PositionState>(9), "", "b", 1), "[State:Unset]"},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.position), c.text);
}

TEST(InteractionPositionTest, ValuesAndTheBlockTest) {
  const InteractionPosition unset(InteractionPosition::Unset, "p", "b", 5);
  EXPECT_EQ(unset.graphemeIndex(), 0);
  const InteractionPosition inside(InteractionPosition::InsideText, "b", "b", 4);
  EXPECT_EQ(inside.graphemeIndex(), 4);
  EXPECT_EQ(inside.cursorStep(), 4);
  EXPECT_FALSE(inside.wasInside2DBlock());
  EXPECT_FALSE(InteractionPosition(InteractionPosition::InsideText, "", "b", 1).wasInside2DBlock());
  EXPECT_TRUE(InteractionPosition(InteractionPosition::InsideText, "outer", "b", 1).wasInside2DBlock());
  const InteractionPosition block(InteractionPosition::Inside2DBlock, "block", atk::core::Point{1.5f, 2.5f});
  EXPECT_TRUE(block.wasInside2DBlock());
  EXPECT_TRUE(block.boxId().empty());
  EXPECT_FLOAT_EQ(block.relativePos().x, 1.5f);
  EXPECT_FLOAT_EQ(block.relativePos().y, 2.5f);
  // Through the value constructor a block has no value.
  EXPECT_EQ(InteractionPosition(InteractionPosition::Inside2DBlock, "p", "b", 8).line(), 0);
}

class FieldNamesTest : public model_engine::PageModelTest {};

// The stream is never emptied: each retry makes the name longer.
TEST_F(FieldNamesTest, CollidingNamesGrow) {
  atk::core::Content content = page.content();
  using Factory = atk::core::TextContentFieldFactory;
  EXPECT_EQ(Factory::generateContentFieldName(content, "text", 1000), "text1000");
  content.addContentField("text1000", velinor::document::ContentFieldType::TEXT);
  EXPECT_EQ(Factory::generateContentFieldName(content, "text", 1000), "text10001000");
  content.addContentField("text10001000", velinor::document::ContentFieldType::TEXT);
  EXPECT_EQ(Factory::generateContentFieldName(content, "text", 1000), "text100010001001");

  Factory factory;
  EXPECT_EQ(factory.generateContentFieldName(content, "x").rfind("x", 0), 0u);
  factory.setDefaultLanguage("en_US", "");
  EXPECT_EQ(factory.bundle(), "en_US");
  EXPECT_EQ(factory.extendedConfiguration(), "");
}

}  // namespace

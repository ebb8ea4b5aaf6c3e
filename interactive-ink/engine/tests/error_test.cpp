#include <gtest/gtest.h>

#include <string>

#include "engine_calls.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace {

using velinor::engine::EngineError;

TEST(StrVelinorError, NamesKnownCodesAndOnlyThose) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {0, "NO_ERROR"},
      {0x01000000, "INVALID_ARGUMENT"},
      {0x01010001, "NO_SUCH_ENGINE"},
      {0x01020002, "INDEX_OUT_OF_BOUNDS"},
      {0x01020003, "INVALID_OBJECT"},
      {0x01050009, "INPUT_LIMIT_EXCEEDED"},
      {0x03090000, "INVALID_STYLE_CLASS"},
      {0x04000006, "NO_SUCH_FILE"},
      // Gaps inside a group and values outside the table.
      {0x01020001, "<<UNKNOWN>>"},
      {0x0105000A, "<<UNKNOWN>>"},
      {-1, "<<UNKNOWN>>"},
      {0x7f000000, "<<UNKNOWN>>"},
  };
  for (const auto& c : cases) EXPECT_STREQ(strVelinorError(c.code), c.name) << std::hex << c.code;
}

TEST(EngineError, MessageIsNameThenText) {
  EXPECT_STREQ(EngineError(0x04000002, "x").what(), "IO_FAILURE: x");
  EXPECT_STREQ(EngineError(0x04000002).what(), "IO_FAILURE");
  EXPECT_STREQ(EngineError(0x04000002, "").what(), "IO_FAILURE: ");
  EXPECT_STREQ(EngineError(0x04000002, static_cast<const char*>(nullptr)).what(), "IO_FAILURE");
  EXPECT_STREQ(EngineError(0, "t").what(), "");
  EXPECT_STREQ(EngineError(0x7f000000, "t").what(), "<<UNKNOWN>>: t");
  EXPECT_EQ(EngineError(0x04000002, "x").code, 0x04000002);
}

TEST(EngineError, CopyOutlivesItsSource) {
  auto source = std::make_unique<EngineError>(0x01020002, std::string("getAt_: index 7"));
  const EngineError copy = *source;
  source.reset();
  EXPECT_EQ(copy.code, 0x01020002);
  EXPECT_STREQ(copy.what(), "INDEX_OUT_OF_BOUNDS: getAt_: index 7");
}

TEST(GetError, WithoutContextIsNoSuchEngineAndCallsNoEngine) {
  ASSERT_EQ(velinor::engine::Context::raw_engine(), nullptr);
  const int before = engine_calls::counts().total.load();
  EXPECT_EQ(velinor::engine::get_error(), 0x01010001);
  EXPECT_EQ(engine_calls::counts().total.load(), before);
}

TEST(ThrowLastError, ThrowsTheCodeAlone) {
  try {
    velinor::engine::throw_last_error();
    FAIL() << "no throw";
  } catch (const EngineError& error) {
    EXPECT_EQ(error.code, 0x01010001);
    EXPECT_STREQ(error.what(), "NO_SUCH_ENGINE");
  }
}

}  // namespace

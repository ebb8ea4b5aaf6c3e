#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "atk/core/logger.h"

namespace {

using atk::core::LogIndenter;
using atk::core::Logger;
using atk::core::LogMessage;
using atk::core::MessageSink;

// Every case starts from the logger's initial state and leaves it so.
class LoggerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    logDisable();
    Logger& logger = Logger::gbl_logger();
    logger.set_prefix(0x31);
    logger.enable(Logger::ALL_CATEGORIES);
    logger.set_output(&std::cout);
  }
  static std::string written(const std::function<void()>& statements) {
    testing::internal::CaptureStdout();
    statements();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(LoggerTest, FreshLoggerWritesNothing) {
  EXPECT_EQ(written([] { LogMessage(1, 1, "tag", "f") << "text"; }), "");
}

TEST_F(LoggerTest, EnabledLineHasTimeThreadLevelAndFunctionParts) {
  logEnable(0);
  const std::string line = written([] { LogMessage(2, 8, "tag", "snt::PageController::penDown") << "down " << 3; });
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[ *\d+ ms\] TID: *\S+ \[INFO \] penDown down 3\n)"))) << line;
  EXPECT_EQ(written([] { LogMessage(3, 8, "", "") << "debug"; }).substr(0, 1), "[");
  logDisable();
  EXPECT_EQ(written([] { LogMessage(1, 8, "", "") << "gone"; }), "");
}

TEST_F(LoggerTest, FiltersAndPrefixParts) {
  Logger& logger = Logger::gbl_logger();
  logger.set_threshold(2);
  logger.set_prefix(0x31);
  struct Case {
    Logger::Level level;
    Logger::Category category;
    const char* function;
    unsigned char prefix;
    const char* line;
  };
  const Case cases[] = {
      {2, 8, "a::b::penDown", 0x11, "[INFO ] tag penDown x\n"},
      {1, 8, "a::b::penDown", 0x31, "[ERROR] tag a::b::penDown x\n"},
      {1, 8, "", 0x01, "[ERROR] x\n"},
      {3, 8, "f", 0x01, ""},  // above the threshold
  };
  for (const Case& c : cases) {
    logger.set_prefix(c.prefix);
    EXPECT_EQ(written([&] { LogMessage(c.level, c.category, "tag", c.function) << "x"; }), c.line);
  }
  logger.set_prefix(0x01);
  logger.disable(8);
  EXPECT_EQ(written([] { LogMessage(1, 8, "", "") << "x"; }), "");
  EXPECT_EQ(written([] { LogMessage(1, 16, "", "") << "x"; }), "[ERROR] x\n");
  std::ostream& rejected = logger(3, 16);
  EXPECT_EQ(&rejected, &Logger::null_stream());
  rejected << "nothing";
  EXPECT_TRUE(rejected.good());
  logger.set_output(nullptr);
  EXPECT_EQ(written([] { LogMessage(1, 16, "", "") << "x"; }), "");
}

TEST_F(LoggerTest, Indentation) {
  Logger& logger = Logger::gbl_logger();
  EXPECT_EQ(logger.indent(4), 0);
  EXPECT_EQ(logger.indent(-4), 0);
  logger.set_threshold(3);
  logger.set_prefix(0x08);
  std::string line;
  {
    LogIndenter indenter(logger, 2);
    line = written([] { LogMessage(1, 1, "", "") << "x"; });
  }
  EXPECT_EQ(line, "  x\n");
  EXPECT_EQ(logger.indent(0), 0);
}

TEST_F(LoggerTest, InertMessagesWriteNothingWithEverythingOn) {
  logEnable(0);
  EXPECT_EQ(written([] {
              MessageSink(1, 1, "tag", "f") << "x";
              LogMessage() << "y";
            }),
            "");
}

}  // namespace

#include <gtest/gtest.h>

#include <sstream>

#include "probe_binding.h"
#include "test_engine.h"
#include "velinor/io/print_formatter.h"

namespace {

using velinor::io::EolType;

TEST(EolType, Names) {
  EXPECT_EQ(to_string(EolType::UNIX), "EolType::UNIX");
  EXPECT_EQ(to_string(EolType::WINDOWS), "EolType::WINDOWS");
  EXPECT_EQ(to_string(EolType::MAC), "EolType::MAC");
  EXPECT_EQ(to_string(static_cast<EolType>(3)), "Failure is not an option, yet here we are.");
  EXPECT_EQ(to_string(static_cast<EolType>(-1)), "Failure is not an option, yet here we are.");
}

TEST(StringPrintFormatter, KeepsWhatIsPrinted) {
  auto context = test_engine::context();
  velinor::io::StringPrintFormatter formatter(EolType::UNIX);
  formatter.print("%d-%s", 42, "x");
  formatter.print("|%g", 0.5);
  ASSERT_TRUE(formatter.flush_().valid);
  EXPECT_EQ(formatter.toString_().get(), "42-x|0.5");
}

TEST(ManagedObject, PrintsTheEngineFormOfTheObject) {
  auto context = test_engine::context();
  probe::Probe object(3);
  std::ostringstream stream;
  stream << "<" << object << ">";
  // The probe type has no printed form of its own; the engine names its type.
  EXPECT_EQ(stream.str(), "<[object of type 7100]>");
}

}  // namespace

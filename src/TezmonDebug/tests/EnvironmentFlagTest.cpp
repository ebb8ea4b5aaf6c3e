// The PELU_DEBUG_STDOUT flag is read at program start; this program is built twice,
// run once with the variable empty and once with it set (see CMakeLists.txt).
#include "TezmonDebug/SyslogMixin.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(EnvironmentFlag, FLAG_CASE)
{
    const char *value = std::getenv("PELU_DEBUG_STDOUT");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value != '\0', EXPECTED_FLAG);
    EXPECT_EQ(logsToStandardOutput(), EXPECTED_FLAG);
}

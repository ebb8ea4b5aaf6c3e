// Thresholds by name over the settings fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "thresholds.h"

namespace {

using gesture::Named;

TEST(ThresholdTable, NamesAreDistinctAndParametersLieInTheFreeRange) {
  std::set<std::string> names;
  std::set<uint32_t> parameters;
  for (const gesture::Threshold& t : gesture::kThresholds) {
    EXPECT_TRUE(names.insert(t.name).second) << t.name;
    if (t.source != gesture::Threshold::Parameter) continue;
    EXPECT_GE(t.where, 7u) << t.name << ": 0-6 are the cross-out and double-line ratios";
    EXPECT_LT(t.where, static_cast<uint32_t>(QE_GESTURE_ANALYSIS_PARAMETER_COUNT)) << t.name;
    EXPECT_TRUE(parameters.insert(t.where).second) << t.name;
  }
  EXPECT_EQ(gesture::findThreshold("noSuchThreshold"), nullptr);
  EXPECT_EQ(gesture::findThreshold(nullptr), nullptr);
}

TEST(ThresholdTable, SettingByNameWritesTheFieldItStandsFor) {
  QeGestureSettingsFields f{};
  struct Case {
    const char* name;
    double value;
    Named named;
    double read;
  };
  const Case cases[] = {
      {"recentLimit", 4000, Named::recentLimit, 4000},
      {"tapRecentLimit", 1500, Named::tapRecentLimit, 1500},
      {"tapRadius", 2.5, Named::tapRadius, 2.5},
      {"emptyTapScoresOne", 1, Named::emptyTapScoresOne, 1},
      {"shapeDirect", 1, Named::shapeDirect, 1},
      {"tapLineTolerance", 1, Named::tapLineTolerance, 1},
      {"strokeLimit", 3, Named::strokeLimit, 3},
      {"scratchJoin", 1, Named::scratchJoin, 1},
      {"wordCoverage", 0.75, Named::wordCoverage, 0.75},
      {"overwriteCharCoverage", 0.25, Named::overwriteCharCoverage, 0.25},
      {"strikeBandFactor", 1e40, Named::strikeBandFactor, 3.4028234663852886e38},  // saturates
      {"recentLimit", -1e12, Named::recentLimit, -2147483648.0},
      {"emptyDoubleTapScoresOne", 300, Named::emptyDoubleTapScoresOne, 255},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(gesture::setThreshold(f, c.name, c.value)) << c.name;
    EXPECT_EQ(gesture::thresholdValue(f, c.named), c.read) << c.name;
  }
  EXPECT_EQ(f.eraseGestureDelay, INT32_MIN);
  EXPECT_EQ(f.tapContextGestureDelay, 1500);
  EXPECT_EQ(f.tapRadius, 2.5f);
  EXPECT_EQ(f.tapWithoutContext, 1);
  EXPECT_EQ(f.unselectedShapes, 1);
  EXPECT_EQ(f.tapOnWord, 1);
  EXPECT_EQ(f.option115, 3);
  EXPECT_EQ(f.option112, 1);
  EXPECT_EQ(f.doubleTapWithoutContext, 255);
  EXPECT_EQ(f.analysisParameter[gesture::findThreshold("wordCoverage")->where], 0.75f);

  const QeGestureSettingsFields before = f;
  EXPECT_FALSE(gesture::setThreshold(f, "wordCoverage", NAN));
  EXPECT_FALSE(gesture::setThreshold(f, "noSuchThreshold", 1));
  EXPECT_EQ(std::memcmp(&before, &f, sizeof f), 0) << "a refused value leaves the settings as they were";
}

}  // namespace

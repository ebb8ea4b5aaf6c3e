// Measurements and unit expressions through QE_IMeasurement (3135).
#include <cmath>

#include "ink_engine.h"

namespace inktest {
namespace {

class UnitsTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    units = api<QeIMeasurementApi>(QE_IMeasurement);
    ASSERT_NE(units, nullptr);
  }
  bool parse(const char* source, QeMeasurement* out) {
    const _qeString t = text(source);
    return units->parse(engine, out, nullptr, &t) == 1;
  }
  QeMeasurement parsed(const char* source) {
    QeMeasurement m{};
    EXPECT_TRUE(parse(source, &m)) << source;
    return m;
  }
  double convert(const char* from, const char* to) {
    const QeMeasurement a = parsed(from), b = parsed(to);
    double factor = 0;
    EXPECT_EQ(units->convert(engine, &a, &b, &factor), 1) << from << " -> " << to;
    return factor;
  }
  const QeIMeasurementApi* units = nullptr;
};

TEST_F(UnitsTest, ConvertsLengths) {
  struct Case {
    const char* from;
    const char* to;
    double factor;
  } const cases[] = {
      {"mm", "in", 1 / 25.4}, {"2 in", "10 mm", 5.08}, {"1 in", "1 mm", 25.4}, {"cm", "mm", 10},
      {"pt", "in", 1.0 / 72}, {"mL", "L", 1},          {"kL", "L", 1},         {"min", "s", 60},
      {"h", "s", 3600},       {"ccd", "cd", 0.01},     {"Min", "in", 1},       {"ms", "\xC2\xB5s", 1000},
  };
  for (const Case& c : cases) EXPECT_NEAR(convert(c.from, c.to), c.factor, 1e-12 * c.factor) << c.from;
}

TEST_F(UnitsTest, ScalesOfDivisionAndNegativeExponentsDiffer) {
  const QeMeasurement divided = parsed("1/in"), inverse = parsed("in^-1");
  EXPECT_EQ(divided.exponents[0], -1);
  EXPECT_DOUBLE_EQ(divided.scales[0], 0.0254);
  EXPECT_EQ(inverse.exponents[0], -1);
  EXPECT_DOUBLE_EQ(inverse.scales[0], 1 / 0.0254);
  const QeMeasurement squared = parsed("mm^2"), product = parsed("mm*mm");
  EXPECT_EQ(squared.exponents[0], 2);
  EXPECT_DOUBLE_EQ(squared.scales[0], 0.001);
  EXPECT_DOUBLE_EQ(product.scales[0], 0.000001);
  const QeMeasurement none = parsed("m^0");
  for (int d = 0; d < QE_DIMENSION_COUNT; ++d) EXPECT_EQ(none.exponents[d], 0);
  EXPECT_EQ(none.value, 1);
}

TEST_F(UnitsTest, RefusesWhatIsNotAUnitExpression) {
  for (const char* bad : {"", "()", "(m", "m)", "+m", "m+", "-m", "m/-2", "2^2", "m^2.5", "kh", "k", "da", "%", "1."}) {
    QeMeasurement m{};
    m.value = 42;
    EXPECT_FALSE(parse(bad, &m)) << bad;
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << bad;
    EXPECT_EQ(m.value, 42) << "the output is left alone on failure: " << bad;
  }
}

TEST_F(UnitsTest, IncompatibleOperandsOfASumKeepTheLeftOneButTheApiRefusesThem) {
  const QeMeasurement sum = parsed("m + s"), metre = parsed("m");
  EXPECT_EQ(units->isCompatible(engine, &sum, &metre), 1);
  QeMeasurement a = parsed("m");
  const QeMeasurement b = parsed("s");
  EXPECT_EQ(units->add(engine, &a, &b), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(units->isCompatible(engine, &a, &b), 0);
  EXPECT_EQ(units->isCompatible(engine, &a, nullptr), -1);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
}

TEST_F(UnitsTest, ArithmeticOfTheApi) {
  QeMeasurement a = parsed("6 m"), b = parsed("2 s");
  ASSERT_EQ(units->divide(engine, &a, &b), 1);
  EXPECT_EQ(a.value, 3);
  EXPECT_EQ(a.exponents[0], 1);
  EXPECT_EQ(a.exponents[2], -1);
  ASSERT_EQ(units->multiply(engine, &a, &b), 1);
  EXPECT_EQ(a.value, 6);
  EXPECT_EQ(a.exponents[2], 0);
  QeMeasurement c = parsed("1 m");
  const QeMeasurement d = parsed("50 cm");
  ASSERT_EQ(units->add(engine, &c, &d), 1);
  EXPECT_DOUBLE_EQ(c.value, 1.5);
  ASSERT_EQ(units->subtract(engine, &c, &d), 1);
  EXPECT_DOUBLE_EQ(c.value, 1.0);
}

TEST_F(UnitsTest, PrecedenceAndGrouping) {
  const QeMeasurement force = parsed("kg m/s^2");
  EXPECT_EQ(force.exponents[1], 1);
  EXPECT_EQ(force.exponents[0], 1);
  EXPECT_EQ(force.exponents[2], -2);
  EXPECT_DOUBLE_EQ(force.scales[1], 1000);
  const QeMeasurement grouped = parsed("8/2 4");  // (8/2)*4
  EXPECT_EQ(grouped.value, 16);
  const QeMeasurement left = parsed("8-2-1");  // (8-2)-1
  EXPECT_EQ(left.value, 5);
}

}  // namespace
}  // namespace inktest

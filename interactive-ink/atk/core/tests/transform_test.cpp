#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "atk/core/transform.h"
#include "ink_tables.h"
#include "velinor/engine/error.h"

namespace {

using namespace atk::core;

void expectPoint(const Point& p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-5f);
  EXPECT_NEAR(p.y, y, 1e-5f);
}
void expectTransform(const Transform& t, const Transform& expected) {
  EXPECT_TRUE(t.almostEqual(expected)) << t << " vs " << expected;
}

class Transforms : public ::testing::Test {
 protected:
  int geometryCalls() const { return ink_tables::counts().geometry.load(); }
  std::shared_ptr<velinor::engine::Context> context = ink_tables::context();
};

TEST_F(Transforms, InPlaceOperations) {
  expectPoint(Transform(2, 3, 10, 20).map(1, 1), 12, 23);
  Transform t(1, 1, 0, 0);
  t.translate(5, 0).scale(2, 2);
  expectPoint(t.map(0, 0), 10, 0);
  const Transform six(1, 2, 3, 4, 5, 6);
  const Transform doubled = six + six;
  expectTransform(doubled, Transform(2, 4, 6, 8, 10, 12));
  EXPECT_TRUE(Transform(1, 1, 0.001f, 0).isIdentity());
  EXPECT_FALSE(Transform(1, 1, 0.002f, 0).isIdentity());
  EXPECT_TRUE(Transform(1, 1, 50, 60).isTranslation());
  std::ostringstream text;
  text << six;
  EXPECT_EQ(text.str(), "Transform[1, 5, 3, 6, 2, 4]");
}

TEST_F(Transforms, EngineOperationsAndTheirCallCounts) {
  Transform a(2, 3, 10, 20);
  const Transform original = a;
  const Transform b(1, 1, 5, -1);
  struct Counted {
    const char* name;
    std::function<void()> operation;
    int calls;
  };
  Transform rotated(1, 1, 0, 0);
  Transform product(1, 1, 0, 0), inverse(1, 1, 0, 0);
  const std::vector<Counted> cases = {
      {"identity", [&] { rotated = Transform(); }, 1},
      {"rotation", [&] { rotated.rotate(static_cast<float>(M_PI / 2)); }, 1},
      {"composition", [&] { product = a * b; }, 1},
      {"inversion", [&] { inverse = a.inverted(); }, 1},
      {"map", [&] { (void)a.map(1, 1); }, 0},
      {"translate", [&] { a.translate(1, 1); }, 0},
      {"scale", [&] { a.scale(1, 1); }, 0},
      {"shear", [&] { a.shear(0, 0); }, 0},
  };
  for (const Counted& c : cases) {
    const int before = geometryCalls();
    c.operation();
    EXPECT_EQ(geometryCalls() - before, c.calls) << c.name;
  }
  expectPoint(rotated.map(1, 0), 0, 1);
  EXPECT_NEAR(rotated.angle(), -M_PI / 2, 1e-6);
  // a·b maps as b, then a.
  const Point p{3, -2};
  expectPoint(product.map(p), original.map(b.map(p)).x, original.map(b.map(p)).y);
  expectPoint(inverse.map(original.map(p)), p.x, p.y);
}

TEST_F(Transforms, SingularInversionThrows) {
  try {
    (void)Transform(0, 0, 1, 1).inverted();
    ADD_FAILURE() << "no exception";
  } catch (const velinor::engine::EngineError& error) {
    EXPECT_EQ(error.code, QE_INVALID_ARGUMENT);
  }
  EXPECT_FALSE(Transform(0, 0, 1, 1).invertible());
}

TEST_F(Transforms, DecomposeQR) {
  struct Case {
    Transform given, q, r;
  };
  const float c = std::cos(0.7f), s = std::sin(0.7f);
  const Case cases[] = {
      {Transform(2, 3, 0, 0), Transform(1, 1, 0, 0), Transform(2, 3, 0, 0)},
      {Transform(-2, 3, 0, 0), Transform(-1, -1, 0, 0), Transform(2, -3, 0, 0)},
      {Transform(c, c, 0, 0, -s, s), Transform(c, c, 0, 0, -s, s), Transform(1, 1, 0, 0)},
  };
  for (const Case& k : cases) {
    Transform q(1, 1, 0, 0), r(1, 1, 0, 0);
    k.given.decomposeQR(q, r);
    expectTransform(q, k.q);
    expectTransform(r, k.r);
  }
}

TEST_F(Transforms, MatrixToTransform) {
  const double halving[9] = {2, 4, 6, 8, 10, 12, 0, 0, 2};
  Transform t(1, 1, 0, 0);
  Matrix(3, 3, halving).assignToTransform(t);
  expectTransform(t, Transform(1, 5, 3, 6, 2, 4));
  Transform unchanged(1, 1, 7, 7);
  Matrix(4, 4).assignToTransform(unchanged);
  expectTransform(unchanged, Transform(1, 1, 7, 7));
}

TEST_F(Transforms, MappedValues) {
  const Transform t(2, 2, 1, 0);
  EXPECT_TRUE(mapped(Rectangle{0, 0, 1, 1}, t).strictlyEquals({1, 0, 2, 2}));
  EXPECT_TRUE(mapped(Rectangle::Undefined, t).isUndefined());
  const Extent e = mapped(Extent{0, 0, 1, 2}, t);
  EXPECT_EQ(e.xmax, 3.0f);
  EXPECT_EQ(e.ymax, 4.0f);
  PointerInfo sample;
  sample.pressure = 0.5f;
  sample.pointerId = 7;
  const PointerInfo moved = mapped(sample, t);
  EXPECT_EQ(moved.x, 1.0f);
  EXPECT_EQ(moved.pointerId, 7);
  EXPECT_EQ(moved.pressure, 0.5f);
}

TEST(TransformsWithoutContext, TheIdentityNeedsTheEngine) {
  if (velinor::engine::Context::raw_engine()) GTEST_SKIP() << "a context exists in this process";
  EXPECT_THROW(Transform(), std::runtime_error);
}

}  // namespace

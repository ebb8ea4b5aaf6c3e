// Transforms through QE_IGeometry (3130) and the module's curve geometry.
#include <cmath>

#include "geometry.h"
#include "ink_engine.h"

namespace inktest {
namespace {

class GeometryTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    geometry = api<QeIGeometryApi>(QE_IGeometry);
    ASSERT_NE(geometry, nullptr);
  }
  static QeInkPoint map(const QeInkTransform& t, float x, float y) {
    return {t.a * x + t.b * y + t.c, t.d * x + t.e * y + t.f};
  }
  bool combine(QeInkTransform& t, const char* list) {
    const _qeString s = text(list);
    return geometry->combine(engine, &t, nullptr, &s) == 1;
  }
  const QeIGeometryApi* geometry = nullptr;
  const QeInkTransform identity{1, 0, 0, 0, 1, 0};
};

TEST_F(GeometryTest, LaterOperationsActFirst) {
  QeInkTransform t = identity;
  ASSERT_EQ(geometry->translate(engine, &t, 10, 0), 1);
  ASSERT_EQ(geometry->scale(engine, &t, 2, 2), 1);
  const QeInkPoint p = map(t, 1, 1);
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 2);
}

TEST_F(GeometryTest, CombinesTransformLists) {
  struct Case {
    const char* list;
    float x, y, mappedX, mappedY;
  } const cases[] = {
      {"translate(1,2) scale(3)", 1, 1, 4, 5},   {"", 3, 4, 3, 4},
      {"none", 3, 4, 3, 4},                      {"translate(5)", 1, 1, 6, 1},
      {"scale(2)", 1, 1, 2, 2},                  {"matrix(1, 0, 5, 0, 1, 7)", 0, 0, 5, 7},
      {"matrix(0, -1, 0, 1, 0, 0)", 1, 0, 0, 1}, {"rotate(90)", 1, 0, 0, 1},
      {"rotate(1.5707963267948966rad)", 1, 0, 0, 1}, {"rotate(90, 10, 10)", 10, 10, 10, 10},
      {"skewX(45, 0, 10)", 0, 11, 1, 11},        {"skewX(45, 0, 10)", 5, 10, 5, 10},
  };
  for (const Case& c : cases) {
    QeInkTransform t = identity;
    ASSERT_TRUE(combine(t, c.list)) << c.list << ": " << message();
    const QeInkPoint p = map(t, c.x, c.y);
    EXPECT_NEAR(p.x, c.mappedX, 1e-5) << c.list;
    EXPECT_NEAR(p.y, c.mappedY, 1e-5) << c.list;
  }
}

TEST_F(GeometryTest, RefusedListsLeaveTheRecordUnchanged) {
  for (const char* list : {"translate(1), scale(2)", "rotate(90 deg)", "translate(1", "translate(1 scale(2))", "spin(3)"}) {
    QeInkTransform t = {2, 0, 1, 0, 2, 1};
    const QeInkTransform before = t;
    EXPECT_FALSE(combine(t, list)) << list;
    EXPECT_EQ(error(), QE_INVALID_ARGUMENT) << list;
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << list;
  }
}

TEST_F(GeometryTest, InvertibilityUsesMagnitudes) {
  // The signed coefficients of this singular matrix sum to zero.
  QeInkTransform singular = {1, -1, 0, 1, -1, 0};
  const QeInkTransform before = singular;
  EXPECT_EQ(geometry->isInvertible(engine, &singular), 0);
  EXPECT_EQ(geometry->invert(engine, &singular), 0);
  EXPECT_EQ(error(), QE_INVALID_ARGUMENT);
  EXPECT_EQ(std::memcmp(&singular, &before, sizeof singular), 0);
  EXPECT_EQ(geometry->isInvertible(engine, nullptr), -1);
  EXPECT_EQ(error(), QE_INVALID_USER_BUFFER);
  QeInkTransform t = {2, 0, 4, 0, 4, 8};
  ASSERT_EQ(geometry->invert(engine, &t), 1);
  const QeInkPoint p = map(t, 6, 12);
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 1);
}

TEST_F(GeometryTest, Decomposes) {
  QeTransformDecomposition d{};
  ASSERT_EQ(geometry->decompose(engine, &identity, &d), 1);
  EXPECT_EQ(d.flags, 0u);
  EXPECT_EQ(d.sx, 1);
  QeInkTransform scaled = {2, 0, 0, 0, 3, 0};
  ASSERT_EQ(geometry->decompose(engine, &scaled, &d), 1);
  EXPECT_EQ(d.flags, unsigned{QE_DECOMPOSITION_SCALE});
  QeInkTransform tiny = {1e-6f, 0, 0, 0, 1e-6f, 0};
  qeSetError(engine, 0);
  EXPECT_EQ(geometry->decompose(engine, &tiny, &d), 0);
  EXPECT_EQ(error(), 0);
  EXPECT_EQ(geometry->decompose(engine, nullptr, &d), 0);
  EXPECT_EQ(message(), "transform must not be NULL");
}

TEST_F(GeometryTest, MirrorInvertsAnArcsSweep) {
  const QeInkTransform mirror = {-1, 0, 0, 0, 1, 0};
  const QeCenterEllipticArc arc = {0, 0, 2, 1, 0, 0, 1};
  QeCenterEllipticArc out{};
  ASSERT_EQ(geometry->transformCenterEllipticArc(engine, &mirror, &arc, &out), 1);
  EXPECT_LT(out.sweepAngle, 0);
  const QeCenterEllipticArc full = {0, 0, 2, 1, 0, 0.5f, 6.2831855f};
  ASSERT_EQ(geometry->transformCenterEllipticArc(engine, &identity, &full, &out), 1);
  EXPECT_EQ(out.startAngle, 0);
  EXPECT_EQ(out.sweepAngle, 6.2831855f);
  EXPECT_EQ(geometry->transformCenterEllipticArc(engine, &identity, nullptr, &out), 0);
  EXPECT_EQ(message(), "input must not be NULL");
}

TEST_F(GeometryTest, CurveGeometry) {
  const auto* g = static_cast<const ink::CurveGeometry*>(
      qeServices(context)->types->getFunctionTable(context, QE_ICurveGeometry));
  ASSERT_NE(g, nullptr);
  const QeInkPoint square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  uint8_t boundary = 9;
  const QeInkPoint centre{1, 1}, onEdge{1, 0}, outside{3, 3};
  EXPECT_TRUE(g->pointInPolygon(context, &centre, square, 4, &boundary));
  EXPECT_EQ(boundary, 0);
  EXPECT_TRUE(g->pointInPolygon(context, &onEdge, square, 4, &boundary));
  EXPECT_EQ(boundary, 1);
  EXPECT_FALSE(g->pointInPolygon(context, &outside, square, 4, &boundary));
  EXPECT_FLOAT_EQ(g->polygonArea(context, square, 4), 4);

  const QeInkPoint line[] = {{0, 0}, {1, 1}, {2, 2}};
  ink::PointArray hull{};
  ASSERT_EQ(g->convexHull(context, line, 3, &hull), 1);
  ASSERT_EQ(hull.count, 2u);
  EXPECT_EQ(hull.points[0].x, 0);
  EXPECT_EQ(hull.points[1].x, 2);
  qeServices(context)->memory->freeMemory(context, hull.points);

  double x = 7, y = 7;
  EXPECT_FALSE(g->intersectLines(context, &x, &y, 0, 0, 1, 0, 0, 1, 1, 1));
  EXPECT_EQ(x, 7);
  EXPECT_FALSE(g->intersectSegments(context, &x, &y, 0, 0, 1, 0, 5, -1, 5, 1));
  EXPECT_DOUBLE_EQ(x, 5);

  const QeInkPoint a{0, 0}, b{4, 0};
  const QeInkPoint segment[] = {a, b};
  EXPECT_FLOAT_EQ(g->polylineRangeLength(context, segment, 0, 0, 0.25f, 0.75f), 2);

  const ink::Circle circle = {0, 0, 1};
  const QeInkPoint p0{1, 5}, p1{1, 6};
  QeInkPoint hits[2];
  EXPECT_EQ(g->intersectSegmentWithCircle(context, &p0, &p1, &circle, hits), 1);

  ink::MatrixDecomposition2 m;
  g->decomposeMatrix2(context, 2, 0, 0, -3, &m);
  EXPECT_DOUBLE_EQ(m.sigma1, 2);
  EXPECT_DOUBLE_EQ(m.sigma2, 3);
  EXPECT_EQ(m.sign1, 1);
  EXPECT_EQ(m.sign2, -1);
}

}  // namespace
}  // namespace inktest

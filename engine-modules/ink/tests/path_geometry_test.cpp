// Path geometry: buffers, shapes as commands, the adapters, bounds and the point at a path parameter, reached
// through the module's published table.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ink_engine.h"
#include "ink_object.h"
#include "path_geometry.h"

namespace inktest {
namespace {

using Log = std::vector<std::string>;
Log& logOf(void* user) { return *static_cast<Log*>(user); }
std::string text(std::initializer_list<double> values, const char* name) {
  std::ostringstream out;
  out << name;
  for (double v : values) out << " " << v;
  return out.str();
}

// Writes every command it is given as text; without curve commands unless asked.
ink::PathCommandSink recorder(bool curves) {
  ink::PathCommandSink s{};
  s.moveTo = [](QeModuleContext*, void* u, float x, float y) { return logOf(u).push_back(text({x, y}, "M")), 1; };
  s.lineTo = [](QeModuleContext*, void* u, int32_t i, float x, float y, float t) {
    return logOf(u).push_back(text({static_cast<double>(i), x, y, t}, "L")), 1;
  };
  s.closePath = [](QeModuleContext*, void* u) { return logOf(u).push_back("Z"), 1; };
  if (curves) {
    s.cubicTo = [](QeModuleContext*, void* u, float a, float b, float c, float d, float x, float y) {
      return logOf(u).push_back(text({a, b, c, d, x, y}, "C")), 1;
    };
    s.quadTo = [](QeModuleContext*, void* u, float a, float b, float x, float y) {
      return logOf(u).push_back(text({a, b, x, y}, "Q")), 1;
    };
    s.smoothQuadTo = [](QeModuleContext*, void* u, float x, float y) { return logOf(u).push_back(text({x, y}, "T")), 1; };
    s.arcTo = [](QeModuleContext*, void* u, int32_t l, int32_t w, float rx, float ry, float phi, float x, float y) {
      return logOf(u).push_back(text({static_cast<double>(l), static_cast<double>(w), rx, ry, phi, x, y}, "A")), 1;
    };
  }
  return s;
}

class PathGeometryTest : public InkEngineTest {
 protected:
  void SetUp() override {
    InkEngineTest::SetUp();
    table = static_cast<const ink::GeometryBase*>(qeServices(context)->types->getFunctionTable(context, QE_IGeometryBase));
    ASSERT_NE(table, nullptr);
  }
  const ink::GeometryBase* table = nullptr;
};

TEST_F(PathGeometryTest, CircleAsCommandsAndItsArc) {
  const ink::PathCommandSink sink = recorder(true);
  Log log;
  const ink::Circle circle = {5, 5, 2};
  ASSERT_EQ(table->circle->emit(context, &circle, &sink, &log), 1);
  EXPECT_EQ(log, (Log{"M 7 5", "A 0 1 2 2 0 7 5", "Z"}));

  ink::PathBuffer path;
  table->pathBuffer->init(context, &path);
  ASSERT_EQ(table->circle->emit(context, &circle, &table->pathBuffer->commands, &path), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(path.tags), 5), "MAo)Z");
  ink::Bounds bounds;
  table->pathShape->bounds(context, &path, &bounds);
  EXPECT_EQ(std::vector<float>({bounds.minX, bounds.minY, bounds.maxX, bounds.maxY}), std::vector<float>({3, 3, 7, 7}));
  table->circle->bounds(context, &circle, &bounds);
  EXPECT_EQ(bounds.maxY, 7);
  // The coincident ends make a full turn from angle 0 about (5, 5).
  uint8_t found = 0;
  QeInkPoint p = table->pointAtPathParameter(context, &path, &found, 0.25f);
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(p.x, 5, 1e-5);
  EXPECT_NEAR(p.y, 7, 1e-5);
  table->pathBuffer->free(context, &path);
}

TEST_F(PathGeometryTest, PathBuffersKeepTagsAndReplayTheirCommands) {
  ink::PathBuffer path;
  const ink::BufferOps* ops = table->pathBuffer;
  ops->init(context, &path);
  EXPECT_EQ(ops->commands.lineTo(context, &path, -1, 1, 1, 0), 0) << "no subpath to append to";
  ASSERT_TRUE(ops->commands.moveTo(context, &path, 0, 0));
  ASSERT_TRUE(ops->commands.quadTo(context, &path, 1, 1, 2, 0));
  ASSERT_TRUE(ops->commands.smoothQuadTo(context, &path, 4, 0));
  ASSERT_TRUE(ops->commands.lineTo(context, &path, -1, 4, 4, 0));
  ASSERT_TRUE(ops->commands.closePath(context, &path));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(path.tags), 6), "MQdTLZ");
  const ink::PathCommandSink sink = recorder(true);
  Log log;
  ASSERT_EQ(table->pathShape->emit(context, &path, &sink, &log), 1);
  EXPECT_EQ(log, (Log{"M 0 0", "Q 1 1 2 0", "T 4 0", "L -1 4 4 0", "Z"}));
  EXPECT_EQ(ops->extend(context, &path, 65536), 0) << "more than 16 bits of points at once";
  ASSERT_EQ(ops->extend(context, &path, 2), 1);
  EXPECT_EQ(path.subpathEnds[0], 8u);
  ops->free(context, &path);
}

TEST_F(PathGeometryTest, BoxWithCornerRadii) {
  const ink::PathCommandSink sink = recorder(true);
  Log log;
  const ink::CornerBoxRecord capsule = {0, 0, 10, 4, 3, 3};
  ASSERT_EQ(table->cornerBox->emit(context, &capsule, &sink, &log), 1);
  EXPECT_EQ(log, (Log{"M 7 0", "A 0 1 3 2 0 7 4", "L -1 3 4 0", "A 0 1 3 2 0 3 0", "Z"}));
  log.clear();
  const ink::CornerBoxRecord square = {0, 0, 10, 4, 0, -1};
  ASSERT_EQ(table->cornerBox->emit(context, &square, &sink, &log), 1);
  EXPECT_EQ(log.size(), 5u) << "no radius: the plain box";
}

TEST_F(PathGeometryTest, PointAtPathParameter) {
  ink::PathBuffer path;
  table->pathBuffer->init(context, &path);
  ASSERT_TRUE(table->pathBuffer->commands.moveTo(context, &path, 0, 0));
  ASSERT_TRUE(table->pathBuffer->commands.lineTo(context, &path, -1, 2, 0, 0));
  ASSERT_TRUE(table->pathBuffer->commands.lineTo(context, &path, -1, 2, 4, 0));
  uint8_t found = 0;
  QeInkPoint p = table->pointAtPathParameter(context, &path, &found, 1.5f);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 2);
  p = table->pointAtPathParameter(context, &path, &found, 2.5f);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
  table->pathBuffer->free(context, &path);
}

TEST_F(PathGeometryTest, FlatteningCurves) {
  const ink::CubicRecord cubic = {0, 0, 10, 0, 0, 10, 10, 10};
  // Into a sink without curve commands the cubic becomes lines that carry its index and their parameters.
  const ink::PathCommandSink lines = recorder(false);
  Log log;
  ink::FlatteningAdapter adapter = {&lines, &log, 0.001, 0, 0, {0, 0}, {}, {}};
  ASSERT_TRUE(table->flatteningAdapter->moveTo(context, &adapter, 0, 0));
  ASSERT_TRUE(table->flatteningAdapter->cubic(context, &adapter, &cubic));
  ASSERT_GT(log.size(), 3u);
  EXPECT_EQ(log.front(), "M 0 0");
  EXPECT_EQ(log.back(), "L 1 10 0 0");
  EXPECT_EQ(log[1].rfind("L 0 ", 0), 0u) << log[1];
  // A path buffer takes the cubic whole.
  ink::PathBuffer path;
  table->pathBuffer->init(context, &path);
  ink::FlatteningAdapter whole = {&table->pathBuffer->commands, &path, 0.001, 0, 0, {0, 0}, {}, {}};
  ASSERT_TRUE(table->flatteningAdapter->moveTo(context, &whole, 0, 0));
  ASSERT_TRUE(table->flatteningAdapter->cubic(context, &whole, &cubic));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(path.tags), 4), "MC.:");
  table->pathBuffer->free(context, &path);

  // A huge arc stops halving at a depth limit.
  ink::PolylineBuffer polyline;
  table->polylineBuffer->init(context, &polyline);
  ink::FlatteningAdapter arcs = {&table->polylineBuffer->commands, &polyline, 0.001, 0, 0, {0, 0}, {}, {}};
  const ink::CenterEllipticArc huge = {0, 0, 1e30f, 1e30f, 0, 0, 3};
  ASSERT_TRUE(table->flatteningAdapter->moveTo(context, &arcs, 0, 0));
  ASSERT_TRUE(table->flatteningAdapter->centreArc(context, &arcs, &huge));
  EXPECT_EQ(polyline.subpathEnds[0], (1u << 15) + 1);
  table->polylineBuffer->free(context, &polyline);
}

TEST_F(PathGeometryTest, CurveBounds) {
  ink::Bounds b;
  const ink::CubicRecord bump = {0, 0, 10, 0, 0, 10, 10, 10};
  table->cubic->bounds(context, &bump, &b);
  EXPECT_FLOAT_EQ(b.maxY, 7.5f);
  EXPECT_EQ(b.minY, 0);
  const ink::QuadRecord arch = {0, 0, 10, 0, 5, 10};
  table->quad->bounds(context, &arch, &b);
  EXPECT_FLOAT_EQ(b.maxY, 5);
  const ink::CenterEllipticArc quarter = {0, 0, 10, 10, 0, 0, 1.5707964f};
  table->centreArc->bounds(context, &quarter, &b);
  EXPECT_NEAR(b.minX, 0, 1e-5);
  EXPECT_NEAR(b.maxX, 10, 1e-5);
  EXPECT_NEAR(b.maxY, 10, 1e-5);
  EXPECT_NEAR(b.minY, 0, 1e-5);
}

TEST_F(PathGeometryTest, InkFromAPolyline) {
  ink::PolylineBuffer polyline;
  const ink::BufferOps* ops = table->polylineBuffer;
  ops->init(context, &polyline);
  ASSERT_TRUE(ops->commands.moveTo(context, &polyline, 0, 0));
  ASSERT_TRUE(ops->commands.lineTo(context, &polyline, -1, 1, 1, 0));
  ASSERT_TRUE(ops->commands.moveTo(context, &polyline, 5, 5));
  ASSERT_TRUE(ops->commands.lineTo(context, &polyline, -1, 6, 5, 0));
  ASSERT_TRUE(ops->commands.lineTo(context, &polyline, -1, 7, 5, 0));
  void* made = table->inkFromPolyline(context, &polyline);
  ASSERT_NE(made, nullptr) << message();
  auto* ink = static_cast<ink::Ink*>(made);
  ASSERT_EQ(ink->rawStrokeCount, 2u);
  void* second = ink->rawStrokes[1].stroke;
  EXPECT_EQ(ink::itemMethods(second)->stroke.getSampleCount(context, second), 3u);
  qeServices(context)->types->discardObject(context, made);
  ops->free(context, &polyline);
}

}  // namespace
}  // namespace inktest

// The static wrappers of the ink bindings in a process that never configures a context.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "ink_tables.h"
#include "velinor/engine/context.h"
#include "velinor/engine/input.h"
#include "velinor/ink/fitter.h"
#include "velinor/ink/geometry.h"
#include "velinor/ink/glyph.h"
#include "velinor/ink/style.h"

namespace {

using namespace velinor::ink;

TEST(InkBindingsWithoutContext, StaticWrappersThrowAndCallNothing) {
  ASSERT_EQ(velinor::engine::Context::raw_engine(), nullptr);
  Transform t{1, 0, 0, 0, 1, 0};
  TransformDecomposition d{};
  Measurement a{}, b{};
  double factor = 0;
  const std::vector<std::function<void()>> calls = {
      [&] { (void)IGeometry::setIdentity_(&t); },
      [&] { (void)IGeometry::translate_(&t, 1, 1); },
      [&] { (void)IGeometry::multiply_(&t, &t); },
      [&] { (void)IGeometryPriv::decompose_(&t, &d); },
      [&] { (void)IGeometryPriv::isInvertible_(&t); },
      [&] { (void)IGeometryPriv::combine_(&t, "rotate(1)"); },
      [&] { (void)IMeasurement::parse_(&a, "1 mm"); },
      [&] { (void)IMeasurement::convert_(&a, &b, &factor); },
      [&] { (void)IMeasurement::divide_(&a, &b); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Context not configured");
    }
  }
  const InkStrokeFormat none;
  const InkStroke noStroke;
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { (void)IStrokeFitter::sync_(StrokeFitter(velinor::engine::adopt_reference, nullptr), noStroke); },
           [&] { (void)IStrokeFitter::fit_(noStroke); },
           [&] { (void)IStyleIterator::isAtEnd_(StyleIterator()); },
           [&] { (void)IStyleIterator::next_(StyleIterator()); },
           [&] { (void)IStyleIterator::equals_(StyleIterator(), StyleIterator()); },
           [&] { (void)IStyleIterator::getStroke_(StyleIterator()); },
           [&] { (void)IStyleIterator::getStrokeStyle_(StyleIterator()); },
           [&] { (void)IStyleIterator::styleChanged_(StyleIterator()); },
           [&] { (void)IStyleIterator::getInterval_(StyleIterator()); },
           [&] { (void)InkFactories::createGlyph(velinor::engine::InputCharacter(velinor::engine::adopt_reference,
                                                                                 nullptr),
                                                 nullptr, nullptr, "mm"); },
       }) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Context not configured");
    }
  }
  EXPECT_EQ(ink_tables::counts().geometry.load(), 0);
  EXPECT_EQ(ink_tables::counts().fitterSync.load(), 0);
  EXPECT_EQ(ink_tables::counts().styleIterator.load(), 0);
}

}  // namespace

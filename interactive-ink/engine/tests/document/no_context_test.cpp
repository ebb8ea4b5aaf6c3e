// The static makers of the document bindings in a process that never configures a context: they throw before
// any engine call.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../real_function.h"
#include "qe/qe.h"
#include "velinor/document/content.h"
#include "velinor/document/decorations.h"
#include "velinor/engine/context.h"

namespace {
std::atomic<int> gEngineCalls{0};
}  // namespace

extern "C" _qeReference* qeCreateObjectEx(_qeReference* engine, int32_t type, const void* parameters, int32_t size) {
  static auto next = engine_calls::real<decltype(&qeCreateObjectEx)>("qeCreateObjectEx");
  ++gEngineCalls;
  return next(engine, type, parameters, size);
}
extern "C" const void* qeGetInterface(_qeReference* engine, int32_t interfaceId) {
  static auto next = engine_calls::real<decltype(&qeGetInterface)>("qeGetInterface");
  ++gEngineCalls;
  return next(engine, interfaceId);
}

namespace {

using namespace velinor;

TEST(DocumentBindingsWithoutContext, FactoriesThrowAndCallNothing) {
  ASSERT_EQ(engine::Context::raw_engine(), nullptr);
  const ink::InkStyle style{};
  const ink::Point points[1] = {{1, 2}};
  const ink::Extent extent{1, 2, 1, 2};
  const ink::Rectangle box{1, 2, 3, 4};
  std::string classes, overrideStyle;
  const std::vector<std::function<void()>> calls = {
      [] { (void)document::DocumentFactories::createContentProcessor(true); },
      [] {
        (void)document::DocumentFactories::createContentProcessor(
            true, configurationmanager::ConfigurationManager(engine::adopt_reference, nullptr));
      },
      [&] { (void)document::ILayoutItemFactory::createObject_("u.png", &box, ""); },
      [&] {
        (void)document::ILayoutItemFactory::createDecoration_(document::DecorationType::FILL_AREA_DECORATION, &style,
                                                              points, 1, &extent);
      },
      [&] {
        (void)document::ILayoutItemFactory::createFillArea_(&style, points, 1, &extent, classes, overrideStyle);
      },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Context not configured");
    }
  }
  EXPECT_EQ(gEngineCalls.load(), 0);
}

}  // namespace

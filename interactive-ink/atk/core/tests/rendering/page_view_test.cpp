#include <gtest/gtest.h>

#include <cmath>

#include "atk/core/pdf_renderer.h"
#include "atk/core/tile_configuration.h"
#include "model_engine.h"
#include "test_page_view.h"

namespace {

using atk::core::Extent;
using atk::core::Transform;
using test_support::TestPageView;

// A render target that keeps every default.
struct Bare : atk::core::PageView {
  void draw(unsigned int, void*) override {}
  void drawLine(const atk::core::Point&, const atk::core::Point&, void*, bool, bool) override {}
  void draw(const velinor::document::LayoutItemStroke&, void*, const Transform&) override {}
  void draw(long long, const velinor::ink::InkStroke&, void*, const Transform&) override {}
  void recycleTempRenderingId(long long) override {}
  void draw(const velinor::document::LayoutItemArc&, void*, const Transform&) override {}
  void draw(const velinor::document::LayoutItemPoint&, void*, const Transform&) override {}
  void draw(const velinor::document::LayoutItemString&, void*, const Transform&) override {}
  void draw(const velinor::document::LayoutItemObject&, const char*, const char*, const velinor::ink::Rectangle&,
            const Transform&, void*) override {}
  void draw(const atk::core::Rectangle&, void*) override {}
  void draw(const velinor::document::LayoutItemDecoration&, void*, const Transform&) override {}
  void drawSelection(const atk::core::Path&, void*) override {}
  void draw(const atk::core::Path&, float, const velinor::ink::InkStyle&, unsigned int, float, bool, void*) override {}
  void draw(std::shared_ptr<atk::core::Sprite>, const Transform&, float, void*) override {}
  void groupChanged(const velinor::document::LayoutGroup&, void*) override {}
  void styleChanged(const velinor::ink::InkStyle&, void*) override {}
  void alphaOverride(float, void*) override {}
  void pushClip(const Extent&, void*) override {}
  void popClip(void*) override {}
  void invalidate(atk::core::InvalidateType) override {}
  void invalidate(const Extent&, atk::core::InvalidateType) override {}
  std::shared_ptr<atk::core::Sprite> createOffscreenRender(const Extent&, bool, const Transform&) override {
    return nullptr;
  }
  void releaseOffscreenRender(std::shared_ptr<atk::core::Sprite>) override {}
  void* createDrawingContext(std::shared_ptr<atk::core::Sprite>, const Extent&, const Transform&,
                             unsigned int) override {
    return nullptr;
  }
  void releaseDrawingContext(std::shared_ptr<atk::core::Sprite>, void**) override {}
};

TEST(RenderTargets, Defaults) {
  Bare bare;
  EXPECT_TRUE(bare.hasCaptureLayer());
  EXPECT_EQ(bare.plateformScale(), 1.0f);
  EXPECT_FALSE(bare.forceSingleGlyphStrings());
  bare.startItem("a", nullptr);
  bare.endItem("a", nullptr);
  bare.startDraw(nullptr);
  bare.endDraw(nullptr);
  bare.loadImage("x");
  bare.unloadImage("x");
  bare.setStretchedFontRenderingMode(true, nullptr);
  bare.saveBatch(nullptr, "n");

  atk::core::Sprite made;
  EXPECT_TRUE(made.extent.strictlyEquals(atk::core::EXTENT_EMPTY));
  EXPECT_NE(made.width, made.width);
  EXPECT_EQ(made.color, 0xFFFFFFFFu);
  made.extent = {1, 2, 3, 4};
  made.surfaceId = 7;
  made.color = 0x12345678;
  made.transform = Transform(2, 2, 1, 1);
  const auto view = atk::core::Sprite::viewOf(made);
  EXPECT_EQ(view->surfaceId, 7);
  EXPECT_TRUE(view->extent.strictlyEquals({1, 2, 3, 4}));
  EXPECT_EQ(view->color, 0xFFFFFFFFu);
  EXPECT_EQ(view->transform.m00, 1.0f);
}

TEST(RenderTargets, TileConfigurationsAndTheBackBufferPosition) {
  const struct {
    atk::core::TileConfiguration made;
    uint32_t prefetchColumns, prefetchRows;
    bool anchored;
    uint32_t perPass, maxTiles;
  } table[] = {
      {atk::core::TileConfiguration::makeDefault(), 0, 0, true, 2, 0},
      {atk::core::TileConfiguration::forImageExport(), 1, 1, false, 1, 50},
      {atk::core::TileConfiguration::forDrawingBackends(), 1, 1, false, 2, 50},
      {atk::core::TileConfiguration::forTextBackend(), 1, 5, true, 2, 50},
  };
  for (const auto& row : table) {
    EXPECT_EQ(row.made.tileWidth, 1024u);
    EXPECT_EQ(row.made.tileHeight, 1024u);
    EXPECT_EQ(row.made.prefetchColumns, row.prefetchColumns);
    EXPECT_EQ(row.made.prefetchRows, row.prefetchRows);
    EXPECT_EQ(row.made.originAnchored, row.anchored);
    EXPECT_EQ(row.made.tilesPerPass, row.perPass);
    EXPECT_EQ(row.made.maxTiles, row.maxTiles);
    EXPECT_TRUE(row.made.useBackBuffer);
    EXPECT_FALSE(row.made.extraFlag);
  }
  EXPECT_TRUE(atk::core::TilePosition::BackBufferTile.isBackBuffer());
  EXPECT_TRUE((atk::core::TilePosition{INT_MAX, INT_MAX, {0, 0, 1, 1}}.isBackBuffer()));
  EXPECT_FALSE((atk::core::TilePosition{INT_MAX, 0, {}}.isBackBuffer()));
}

TEST(TestRenderTarget, PaintsThroughItsViewTransformAndBlitsSprites) {
  auto view = std::make_shared<atk::core::ViewTransform>(254, 254);  // 10 pixels per millimetre
  TestPageView target(400, 300, view);
  velinor::ink::InkStyle red{};
  red.color = 0xFF0000FF;
  red.width = 1;
  {
    auto canvas = target.contentCanvas();
    target.startDraw(canvas.get());
    target.draw(0x00000000u, canvas.get());  // alpha 0: nothing
    target.styleChanged(red, canvas.get());
    target.drawLine({10, 10}, {30, 10}, canvas.get(), false, false);
    target.endDraw(canvas.get());
  }
  EXPECT_EQ(target.content.pixelColor(200, 100), QColor(Qt::red));
  EXPECT_EQ(target.content.pixelColor(200, 150), QColor(Qt::white));

  target.invalidate(atk::core::EXTENT_EMPTY, atk::core::InvalidateCapture);
  EXPECT_TRUE(target.takeInvalidations().empty());

  auto sprite = target.createOffscreenRender({0, 0, 10, 10}, false, Transform(10, 10, 0, 0));
  ASSERT_TRUE(sprite);
  void* context = target.createDrawingContext(sprite, sprite->extent, sprite->surfaceTransform, 0);
  ASSERT_NE(context, nullptr);
  target.styleChanged(red, context);
  target.drawLine({0, 5}, {10, 5}, context, false, false);
  target.releaseDrawingContext(sprite, &context);
  EXPECT_EQ(context, nullptr);
  {
    auto canvas = target.captureCanvas();
    target.draw(sprite, Transform(1, 1, 20, 0), 1.0f, canvas.get());
  }
  EXPECT_EQ(target.capture.pixelColor(250, 50), QColor(Qt::red));
  EXPECT_EQ(target.capture.pixelColor(50, 50), QColor(Qt::white));
  target.releaseOffscreenRender(sprite);
  EXPECT_EQ(target.liveSprites(), 0u);
  target.refuseSprites = true;
  EXPECT_FALSE(target.createOffscreenRender({0, 0, 10, 10}, false, Transform(10, 10, 0, 0)));
}

}  // namespace

namespace {

TEST(PdfObjects, NothingIsRenderedAndMatchesAreExact) {
  auto view = std::make_shared<atk::core::ViewTransform>(254, 254);
  auto target = std::make_shared<TestPageView>(10, 10, view);
  atk::core::PdfRenderer renderer("/tmp");
  renderer.prepare(atk::core::Layout(), "a.pdf");
  EXPECT_TRUE(renderer.render(target, "a.pdf", 1, view, {0, 0, 1, 1}, {0, 0, 1, 1}).empty());
  EXPECT_TRUE(target->calls().empty());

  atk::core::PdfRender render(target, "a.pdf", 3, 10.0f, 20.0f, {}, "n", {0, 0, 1, 1}, 5, 6);
  EXPECT_EQ(render.first, 5u);
  EXPECT_EQ(render.second, 6u);
  EXPECT_FALSE(render.flag);
  EXPECT_TRUE(render.match("a.pdf", 3, 10.0f, 20.0f));
  EXPECT_FALSE(render.match("a.pdf", 3, std::nextafter(10.0f, 11.0f), 20.0f));
  EXPECT_FALSE(render.match("b.pdf", 3, 10.0f, 20.0f));
  render.waitRendering();
}

}  // namespace

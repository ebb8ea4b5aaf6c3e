#include <gtest/gtest.h>

#include <sstream>

#include "atk/core/model/document.h"
#include "atk/core/renderer.h"
#include "atk/core/renderer_printing.h"
#include "model_engine.h"

namespace {

TEST(RendererPrinting, AlwaysPageRenderer) {
  ASSERT_TRUE(model_engine::context());
  model_engine::TempFolder folder;
  auto document = atk::core::Document::open(folder.file("p.qvn"), true);
  const atk::core::Page page = document->addPage();
  const atk::core::Renderer renderer(page.layout(), nullptr, atk::core::TileConfiguration::makeDefault());
  std::ostringstream stream;
  stream << renderer << renderer;
  EXPECT_EQ(stream.str(), "PageRendererPageRenderer");
}

}  // namespace

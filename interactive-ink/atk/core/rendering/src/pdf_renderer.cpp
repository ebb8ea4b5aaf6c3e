#include "atk/core/pdf_renderer.h"

namespace atk::core {

PdfRender::PdfRender(const std::shared_ptr<PageView>& pageView, const std::string& path, unsigned int page,
                     float width, float height, std::shared_future<void> rendering, const std::string& name,
                     const Rectangle& rectangle, unsigned int first, unsigned int second)
    : pageView(pageView),
      path(path),
      page(page),
      width(width),
      height(height),
      rendering(std::move(rendering)),
      second(second),
      first(first),
      name(name),
      rectangle(rectangle) {}

void PdfRender::draw(const std::shared_ptr<PageView>&, const velinor::document::LayoutItemObject&, Transform, void*) {}

bool PdfRender::match(const std::string& p, unsigned int n, float w, float h) const {
  return path == p && page == n && width == w && height == h;
}

void PdfRender::waitRendering() {}

PdfRenderer::PdfRenderer(const std::string& extractionDirectory)
    : extractionDirectory_(extractionDirectory), mutex_(std::make_shared<std::mutex>()) {}

void PdfRenderer::prepare(Layout, const std::string&) {}

std::vector<std::shared_ptr<PdfRender>> PdfRenderer::render(const std::shared_ptr<PageView>&, const std::string&,
                                                            unsigned int, const std::shared_ptr<ViewTransform>&,
                                                            const velinor::ink::Extent&, const Extent&) {
  return {};
}

}  // namespace atk::core

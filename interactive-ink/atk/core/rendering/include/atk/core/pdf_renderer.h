// PDF pages placed on a page: the painter hands such objects here. No renderer is built in: nothing is prepared
// and no render comes back, so PDF objects are not drawn.
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "atk/core/model/layout.h"
#include "atk/core/page_view.h"
#include "atk/core/view_transform.h"

namespace atk::core {

class PdfRender {
 public:
  PdfRender(const std::shared_ptr<PageView>& pageView, const std::string& path, unsigned int page, float width,
            float height, std::shared_future<void> rendering, const std::string& name, const Rectangle& rectangle,
            unsigned int first, unsigned int second);
  virtual ~PdfRender() = default;

  void draw(const std::shared_ptr<PageView>& pageView, const velinor::document::LayoutItemObject& object,
            Transform transform, void* context);
  // Floats compared exactly.
  bool match(const std::string& path, unsigned int page, float width, float height) const;
  void waitRendering();

  std::weak_ptr<PageView> pageView;
  std::string path;
  unsigned int page = 0;
  float width = 0;
  float height = 0;
  std::shared_future<void> rendering;
  unsigned int second = 0;  // the two last arguments, kept in reverse order
  unsigned int first = 0;
  std::string name;
  bool flag = false;
  Rectangle rectangle;
};

class PdfRenderer {
 public:
  explicit PdfRenderer(const std::string& extractionDirectory);

  void prepare(Layout layout, const std::string& url);
  std::vector<std::shared_ptr<PdfRender>> render(const std::shared_ptr<PageView>& pageView, const std::string& url,
                                                  unsigned int page, const std::shared_ptr<ViewTransform>& transform,
                                                  const velinor::ink::Extent& objectExtent, const Extent& area);

  const std::string& extractionDirectory() const { return extractionDirectory_; }

 private:
  std::string extractionDirectory_;
  std::shared_ptr<std::mutex> mutex_;
};

}  // namespace atk::core

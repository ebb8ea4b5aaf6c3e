// The kit's handle on a page's layout: the engine layout binding shared by every layout of the page,
// and the page it belongs to.
#pragma once

#include <memory>

#include "atk/core/model/page.h"
#include "velinor/document/layout.h"

namespace atk::core {

class Layout {
 public:
  Layout() = default;
  Layout(std::shared_ptr<velinor::document::Layout> layout, Page page)
      : mLayout(std::move(layout)), mPage(std::move(page)) {}
  virtual ~Layout() = default;

  const Page& page() const { return mPage; }
  velinor::document::Page _page() const { return mPage._page(); }
  velinor::document::Layout _layout() const { return mLayout ? *mLayout : velinor::document::Layout(); }
  // The binding itself: every layout of one page shares it while any is alive.
  const std::shared_ptr<velinor::document::Layout>& binding() const { return mLayout; }

 private:
  std::shared_ptr<velinor::document::Layout> mLayout;
  Page mPage;
};

}  // namespace atk::core

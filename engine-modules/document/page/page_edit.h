// A content edit of a page inside the page model's field batch and one transaction of the page history:
// what the batch does when it ends is undone with the rest when the edit fails.
#pragma once

#include "layout/layout.h"
#include "page/page.h"

namespace doc::page {

class PageEdit {
 public:
  // `commitFlags` go to the history's commit.
  PageEdit(Context* c, void* page, uint32_t commitFlags = 0) : c_(c), page_(page), flags_(commitFlags) {}
  bool open() {
    batch_ = methodsOf(page_)->beginFieldBatch(c_, page_, nullptr, 0, 1) != 0;
    return batch_ && layout::begin(c_, page_, m_);
  }
  // Ends the batch, then commits when `ok` and the batch ended, else rolls back; answers whether the edit
  // stands. The batch ends inside the modification, so what it does is undone with the rest.
  bool close(bool ok) {
    if (batch_) {
      batch_ = false;
      // Ending the batch tells listeners, which clear errors: the error of a failure stays.
      const int32_t code = services(c_)->memory->exchangeError(c_, 0);
      const bool ended = methodsOf(page_)->endFieldBatch(c_, page_, 0) != 0;
      const int32_t late = services(c_)->memory->exchangeError(c_, code);
      if (!ended && !code) services(c_)->memory->exchangeError(c_, late ? late : QE_INVALID_STATE);
      ok = ended && ok;
    }
    if (ok && m_.open) {
      // A commit that fails leaves the transaction open: it is rolled back below like any failure.
      ok = services(c_)->history->commitTransaction(c_, m_.history, flags_, 0) != 0;
      if (ok) m_.open = false;
    }
    layout::cancel(m_);
    return ok;
  }
  ~PageEdit() { close(false); }
  PageEdit(const PageEdit&) = delete;
  PageEdit& operator=(const PageEdit&) = delete;

 private:
  Context* c_;
  void* page_;
  uint32_t flags_;
  layout::Modification m_{};
  bool batch_ = false;
};

}  // namespace doc::page

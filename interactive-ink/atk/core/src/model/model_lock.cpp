#include <algorithm>
#include <vector>

#include "atk/core/model/content.h"
#include "atk/core/model/document.h"
#include "atk/core/model/layout.h"
#include "atk/core/model/page.h"
#include "atk/core/transaction.h"
#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/engine/error.h"

namespace atk::core {

namespace {
// The engine objects this thread holds locked, one entry per lock (nested locks repeat).
thread_local std::vector<_qeReference*> tHeld;
}  // namespace

ModelLock::ModelLock(const velinor::engine::IVersionable& versionable) : mVersionable(versionable) { acquire(); }

ModelLock::ModelLock(const Page& page)
    : mVersionable(velinor::engine::IVersionable(page._page())), mOwnerDocument(page.document()) {
  acquire();
}

ModelLock::ModelLock(const Content& content)
    : mVersionable(velinor::engine::IVersionable(content._page())), mOwnerDocument(content.page().document()) {
  acquire();
}

ModelLock::ModelLock(const Layout& layout)
    : mVersionable(velinor::engine::IVersionable(layout._page())), mOwnerDocument(layout.page().document()) {
  acquire();
}

ModelLock::ModelLock(std::shared_ptr<Document> document)
    : mVersionable(document ? velinor::engine::IVersionable(document->_document()) : velinor::engine::IVersionable()),
      mOwnerDocument(std::move(document)) {
  acquire();
}

// On a refusal nothing is held: the members are released as the exception leaves the constructor.
void ModelLock::acquire() {
  auto locked = mVersionable.lock_();
  if (!locked.valid) throw locked.engineError;
  tHeld.push_back(mVersionable.reference());
}

ModelLock::~ModelLock() {
  auto it = std::find(tHeld.rbegin(), tHeld.rend(), mVersionable.reference());
  if (it != tHeld.rend()) tHeld.erase(std::next(it).base());
  (void)mVersionable.unlock_();
}

bool ModelLock::heldByThisThread(const velinor::engine::ManagedObject& object) {
  if (object.isNull() || tHeld.empty()) return false;
  _qeReference* engine = velinor::engine::Context::raw_engine();
  if (!engine) return false;
  return std::any_of(tHeld.begin(), tHeld.end(), [&](_qeReference* held) {
    return held == object.reference() || qeIsSame(engine, held, object.reference()) == 1;
  });
}

Transaction::Transaction(const Page& page, uint16_t tag, TagMode mode)
    : Transaction(velinor::engine::IVersionable(page._page()), tag, mode) {}
Transaction::Transaction(const Layout& layout, uint16_t tag, TagMode mode)
    : Transaction(velinor::engine::IVersionable(layout._page()), tag, mode) {}
Transaction::Transaction(const Content& content, uint16_t tag, TagMode mode)
    : Transaction(velinor::engine::IVersionable(content._page()), tag, mode) {}

}  // namespace atk::core

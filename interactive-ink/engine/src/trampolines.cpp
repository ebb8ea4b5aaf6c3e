#include "velinor/engine/trampolines.h"

#include <type_traits>

namespace velinor::engine {

namespace {

using ReadStub = FuncStub<int(void*, unsigned int), -1>;
using ProgressStub = FuncStub<bool(unsigned int, unsigned int), false>;
static_assert(std::is_same_v<ReadStub::Callback, ReadFunction>);
static_assert(std::is_same_v<ProgressStub::Callback, NotifyProgressFunction>);

}  // namespace

int ReadFuncStub(void* buffer, unsigned int size, void* data) noexcept { return ReadStub::stub(buffer, size, data); }

bool NotifyProgressFuncStub(unsigned int done, unsigned int total, void* data) noexcept {
  return ProgressStub::stub(done, total, data);
}

}  // namespace velinor::engine

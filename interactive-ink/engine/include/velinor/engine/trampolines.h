// The functions through which the engine calls a caller's read and progress functions. The engine gets
// the trampoline and the address of a FuncStubData record; no exception of the caller reaches the engine.
// (The write trampoline, WriteFuncStub, comes with the print formatters.)
#pragma once

#include "qe/input.h"
#include "velinor/engine/func_stub.h"

namespace velinor::engine {

// Fills up to `size` bytes of `buffer`; answers how many, 0 at the end, -1 on failure.
using ReadFunction = int (*)(void* buffer, unsigned int size, void* userParam);
// Reports progress; false asks the work to stop.
using NotifyProgressFunction = bool (*)(unsigned int done, unsigned int total, void* userParam);

// -1 when the callback throws.
int ReadFuncStub(void* buffer, unsigned int size, void* data) noexcept;
// false when the callback throws.
bool NotifyProgressFuncStub(unsigned int done, unsigned int total, void* data) noexcept;

using ProgressData = FuncStubData<NotifyProgressFunction>;

// What to pass the engine for a caller's progress function: the trampoline, or null when there is none.
inline QeNotifyProgressFn progress_stub(NotifyProgressFunction progress) noexcept {
  return progress ? &NotifyProgressFuncStub : nullptr;
}

}  // namespace velinor::engine

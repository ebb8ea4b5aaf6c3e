// Callbacks through the engine: the engine calls a stub of ours with a FuncStubData record as its user
// pointer, and the stub calls the caller's function. No exception ever reaches the engine.
#pragma once

#include <utility>

namespace velinor::engine {

// Two words: the caller's user pointer, then the caller's function. It lives on the stack of the binding
// method for the duration of the engine call that may use it.
template <typename Callback>
struct FuncStubData {
  void* userParam;
  Callback callback;
};

// Runs `work`, turning any exception into `onThrow`: for functions the engine calls.
template <typename Result, typename Work>
Result guarded(Result onThrow, Work&& work) noexcept {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    return onThrow;
  }
}

// A stub that hands the engine's arguments on unchanged: the engine calls stub(arguments..., data), and
// the stub calls callback(arguments..., userParam). `onThrow` is answered when the callback throws.
template <typename Signature, auto onThrow>
struct FuncStub;

template <typename Result, typename... Arguments, auto onThrow>
struct FuncStub<Result(Arguments...), onThrow> {
  using Callback = Result (*)(Arguments..., void* userParam);
  using Data = FuncStubData<Callback>;
  using Stub = Result (*)(Arguments..., void* data);

  static Result stub(Arguments... arguments, void* data) noexcept {
    const Data* record = static_cast<const Data*>(data);
    return guarded<Result>(static_cast<Result>(onThrow),
                           [&] { return record->callback(arguments..., record->userParam); });
  }

  // The record for a caller's function and user pointer.
  static Data data(Callback callback, void* userParam) noexcept { return Data{userParam, callback}; }
  // The stub to pass the engine: null when the caller gave no function.
  static Stub stubFor(Callback callback) noexcept { return callback ? &FuncStub::stub : nullptr; }
};

}  // namespace velinor::engine

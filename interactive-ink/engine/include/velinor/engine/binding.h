// The pieces every binding method is made of: cached interface tables, result kinds, the text protocol
// and object creation. A binding method is one line:
//
//   Expected<UserObject> IUserObjectHost::getBoundObject_() const {
//     return call<Neighbour<UserObject>>(userObjectHostApi, "getBoundObject_",
//                                        &QeIUserObjectHost::getBoundObject, reference());
//   }
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "qe/qe.h"
#include "velinor/engine/context.h"
#include "velinor/engine/context_accessor.h"
#include "velinor/engine/error.h"
#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"

namespace velinor::engine {

// The function table of one engine interface, fetched on first use. A filled slot is never cleared
// (engine tables live as long as the process); a failed fetch leaves it empty, so the next call asks
// again. Each binding family keeps its own slot per interface.
template <typename Table>
class InterfaceSlot {
 public:
  explicit constexpr InterfaceSlot(int32_t interfaceId) noexcept : interfaceId_(interfaceId) {}
  InterfaceSlot(const InterfaceSlot&) = delete;
  InterfaceSlot& operator=(const InterfaceSlot&) = delete;

  const Table* table(_qeReference* engine) noexcept {
    const Table* found = table_.load();
    if (!found) {
      found = static_cast<const Table*>(qeGetInterface(engine, interfaceId_));
      table_.store(found);
    }
    return found;
  }
  int32_t interfaceId() const noexcept { return interfaceId_; }

 private:
  const int32_t interfaceId_;
  std::atomic<const Table*> table_{nullptr};
};

namespace detail {
inline EngineError missing_entry(const char* method);
}  // namespace detail

// The engine's last failure as the error of a named method or class: "<CODE>: <name>: <message>".
EngineError engine_failure(_qeReference* engine, const char* name);

// ---- Result kinds: how a table function reports failure, and what a success holds ----------------

// 0 fails; success holds nothing.
struct Action {
  using Value = void;
  template <typename Raw>
  static Expected<void> judge(_qeReference* engine, const char* method, Raw result) {
    if (result == 0) return Expected<void>::fromErrorCode(engine_failure(engine, method));
    return success<void>();
  }
};

// A value that fails when it equals `failure`; any other value is the result.
template <typename V, auto failure>
struct FailsOn {
  using Value = V;
  template <typename Raw>
  static Expected<V> judge(_qeReference* engine, const char* method, Raw result) {
    if (result == static_cast<Raw>(failure)) return Expected<V>::fromErrorCode(engine_failure(engine, method));
    return success<V>(static_cast<V>(result));
  }
};

// An action whose non-zero result is also the value.
template <typename V = int32_t>
using ActionResult = FailsOn<V, 0>;
// -1 fails; 0 is false, anything else true.
using Truth = FailsOn<bool, -1>;
// A count or an index: -1 fails.
template <typename V = int32_t>
using Count = FailsOn<V, -1>;
// An enumeration whose 0 means invalid.
template <typename E>
using Enumeration = FailsOn<E, 0>;
// A float whose failure value is -1.0.
using Real = FailsOn<float, -1.0f>;

// A value whose `none` (-1) is a valid answer unless the engine reports an error (int-or-none,
// int64-or-none).
template <typename V, auto none = -1>
struct ValueOrNone {
  using Value = V;
  template <typename Raw>
  static Expected<V> judge(_qeReference* engine, const char* method, Raw result) {
    if (result == static_cast<Raw>(none) && qeGetError(engine) != 0)
      return Expected<V>::fromErrorCode(engine_failure(engine, method));
    return success<V>(static_cast<V>(result));
  }
};
// A measure that fails when negative; a NaN passes.
struct Measure {
  using Value = float;
  static Expected<float> judge(_qeReference* engine, const char* method, float result) {
    if (result < 0.0f) return Expected<float>::fromErrorCode(engine_failure(engine, method));
    return success<float>(result);
  }
};

// A pointer to data the engine holds: null fails.
template <typename P>
struct Held {
  using Value = P;
  static Expected<P> judge(_qeReference* engine, const char* method, P result) {
    if (!result) return Expected<P>::fromErrorCode(engine_failure(engine, method));
    return success<P>(result);
  }
};

// A new reference to an object that must exist (created, owner, root, iterator): null fails.
template <typename T>
struct Created {
  using Value = T;
  static Expected<T> judge(_qeReference* engine, const char* method, _qeReference* result) {
    if (!result) return Expected<T>::fromErrorCode(engine_failure(engine, method));
    return success<T>(adopt_reference, result);
  }
};

// A new reference to a neighbour that may be absent (child, parent, sibling, attribute, history): null
// fails only while the engine reports an error; otherwise it is a valid null handle.
template <typename T>
struct Neighbour {
  using Value = T;
  static Expected<T> judge(_qeReference* engine, const char* method, _qeReference* result) {
    if (!result && qeGetError(engine) != 0) return Expected<T>::fromErrorCode(engine_failure(engine, method));
    return success<T>(adopt_reference, result);
  }
};

// A plain pointer that may be null: null fails only while the engine reports an error.
template <typename P>
struct Pointer {
  using Value = P;
  static Expected<P> judge(_qeReference* engine, const char* method, P result) {
    if (!result && qeGetError(engine) != 0) return Expected<P>::fromErrorCode(engine_failure(engine, method));
    return success<P>(result);
  }
};

// ---- Calls -----------------------------------------------------------------------------------------

template <typename Kind>
using ResultOf = Expected<typename Kind::Value>;

// Calls word `word` of the slot's interface with the engine and `arguments` (the object's own reference
// first), and judges the result by `Kind`. A missing table fails with the engine's error at that moment.
template <typename Kind, typename Table, typename Function, typename... Arguments>
ResultOf<Kind> call(InterfaceSlot<Table>& slot, const char* method, Function Table::*word, Arguments&&... arguments) {
  _qeReference* engine = Context::raw_engine();
  const Table* table = slot.table(engine);
  if (!table) return ResultOf<Kind>::fromErrorCode(engine_failure(engine, method));
  if (!(table->*word)) return ResultOf<Kind>::fromErrorCode(detail::missing_entry(method));
  return Kind::judge(engine, method, (table->*word)(engine, std::forward<Arguments>(arguments)...));
}

// The same for the static wrappers, which have no object: the engine comes from ContextAccessor, so a
// process without a context throws std::runtime_error before any call.
template <typename Kind, typename Table, typename Function, typename... Arguments>
ResultOf<Kind> call_static(InterfaceSlot<Table>& slot, const char* method, Function Table::*word,
                           Arguments&&... arguments) {
  _qeReference* engine = ContextAccessor::engine();
  const Table* table = slot.table(engine);
  if (!table) return ResultOf<Kind>::fromErrorCode(engine_failure(engine, method));
  if (!(table->*word)) return ResultOf<Kind>::fromErrorCode(detail::missing_entry(method));
  return Kind::judge(engine, method, (table->*word)(engine, std::forward<Arguments>(arguments)...));
}

// An out value: the entry (an action) writes it through the pointer passed last.
template <typename V, typename Table, typename Function, typename... Arguments>
Expected<V> call_out(InterfaceSlot<Table>& slot, const char* method, Function Table::*word, Arguments... arguments) {
  V value{};
  Expected<void> done = call<Action>(slot, method, word, arguments..., &value);
  if (!done.valid) return Expected<V>::fromErrorCode(done.engineError);
  return success<V>(value);
}

// The text protocol: the output record is passed last. A first try offers 32 bytes; a longer text is
// fetched by a second call into a buffer of its full length. The table function is an action.
namespace detail {
inline constexpr int32_t kFirstTextTry = 32;
// Resizes `text` to `length`; false when that cannot be done.
bool resize_text(std::string& text, int32_t length) noexcept;
// A table may leave entries of later versions null: such a method fails without a call.
inline EngineError missing_entry(const char* method) { return EngineError(QE_INVALID_OPERATION, method); }
}  // namespace detail

// The text protocol for any call shape: `invoke(table, engine, output)` calls the table function with the
// output record where that function takes it, and answers its result.
template <typename Table, typename Invoke>
Expected<std::string> call_text_with(InterfaceSlot<Table>& slot, const char* method, Invoke&& invoke) {
  _qeReference* engine = Context::raw_engine();
  const Table* table = slot.table(engine);
  if (!table) return Expected<std::string>::fromErrorCode(engine_failure(engine, method));
  std::string text;
  if (!detail::resize_text(text, detail::kFirstTextTry))
    return Expected<std::string>::fromErrorCode(EngineError(QE_RUNTIME_ERROR));
  _qeString output{text.data(), detail::kFirstTextTry};
  if (invoke(*table, engine, &output) == 0) return Expected<std::string>::fromErrorCode(engine_failure(engine, method));
  const int32_t length = output.byteCount;
  if (!detail::resize_text(text, length)) return Expected<std::string>::fromErrorCode(EngineError(QE_RUNTIME_ERROR));
  if (length > detail::kFirstTextTry) {
    output = _qeString{text.data(), length};
    if (invoke(*table, engine, &output) == 0)
      return Expected<std::string>::fromErrorCode(engine_failure(engine, method));
  }
  return success<std::string>(std::move(text));
}

template <typename Table, typename Function, typename... Arguments>
Expected<std::string> call_text(InterfaceSlot<Table>& slot, const char* method, Function Table::*word,
                                Arguments... arguments) {
  const Table* table = slot.table(Context::raw_engine());
  if (table && !(table->*word)) return Expected<std::string>::fromErrorCode(detail::missing_entry(method));
  return call_text_with(slot, method, [&](const Table& found, _qeReference* engine, _qeString* output) {
    return (found.*word)(engine, arguments..., output);
  });
}

// ---- Construction ----------------------------------------------------------------------------------

// A new object of the type; a failure throws "<CODE>: <className>: <message>".
_qeReference* create_object(const char* className, int32_t typeId);
_qeReference* create_object(const char* className, int32_t typeId, const void* parameters, int32_t byteSize);

// The parameter block is one of the engine's parameter structs; its size is what the engine dispatches on.
template <typename Block>
_qeReference* create_object(const char* className, int32_t typeId, const Block& parameters) {
  static_assert(std::is_trivially_copyable_v<Block>, "parameter blocks are plain records");
  return create_object(className, typeId, &parameters, static_cast<int32_t>(sizeof(Block)));
}

}  // namespace velinor::engine

// The binding machinery of the document family: its interface slots and the completion-callback call.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "qe/document.h"
#include "qe/history.h"
#include "velinor/document/conventions.h"
#include "velinor/engine/binding.h"
#include "velinor/ink/geometry.h"

namespace velinor::document::detail {

using engine::InterfaceSlot;

// One slot per interface for the public classes and their interface wrappers; the private halves keep
// their own.
InterfaceSlot<QeIDocumentPriv>& documentApi() noexcept;
InterfaceSlot<QeIDocumentPriv>& documentPrivApi() noexcept;
InterfaceSlot<QeIPage>& pageApi() noexcept;
InterfaceSlot<QeIPage>& pagePrivApi() noexcept;
InterfaceSlot<QeIVersionable>& versionableApi() noexcept;

// The slot of one interface: a class and its interface wrapper share the public one; a private wrapper keeps
// its own (`Private`).
enum class Half { Public, Private };
template <typename Table, int32_t InterfaceId, Half half = Half::Public>
InterfaceSlot<Table>& interface_slot() noexcept {
  static InterfaceSlot<Table> one{InterfaceId};
  return one;
}

// A 64-bit identifier: all bits set fails.
using Identifier = engine::FailsOn<int64_t, int64_t{-1}>;

// The default charset, passed once before the first text.
inline constexpr _qeReference* kCharset = nullptr;

// A command with a completion callback, passed last as (stub, record). Without a function the engine gets
// (null, null) and nothing is allocated. The record is freed by the stub when the engine calls back, and
// here when the entry refuses the command (the engine then never calls back).
template <typename Table, typename Function, typename... Arguments>
engine::Expected<void> call_async(InterfaceSlot<Table>& slot, const char* method, Function Table::*word,
                                  DocumentAsyncCommandCompletionCallback function, void* userData,
                                  Arguments... arguments) noexcept {
  try {
    DocumentAsyncCommandCompletionRecord* record = nullptr;
    if (function) {
      record = new (std::nothrow) DocumentAsyncCommandCompletionRecord{userData, function};
      if (!record) return engine::Expected<void>::fromErrorCode(engine::EngineError(QE_RUNTIME_ERROR));
    }
    QeDocumentAsyncCallback stub = function ? &DocumentAsyncCommandCompletionCallbackStub : nullptr;
    engine::Expected<void> done =
        engine::call<engine::Action>(slot, method, word, arguments..., stub, static_cast<void*>(record));
    if (!done.valid) delete record;
    return done;
  } catch (...) {
    return engine::Expected<void>::fromErrorCode(engine::EngineError(QE_RUNTIME_ERROR));
  }
}

// Any method body: a failure to allocate the error's text becomes RUNTIME_ERROR instead of escaping.
template <typename T, typename Work>
engine::Expected<T> guarded_call(Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return engine::Expected<T>::fromErrorCode(engine::EngineError(QE_RUNTIME_ERROR));
  }
}

// engine::call that never throws (the `_` methods are noexcept).
template <typename Kind, typename Table, typename Function, typename... Arguments>
engine::ResultOf<Kind> safe_call(InterfaceSlot<Table>& slot, const char* method, Function Table::*word,
                            Arguments... arguments) noexcept {
  return guarded_call<typename Kind::Value>([&] { return engine::call<Kind>(slot, method, word, arguments...); });
}

template <typename Table, typename Function, typename... Arguments>
engine::Expected<std::string> safe_text(InterfaceSlot<Table>& slot, const char* method, Function Table::*word,
                                        Arguments... arguments) noexcept {
  return guarded_call<std::string>([&] { return engine::call_text(slot, method, word, arguments...); });
}

// N text outputs filled by one entry: all start at 32 bytes; when any is longer, every record is rebuilt
// over its resized text (null bytes for an empty one) for the one second call, whose counts are not read.
template <std::size_t N, typename Table, typename Invoke>
engine::Expected<std::array<std::string, N>> call_texts(InterfaceSlot<Table>& slot, const char* method,
                                                        Invoke&& invoke) noexcept {
  using Texts = std::array<std::string, N>;
  try {
    _qeReference* engine = engine::Context::raw_engine();
    const Table* table = slot.table(engine);
    if (!table) return engine::Expected<Texts>::fromErrorCode(engine::engine_failure(engine, method));
    constexpr int32_t first = engine::detail::kFirstTextTry;
    Texts texts;
    _qeString records[N];
    for (std::size_t k = 0; k < N; ++k) {
      texts[k].assign(first, '\0');
      records[k] = _qeString{texts[k].data(), first};
    }
    if (invoke(*table, engine, records) == 0)
      return engine::Expected<Texts>::fromErrorCode(engine::engine_failure(engine, method));
    bool longer = false;
    for (std::size_t k = 0; k < N; ++k) {
      longer = longer || records[k].byteCount > first;
      texts[k].resize(static_cast<std::size_t>(std::max<int32_t>(records[k].byteCount, 0)));
    }
    if (longer) {
      for (std::size_t k = 0; k < N; ++k)
        records[k] = _qeString{texts[k].empty() ? nullptr : texts[k].data(), static_cast<int32_t>(texts[k].size())};
      if (invoke(*table, engine, records) == 0)
        return engine::Expected<Texts>::fromErrorCode(engine::engine_failure(engine, method));
    }
    return engine::success<Texts>(std::move(texts));
  } catch (...) {
    return engine::Expected<Texts>::fromErrorCode(engine::EngineError(QE_RUNTIME_ERROR));
  }
}

// Two text outputs, as call_texts.
template <typename Table, typename Invoke>
engine::Expected<std::pair<std::string, std::string>> call_text_pair(InterfaceSlot<Table>& slot, const char* method,
                                                                     Invoke&& invoke) noexcept {
  using Pair = std::pair<std::string, std::string>;
  auto texts = call_texts<2>(slot, method, [&](const Table& table, _qeReference* engine, _qeString* records) {
    return invoke(table, engine, &records[0], &records[1]);
  });
  if (!texts.valid) return engine::Expected<Pair>::fromErrorCode(texts.engineError);
  try {
    return engine::success<Pair>(std::move(texts.value[0]), std::move(texts.value[1]));
  } catch (...) {
    return engine::Expected<Pair>::fromErrorCode(engine::EngineError(QE_RUNTIME_ERROR));
  }
}

// A record the entry writes through the pointer passed last.
template <typename Record, typename Table, typename Function, typename... Arguments>
engine::Expected<Record> read_record(InterfaceSlot<Table>& slot, const char* method, Function Table::*word,
                                     Arguments... arguments) noexcept {
  Record record{};
  const auto done = safe_call<engine::Action>(slot, method, word, arguments..., &record);
  if (!done.valid) return engine::Expected<Record>::fromErrorCode(done.engineError);
  return engine::success<Record>(record);
}

template <typename E>
struct ValueOf;
template <typename T>
struct ValueOf<engine::Expected<T>> {
  using type = T;
};

// The calls of another binding class (`View`, e.g. the ink's) made on the same object, never throwing.
template <typename View, typename Call>
auto through(_qeReference* object, Call&& call) noexcept {
  using Result = decltype(call(std::declval<const View&>()));
  return guarded_call<typename ValueOf<Result>::type>([&] { return call(engine::acquire<View>(object)); });
}

// An item that shows an ink object (stroke, primitive, glyph) in a layout with style classes and an
// override style (none: a null record). `Block` is the kind's 28-byte creation record.
template <typename Block>
_qeReference* create_ink_item(const char* className, int32_t type, _qeReference* ink, _qeReference* layout,
                              const std::string& classes, const std::string* overrideStyle) {
  Block block{ink, layout, nullptr, _qeString{classes.data(), static_cast<int32_t>(classes.size())},
              overrideStyle ? _qeString{overrideStyle->data(), static_cast<int32_t>(overrideStyle->size())}
                            : _qeString{nullptr, 0}};
  return engine::create_object(className, type, block);
}

// The extent an object provides (interface 3235), for every class that offers getExtent_.
engine::Expected<ink::Extent> extent_of(_qeReference* object) noexcept;

// A property of the object: a refusal throws the code alone.
void get_property(_qeReference* object, int32_t key, void* value, int32_t byteSize);
void set_property(_qeReference* object, int32_t key, const void* value, int32_t byteSize);

}  // namespace velinor::document::detail

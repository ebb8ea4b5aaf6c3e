// What every document binding shares: the completion callbacks of the commands that report back.
#pragma once

#include <cstdint>

#include "qe/document.h"
#include "velinor/document/enumerations.h"

namespace velinor::document {

// One word: an engine reference (metadata, ink, layout, content, imported page), a const _qeString* for a
// style sheet read, or 0. It belongs to the engine and is valid only during the callback.
using DocumentAsyncCommandResult = QeDocumentAsyncCommandResult;

// The caller's completion function: the command, whether it succeeded, its result word, the user data.
using DocumentAsyncCommandCompletionCallback = void (*)(DocumentAsyncCommand command, bool success,
                                                        DocumentAsyncCommandResult result, void* userData);

// The completion record of one command: on the heap from the call until the stub (or, when the engine
// refuses the command, the method) frees it.
struct DocumentAsyncCommandCompletionRecord {
  void* userData;
  DocumentAsyncCommandCompletionCallback function;
};

// What the engine calls: frees the record, then calls the caller's function. Nothing escapes it.
void DocumentAsyncCommandCompletionCallbackStub(_qeReference* engine, int32_t command, bool success,
                                                DocumentAsyncCommandResult result, void* record) noexcept;

}  // namespace velinor::document

#pragma once
// Replaces a document through a temporary file in its own folder, so that a failed
// save or rename never loses the document.
#include <QString>

#include <functional>

enum class SafeSaveResult {
    Saved,
    TemporaryFileFailed, // no temporary file could be made beside the document
    WriteFailed,         // the writer failed or threw; the document is untouched
    RenameFailed,        // the document is untouched
};

// Calls write with a fresh temporary file name in the document's folder, flushes the
// file, renames it over the document and flushes the folder. On failure the temporary
// file is removed. temporaryPath receives the name that was used.
SafeSaveResult saveThroughTemporaryFile(const QString &documentPath,
                                        const std::function<bool(const QString &temporaryPath)> &write,
                                        QString *temporaryPath = nullptr);

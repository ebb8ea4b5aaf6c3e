// Where a package and its working folder are, and what an interrupted archive write left beside it.
#pragma once

#include "module/context.h"

namespace doc::package {

// "zip://" + path + "!/"; a package inside another archive keeps the outer part in front; a folder
// used as a package is its own root. A new text.
char* archiveUrlFor(Context* context, void* fileSystem, const char* path);
// path + "-files", or, with a temporary folder, that folder + the path's last component + "-files";
// without a path, "document-files" in the temporary folder (null without one). A new text.
char* workingDirectoryFor(Context* context, const char* path, const char* temporaryDirectory);
// True when the file opens as a zip archive.
bool isValidArchive(Context* context, void* fileSystem, const char* path);
// Settles path + ".tmp" and path + "~" before the package is opened (with `truncate`, deletes the package).
bool settleLeftovers(Context* context, void* fileSystem, const char* path, bool truncate);

}  // namespace doc::package

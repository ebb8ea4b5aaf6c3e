// Package location and the leftovers of an interrupted archive write.
#include "package/package_location.h"

#include <string_view>

namespace doc::package {
namespace {

char* join3(Context* context, std::string_view a, std::string_view b, std::string_view c) {
  const size_t length = a.size() + b.size() + c.size();
  if (length >= 0x7FFFFFFF) {
    report(context, QE_LIMIT_EXCEEDED);
    return nullptr;
  }
  auto* text = static_cast<char*>(allocate(context, static_cast<uint32_t>(length + 1)));
  if (!text) return nullptr;
  if (!a.empty()) std::memcpy(text, a.data(), a.size());
  if (!b.empty()) std::memcpy(text + a.size(), b.data(), b.size());
  if (!c.empty()) std::memcpy(text + a.size() + b.size(), c.data(), c.size());
  text[length] = 0;
  return text;
}

const QeFileServices* files(Context* context) { return services(context)->files; }

}  // namespace

char* archiveUrlFor(Context* context, void* fileSystem, const char* path) {
  if (!path || !*path) {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  const std::string_view text(path);
  const size_t inner = text.find("!/");
  if (inner != std::string_view::npos) {
    const std::string_view outer = text.substr(0, inner + 2), rest = text.substr(inner + 2);
    char* front = join3(context, outer, "zip://", rest);
    char* url = front ? join3(context, front, "!/", "") : nullptr;
    release(context, front);
    return url;
  }
  const int32_t folder = files(context)->isDirectory(context, fileSystem, path);
  if (folder < 0) clearError(context);
  if (folder == 1) return duplicateText(context, path);
  return join3(context, "zip://", text, "!/");
}

char* workingDirectoryFor(Context* context, const char* path, const char* temporaryDirectory) {
  if (!path || !*path) {
    if (!temporaryDirectory) return nullptr;
    return files(context)->appendPath(context, temporaryDirectory, "document-files");
  }
  const std::string_view text(path);
  if (!temporaryDirectory) return join3(context, text, "-files", "");
  std::string_view last = text;
  while (last.size() > 1 && last.back() == '/') last.remove_suffix(1);
  const size_t slash = last.rfind('/');
  if (slash != std::string_view::npos) last = last.substr(slash + 1);
  // The last component of "zip:///x.zip!/inner.mirra" is still a plain name.
  if (last.empty() || last == "." || last == "..") {
    report(context, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  char* name = join3(context, last, "-files", "");
  char* directory = name ? files(context)->appendPath(context, temporaryDirectory, name) : nullptr;
  release(context, name);
  return directory;
}

bool isValidArchive(Context* context, void* fileSystem, const char* path) {
  char* root = join3(context, "zip://", path, "!/");
  if (!root) return false;
  const int32_t found = files(context)->exists(context, fileSystem, root);
  release(context, root);
  if (found < 0) clearError(context);
  return found == 1;
}

bool settleLeftovers(Context* context, void* fileSystem, const char* path, bool truncate) {
  const QeFileServices* fs = files(context);
  char* fresh = join3(context, path, ".tmp", "");
  char* previous = join3(context, path, "~", "");
  bool ok = fresh && previous;
  if (ok && truncate) {
    ok = fs->unlink(context, fileSystem, path);
  } else if (ok && fs->isDirectory(context, fileSystem, path) != 1) {
    clearError(context);
    // A complete new archive that was not yet renamed into place is the latest save. The previous
    // archive only stands in for a package that is missing or damaged: a valid package is newer.
    // Renames replace in one step; the package is never deleted first.
    if (fs->exists(context, fileSystem, fresh) == 1 && isValidArchive(context, fileSystem, fresh)) {
      ok = fs->rename(context, fileSystem, fresh, path);
    } else if (fs->exists(context, fileSystem, previous) == 1 && isValidArchive(context, fileSystem, previous) &&
               !isValidArchive(context, fileSystem, path)) {
      ok = fs->rename(context, fileSystem, previous, path);
    }
  }
  if (ok) {
    for (const char* leftover : {fresh, previous})
      if (!fs->unlink(context, fileSystem, leftover)) clearError(context);
  }
  release(context, fresh);
  release(context, previous);
  return ok;
}

}  // namespace doc::package

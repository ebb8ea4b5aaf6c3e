#include "atk/core/file_utils.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <locale>
#include <optional>
#include <regex>
#include <stdexcept>

#include "atk/core/logger.h"
#include "velinor/engine/error.h"
#include "velinor/io/media_manager.h"

namespace atk::core {

using velinor::engine::EngineError;
using velinor::io::FileSystemFindParameters;

namespace {

std::string lowered(std::string text) {
  // The global locale's mapping of each byte; no byte reaches the C functions as a negative int.
  const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
  for (char& c : text) c = ctype.tolower(c);
  return text;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

constexpr uint32_t kRegularFiles = 1, kFilesAndFolders = 3;
constexpr FileSystemFindParameters findParameters(uint32_t maxDepth, uint32_t types) {
  return FileSystemFindParameters{0, maxDepth, types, {0, 0, 0, 1}};
}

// A base leads the path when the path starts with it and goes on at a separator (or ends there).
bool leads(const std::string& base, const std::string& path) {
  if (base.empty() || path.compare(0, base.size(), base) != 0) return false;
  return path.size() == base.size() || base.back() == '/' || path[base.size()] == '/';
}

}  // namespace

velinor::io::FileSystem fileSystem() { return velinor::io::MediaManager::getDefaultMediaManager().getFileSystem(); }

std::string getNormalizedPath(const std::string& path) {
  if (path.empty()) return {};
  std::string normalized;
  velinor::io::FileSystem().normalizePath_(velinor::io::PathnameType::UNIX, path, normalized).get();
  return normalized;
}

std::string getNormalizedPathToLowerCase(const std::string& path) { return lowered(getNormalizedPath(path)); }

std::string getParentPath(const std::string& path, bool trailingSlash) {
  size_t p = path.find_last_of("/\\");
  if (p == std::string::npos) return trailingSlash ? "./" : ".";
  if (p + 1 == path.size()) p = p == 0 ? std::string::npos : path.find_last_of("/\\", p - 1);
  if (p == std::string::npos || p == 0) return {};
  std::string head = path.substr(0, p);
  while (!head.empty() && isSeparator(head.back())) head.pop_back();
  if (head.empty()) return {};
  return trailingSlash ? head + "/" : head;
}

std::string getFileName(const std::string& path, bool withoutExtension) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (withoutExtension) {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
  }
  return name;
}

std::string getExtensionFromPath(const std::string& path, bool lowerCase) {
  const size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? path : path.substr(dot);
  return lowerCase ? lowered(extension) : extension;
}

std::string getRelativePath(const std::string& path, const std::string& base, bool trailingSlash) {
  const std::string normalizedPath = getNormalizedPath(path);
  const std::string normalizedBase = getNormalizedPath(base);
  if (!leads(normalizedBase, normalizedPath)) return trailingSlash ? normalizedPath + "/" : normalizedPath;
  size_t start = normalizedBase.size();
  if (start < normalizedPath.size() && normalizedPath[start] == '/' && normalizedBase.back() != '/') ++start;
  std::string relative = normalizedPath.substr(start);
  if (trailingSlash && !relative.empty()) relative += "/";
  return relative;
}

namespace {

struct CopyContext {
  velinor::io::FileSystem fs;
  std::string source;
  std::string destination;
  std::optional<EngineError> failure;
};

bool copyEntry(const void* entry, void* userParam) {
  auto& context = *static_cast<CopyContext*>(userParam);
  const std::string path(static_cast<const char*>(entry));
  // Only the leading root is replaced.
  const std::string target = context.destination + path.substr(std::min(path.size(), context.source.size()));
  const auto isDirectory = context.fs.isDirectory_(path);
  velinor::engine::ExpectedBase done = isDirectory.valid && isDirectory.value
                                           ? static_cast<velinor::engine::ExpectedBase>(context.fs.mkdir_(target, 1))
                                           : static_cast<velinor::engine::ExpectedBase>(context.fs.copy_(path, target));
  if (!isDirectory.valid) done = isDirectory;
  if (!done.valid) {
    context.failure = done.engineError;
    return false;
  }
  return true;
}

}  // namespace

void copyDirectory(const std::string& source, const std::string& destination, bool replace) {
  CopyContext context{fileSystem(), getNormalizedPath(source), getNormalizedPath(destination), std::nullopt};
  if (leads(context.source, context.destination) || leads(context.destination, context.source))
    throw EngineError(QE_INVALID_ARGUMENT, "copyDirectory: source and destination overlap");
  if (replace && context.fs.isDirectory_(context.destination).get())
    context.fs.rmdir_(context.destination, static_cast<unsigned>(velinor::io::RmdirFlag::RECURSIVE)).get();
  context.fs.mkdir_(context.destination, static_cast<unsigned>(velinor::io::MkdirFlag::PARENTS)).get();
  const auto walked = context.fs.find_(context.source, findParameters(0xFFFFFFFFu, kFilesAndFolders), copyEntry,
                                       &context);
  if (context.failure) throw *context.failure;
  walked.get();
}

bool isLowercaseStringEqual(std::string a, std::string b) { return lowered(std::move(a)) == lowered(std::move(b)); }
bool stringOrder(const std::string& a, const std::string& b) { return a < b; }
std::string replaceChar(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}
std::string getOsName() { return "Linux"; }

// ---- FileUtils: path strings

std::string FileUtils::separator(const std::string& path) {
  return path.find('/') == std::string::npos && path.find('\\') != std::string::npos ? "\\" : "/";
}
std::string FileUtils::removeSlashAtEndOfPath(const std::string& path) {
  if (path.empty() || path.back() != separator(path)[0]) return path;
  return path.substr(0, path.size() - 1);
}
std::string FileUtils::removeSlashAtBeginningOfPath(const std::string& path) {
  if (path.empty() || path.front() != separator(path)[0]) return path;
  return path.substr(1);
}
std::string FileUtils::removeSlashesAtBeginingAndEnd(const std::string& path) {
  return removeSlashAtEndOfPath(removeSlashAtBeginningOfPath(path));
}
std::string FileUtils::addSlashAtBeginningOfPath(const std::string& path) {
  if (path.empty() || path.front() == separator(path)[0]) return path;
  return separator(path) + path;
}
std::string FileUtils::addSlashAtEndOfPath(const std::string& path, const std::string& sep) {
  if (path.empty()) return {};
  const char s = sep.empty() ? separator(path)[0] : sep[0];
  std::string out = path;
  if (out.back() != s) {
    if (isSeparator(out.back())) out.pop_back();
    out.push_back(s);
  }
  return out;
}
std::string FileUtils::appendPaths(const std::string& a, const std::string& b) {
  return addSlashAtEndOfPath(a, "") + removeSlashAtBeginningOfPath(b);
}
std::string FileUtils::relativePath(const std::string& base, const std::string& path) {
  if (path.size() < base.size()) throw std::out_of_range("relativePath: path shorter than base");
  return path.substr(base.size());
}
std::string FileUtils::relativePathFromAbsolute(const std::string& base, const std::string& path) {
  size_t position = 1;
  if (!base.empty() && !path.empty() && base[0] == path[0] && base.size() > 1) {
    position = base.size();
    for (size_t i = 1; i < base.size(); ++i)
      if (i >= path.size() || base[i] != path[i]) {
        position = i + 1;
        break;
      }
  }
  if (path.size() < position) throw std::out_of_range("relativePathFromAbsolute: path shorter than base");
  return path.substr(position);
}
std::string FileUtils::fileNameFromFullPath(const std::string& path) {
  const std::string normalized = getNormalizedPath(path);
  const size_t last = normalized.rfind(separator(normalized)[0]);
  return last == std::string::npos ? normalized : normalized.substr(last + 1);
}
std::string FileUtils::fileNameWithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}
std::string FileUtils::fileDisplayNameFromPath(const std::string& path) {
  return fileNameWithoutExtension(fileNameFromFullPath(path));
}
bool FileUtils::hasExtension(const std::string& path) { return fileNameFromFullPath(path).find('.') != std::string::npos; }
std::string FileUtils::extensionFromPath(const std::string& path, bool lowerCase) {
  return getExtensionFromPath(path, lowerCase);
}
std::string FileUtils::addDotAtFileExtension(const std::string& extension) {
  if (extension.empty() || extension[0] == '.') return extension;
  return "." + extension;
}
std::string FileUtils::parentFolder(const std::string& path) {
  const std::string normalized = getNormalizedPath(path);
  const size_t last = normalized.rfind(separator(normalized)[0]);
  if (last == std::string::npos) return {};
  return removeSlashAtEndOfPath(normalized.substr(0, last));
}
std::string FileUtils::convertPathToUnixPath(const std::string& path) { return path; }
std::string FileUtils::replaceWinSeparatorFromPath(const std::string& path) {
  static const std::regex backslash(R"(\\)", std::regex::ECMAScript);
  return std::regex_replace(path, backslash, "/");
}
bool FileUtils::isAbsolutePath(const std::string& path) {
  static const std::regex absolute("^/{1}(?!/).*", std::regex::ECMAScript);
  return std::regex_search(path, absolute);
}
bool FileUtils::endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// ---- FileUtils: file operations

bool FileUtils::isFileExists(const std::string& path) { return fileSystem().exists_(path).get(); }

bool FileUtils::createFolders(const std::string& path) {
  const std::string normalized = getNormalizedPath(path);
  const velinor::io::FileSystem fs = fileSystem();
  if (fs.exists_(normalized).get()) return false;
  fs.mkdir_(normalized, static_cast<unsigned>(velinor::io::MkdirFlag::PARENTS)).get();
  return true;
}

bool FileUtils::copyFile(const std::string& source, const std::string& destination) {
  try {
    const auto done = fileSystem().copy_(source, destination);
    if (!done.valid) MessageSink(1, 1, "", __func__) << source;
    return done.valid;
  } catch (const std::exception&) {
    return false;
  }
}

bool FileUtils::removeFile(const std::string& path) {
  try {
    const velinor::io::FileSystem fs = fileSystem();
    const auto exists = fs.exists_(path);
    if (!exists.valid || !exists.value) return false;
    return fs.unlink_(path).valid;
  } catch (const std::exception&) {
    MessageSink(1, 1, "", __func__) << path;
    return false;
  }
}

bool FileUtils::removeFolder(const std::string& path) {
  try {
    const velinor::io::FileSystem fs = fileSystem();
    const auto exists = fs.exists_(path);
    if (!exists.valid || !exists.value) return false;
    return fs.rmdir_(path, static_cast<unsigned>(velinor::io::RmdirFlag::RECURSIVE)).valid;
  } catch (const std::exception&) {
    return false;
  }
}

bool FileUtils::renameFile(const std::string& oldPath, const std::string& newPath) {
  try {
    const velinor::io::FileSystem fs = fileSystem();
    const auto exists = fs.exists_(oldPath);
    if (!exists.valid || !exists.value) return false;
    return fs.rename_(oldPath, newPath).valid;
  } catch (const std::exception&) {
    return false;
  }
}

int FileUtils::fileSize(const std::string& path) {
  try {
    const auto stream = fileSystem().open_(path, static_cast<unsigned>(velinor::io::OpenFlag::READ));
    if (!stream.valid) return 0;
    if (!stream.value.seek_(0, velinor::io::SeekOrigin::END).valid) return 0;
    const auto size = stream.value.tell_();
    if (!size.valid || size.value < 0) return 0;
    return static_cast<int>(std::min<int64_t>(size.value, std::numeric_limits<int32_t>::max()));
  } catch (const std::exception&) {
    return 0;
  }
}

std::string FileUtils::sha256(const std::string& path) {
  try {
    const velinor::io::FileSystem fs = fileSystem();
    const auto exists = fs.exists_(path);
    if (!exists.valid || !exists.value) return {};
    unsigned char digest[65] = {};
    const auto length = fs.computeHash_(velinor::io::FileSystemHashAlgorithm::SHA256, path, digest, sizeof digest);
    if (!length.valid || length.value < 32) return {};
    std::string text;
    char pair[3];
    for (int i = 0; i < 32; ++i) {
      std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(digest[i]));
      text += pair;
    }
    return text;
  } catch (const std::exception&) {
    return {};
  }
}

namespace {
bool collect(const void* entry, void* userParam) {
  auto& param = *static_cast<FileFindUserParam*>(userParam);
  const std::string path(static_cast<const char*>(entry));
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.compare(0, param.prefix.size(), param.prefix) == 0) param.found.push_back(path);
  return true;
}
}  // namespace

std::vector<std::string> FileUtils::findFiles(const std::string& folder, const std::string& prefix) {
  FileFindUserParam param{prefix, {}};
  fileSystem().find_(folder, findParameters(1, kRegularFiles), collect, &param).get();
  return param.found;
}

bool FileUtils::removeFiles(const std::string& folder, const std::string& prefix) {
  const velinor::io::FileSystem fs = fileSystem();
  for (const std::string& path : findFiles(folder, prefix))
    if (!fs.unlink_(path).valid) return false;
  return true;
}

}  // namespace atk::core

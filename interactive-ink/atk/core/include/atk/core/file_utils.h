// Paths as UTF-8 byte strings, and file operations through the engine's file system.
#pragma once

#include <string>
#include <vector>

#include "velinor/io/file_system.h"

namespace atk::core {

// The file system of the engine's default media manager; throws the engine's error.
velinor::io::FileSystem fileSystem();
// The engine's UNIX form of the path ("" stays ""); throws the engine's error.
std::string getNormalizedPath(const std::string& path);
std::string getNormalizedPathToLowerCase(const std::string& path);
std::string getParentPath(const std::string& path, bool trailingSlash);
std::string getFileName(const std::string& path, bool withoutExtension);
std::string getExtensionFromPath(const std::string& path, bool lowerCase);
// The path below the base: only a base that leads the path and ends at a separator counts.
std::string getRelativePath(const std::string& path, const std::string& base, bool trailingSlash);
// Copies a tree. Overlapping source and destination are refused (INVALID_ARGUMENT) before anything is
// removed; a failure during the walk ends it and is thrown as the engine's error.
void copyDirectory(const std::string& source, const std::string& destination, bool replace);
bool isLowercaseStringEqual(std::string a, std::string b);
bool stringOrder(const std::string& a, const std::string& b);
std::string replaceChar(std::string text, char from, char to);
std::string getOsName();

struct FileFindUserParam {
  std::string prefix;
  std::vector<std::string> found;
};

struct FileUtils {
  static std::string separator(const std::string& path);
  static std::string removeSlashAtEndOfPath(const std::string& path);
  static std::string removeSlashAtBeginningOfPath(const std::string& path);
  static std::string removeSlashesAtBeginingAndEnd(const std::string& path);
  static std::string addSlashAtBeginningOfPath(const std::string& path);
  static std::string addSlashAtEndOfPath(const std::string& path, const std::string& separator);
  static std::string appendPaths(const std::string& a, const std::string& b);
  static std::string relativePath(const std::string& base, const std::string& path);
  static std::string relativePathFromAbsolute(const std::string& base, const std::string& path);
  static std::string fileNameFromFullPath(const std::string& path);
  static std::string fileNameWithoutExtension(const std::string& name);
  static std::string fileDisplayNameFromPath(const std::string& path);
  static bool hasExtension(const std::string& path);
  static std::string extensionFromPath(const std::string& path, bool lowerCase);
  static std::string addDotAtFileExtension(const std::string& extension);
  static std::string parentFolder(const std::string& path);
  static std::string convertPathToUnixPath(const std::string& path);
  static std::string replaceWinSeparatorFromPath(const std::string& path);
  static bool isAbsolutePath(const std::string& path);
  static bool endsWith(const std::string& text, const std::string& suffix);

  static bool isFileExists(const std::string& path);
  static bool createFolders(const std::string& path);
  static bool copyFile(const std::string& source, const std::string& destination);
  static bool removeFile(const std::string& path);
  static bool removeFolder(const std::string& path);
  static bool renameFile(const std::string& oldPath, const std::string& newPath);
  // Saturates at the int32 maximum; 0 on failure.
  static int fileSize(const std::string& path);
  static std::string sha256(const std::string& path);
  static std::vector<std::string> findFiles(const std::string& folder, const std::string& prefix);
  static bool removeFiles(const std::string& folder, const std::string& prefix);
};

}  // namespace atk::core

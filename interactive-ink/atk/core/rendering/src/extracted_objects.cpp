#include "atk/core/extracted_objects.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "atk/core/file_utils.h"
#include "atk/core/mime_type.h"
#include "atk/core/model/object_manager.h"
#include "atk/core/model/page.h"
#include "atk/core/model/layout.h"
#include "velinor/engine/error.h"

namespace atk::core {

std::function<int64_t()>& extractionClock() {
  static std::function<int64_t()> clock = [] {
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count());
  };
  return clock;
}

std::string extractedObjectPath(const std::string& directory, const std::string& extension, int64_t milliseconds,
                                const std::map<std::string, std::string>& recorded) {
  uint64_t number = static_cast<uint64_t>(milliseconds);
  for (;;) {
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(number));
    const std::string path = getNormalizedPath(directory + "/" + name + extension);
    bool taken = false;
    for (const auto& [url, used] : recorded) taken = taken || used == path;
    std::error_code error;
    if (!taken && !std::filesystem::exists(path, error)) return path;
    ++number;
  }
}

std::string extractImage(const Layout& layout, const std::string& url, const std::string& mimeType,
                         const std::string& directory, std::map<std::string, std::string>& recorded) {
  const auto known = recorded.find(url);
  if (known != recorded.end()) return known->second;
  const std::string extension = getFileExtension(getMimeTypeFromTypeName(mimeType));
  const std::string path = extractedObjectPath(directory, extension, extractionClock()(), recorded);
  recorded[url] = "";  // a page without an object manager writes nothing either
  if (const auto objects = layout.page().getObjectManager()) {
    try {
      objects->extract(url, path);
      recorded[url] = path;
    } catch (const velinor::engine::EngineError&) {
    }
  }
  return path;
}

}  // namespace atk::core

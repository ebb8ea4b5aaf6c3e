// Extraction of a zip archive of the engine's file system into a folder.
#pragma once

#include <string>

#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/io/file_system.h"

namespace velinor::io {

class ZipExtractor : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  ZipExtractor() noexcept = default;
  ZipExtractor(const FileSystem& fileSystem, const std::string& archive, const std::string& destination);

  // Writes every entry, or nothing when an entry would leave the destination or the archive is too large.
  engine::Expected<void> extract_() const;
  engine::Expected<int> getEntryCount_() const;
  engine::Expected<int> getEntryIndex_() const;
  engine::Expected<std::string> getEntryPathname_() const;
};

}  // namespace velinor::io

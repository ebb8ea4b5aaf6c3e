// The engine's media manager: the formats in which engine objects are loaded from files and stored, and
// the file system it works on.
#pragma once

#include <string>

#include "velinor/engine/expected.h"
#include "velinor/engine/managed_object.h"
#include "velinor/io/file_system.h"
#include "velinor/io/print_formatter.h"

namespace velinor::io {

// The methods of interface 213, on any object that has it.
class IMediaHandler : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  IMediaHandler() noexcept = default;
  explicit IMediaHandler(const ManagedObject& object) : ManagedObject(object) {}

  engine::Expected<std::string> getName_() const;
  engine::Expected<std::string> getMediaType_() const;
  engine::Expected<std::string> getFileExtensions_() const;
  engine::Expected<bool> isPartialRepresentation_() const;
  engine::Expected<int> getObjectType_() const;
  engine::Expected<bool> canLoad_() const;
  engine::Expected<bool> canStore_() const;
};

class MediaHandler : public IMediaHandler {
 public:
  using IMediaHandler::IMediaHandler;
  MediaHandler() noexcept = default;
};

class MediaHandlerIterator : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  MediaHandlerIterator() noexcept = default;

  engine::Expected<bool> isAtEnd_() const;
  engine::Expected<void> next_() const;
  engine::Expected<bool> equals_(const engine::ManagedObject& other) const;
  engine::Expected<MediaHandler> get_() const;
};

class MediaManager : public engine::ManagedObject {
 public:
  using ManagedObject::ManagedObject;
  MediaManager() noexcept = default;
  // A manager that loads from and stores to `fileSystem` for its whole life.
  explicit MediaManager(const FileSystem& fileSystem);

  // The engine's own manager: every call gives the same object.
  static MediaManager getDefaultMediaManager();
  // The same file system every time; it stays usable when the manager is gone.
  FileSystem getFileSystem() const;

  // A lookup that finds no handler fails.
  engine::Expected<MediaHandler> lookupByObjectType_(int typeId) const;
  engine::Expected<MediaHandler> lookupByMediaType_(const std::string& mediaType) const;
  engine::Expected<MediaHandler> lookupByPathname_(const std::string& path) const;
  // An empty media type lets the path's extension choose the handler.
  engine::Expected<engine::EngineObject> load_(const std::string& path, const std::string& mediaType,
                                               const PrintFormatter& formatter) const;
  engine::Expected<void> store_(const engine::EngineObject& object, const std::string& path,
                                const std::string& mediaType, const PrintFormatter& formatter) const;
};

}  // namespace velinor::io

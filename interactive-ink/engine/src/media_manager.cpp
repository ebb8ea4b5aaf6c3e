#include "velinor/io/media_manager.h"

#include "velinor/engine/binding.h"

namespace velinor::io {
namespace {

engine::InterfaceSlot<QeIMediaManager> mediaManagerApi{QE_IMediaManager};
engine::InterfaceSlot<QeIMediaHandler> mediaHandlerApi{QE_IMediaHandler};
engine::InterfaceSlot<QeIMediaHandlerIterator> handlerIteratorApi{QE_IMediaHandlerIterator};

_qeString text(const std::string& value) { return {value.data(), static_cast<int32_t>(value.size())}; }

// A property holding a new reference, which the returned handle takes over; a refusal throws the engine's
// code with no message.
template <typename T, typename Read>
T referenceProperty(Read read) {
  _qeReference* engineReference = engine::Context::raw_engine();
  _qeReference* value = nullptr;
  if (!read(engineReference, &value)) throw engine::EngineError(qeGetError(engineReference));
  return T(engine::adopt_reference, value);
}

}  // namespace

MediaManager::MediaManager(const FileSystem& fileSystem)
    : ManagedObject(engine::adopt_reference,
                    engine::create_object("MediaManager", QE_MediaManager,
                                          QeMediaManagerParameters{fileSystem.reference()})) {}

MediaManager MediaManager::getDefaultMediaManager() {
  return referenceProperty<MediaManager>([](_qeReference* engineReference, _qeReference** value) {
    return qeGetTypeProperty(engineReference, QE_MediaManager, QE_MEDIA_MANAGER_PROPERTY_DEFAULT, value,
                             sizeof *value);
  });
}

FileSystem MediaManager::getFileSystem() const {
  return referenceProperty<FileSystem>([this](_qeReference* engineReference, _qeReference** value) {
    return qeGetProperty(engineReference, reference(), QE_MEDIA_MANAGER_PROPERTY_FILE_SYSTEM, value, sizeof *value);
  });
}

engine::Expected<MediaHandler> MediaManager::lookupByObjectType_(int typeId) const {
  return engine::call<engine::Created<MediaHandler>>(mediaManagerApi, "lookupByObjectType_",
                                                     &QeIMediaManager::lookupByObjectType, reference(), typeId);
}

engine::Expected<MediaHandler> MediaManager::lookupByMediaType_(const std::string& mediaType) const {
  const _qeString type = text(mediaType);
  return engine::call<engine::Created<MediaHandler>>(mediaManagerApi, "lookupByMediaType_",
                                                     &QeIMediaManager::lookupByMediaType, reference(), nullptr, &type);
}

engine::Expected<MediaHandler> MediaManager::lookupByPathname_(const std::string& path) const {
  const _qeString name = text(path);
  return engine::call<engine::Created<MediaHandler>>(mediaManagerApi, "lookupByPathname_",
                                                     &QeIMediaManager::lookupByPathname, reference(), nullptr, &name);
}

engine::Expected<engine::EngineObject> MediaManager::load_(const std::string& path, const std::string& mediaType,
                                                           const PrintFormatter& formatter) const {
  const _qeString name = text(path), type = text(mediaType);
  return engine::call<engine::Created<engine::EngineObject>>(mediaManagerApi, "load_", &QeIMediaManager::load,
                                                             reference(), nullptr, &name, &type,
                                                             formatter.reference());
}

engine::Expected<void> MediaManager::store_(const engine::EngineObject& object, const std::string& path,
                                            const std::string& mediaType, const PrintFormatter& formatter) const {
  const _qeString name = text(path), type = text(mediaType);
  return engine::call<engine::Action>(mediaManagerApi, "store_", &QeIMediaManager::store, reference(),
                                      object.reference(), nullptr, &name, &type, formatter.reference());
}

engine::Expected<std::string> IMediaHandler::getName_() const {
  return engine::call_text(mediaHandlerApi, "getName_", &QeIMediaHandler::getName, reference(),
                           static_cast<_qeReference*>(nullptr));
}
engine::Expected<std::string> IMediaHandler::getMediaType_() const {
  return engine::call_text(mediaHandlerApi, "getMediaType_", &QeIMediaHandler::getMediaType, reference(),
                           static_cast<_qeReference*>(nullptr));
}
engine::Expected<std::string> IMediaHandler::getFileExtensions_() const {
  return engine::call_text(mediaHandlerApi, "getFileExtensions_", &QeIMediaHandler::getFileExtensions, reference(),
                           static_cast<_qeReference*>(nullptr));
}
engine::Expected<bool> IMediaHandler::isPartialRepresentation_() const {
  return engine::call<engine::Truth>(mediaHandlerApi, "isPartialRepresentation_",
                                     &QeIMediaHandler::isPartialRepresentation, reference());
}
engine::Expected<int> IMediaHandler::getObjectType_() const {
  return engine::call<engine::Count<int>>(mediaHandlerApi, "getObjectType_", &QeIMediaHandler::getObjectType,
                                          reference());
}
engine::Expected<bool> IMediaHandler::canLoad_() const {
  return engine::call<engine::Truth>(mediaHandlerApi, "canLoad_", &QeIMediaHandler::canLoad, reference());
}
engine::Expected<bool> IMediaHandler::canStore_() const {
  return engine::call<engine::Truth>(mediaHandlerApi, "canStore_", &QeIMediaHandler::canStore, reference());
}

engine::Expected<bool> MediaHandlerIterator::isAtEnd_() const {
  return engine::call<engine::Truth>(handlerIteratorApi, "isAtEnd_", &QeIMediaHandlerIterator::isAtEnd, reference());
}
engine::Expected<void> MediaHandlerIterator::next_() const {
  return engine::call<engine::Action>(handlerIteratorApi, "next_", &QeIMediaHandlerIterator::next, reference());
}
engine::Expected<bool> MediaHandlerIterator::equals_(const engine::ManagedObject& other) const {
  return engine::call<engine::Truth>(handlerIteratorApi, "equals_", &QeIMediaHandlerIterator::equals, reference(),
                                     other.reference());
}
engine::Expected<MediaHandler> MediaHandlerIterator::get_() const {
  return engine::call<engine::Created<MediaHandler>>(handlerIteratorApi, "get_", &QeIMediaHandlerIterator::get,
                                                     reference());
}

}  // namespace velinor::io

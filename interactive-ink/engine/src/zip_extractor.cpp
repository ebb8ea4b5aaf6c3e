#include "velinor/io/zip_extractor.h"

#include "velinor/engine/binding.h"

namespace velinor::io {
namespace {

engine::InterfaceSlot<QeIZipExtractor> zipExtractorApi{QE_IZipExtractor};

}  // namespace

ZipExtractor::ZipExtractor(const FileSystem& fileSystem, const std::string& archive, const std::string& destination)
    : ManagedObject(engine::adopt_reference,
                    engine::create_object("ZipExtractor", QE_ZipExtractor,
                                          QeZipExtractorParameters{fileSystem.reference(), nullptr, archive.data(),
                                                                   static_cast<int32_t>(archive.size()),
                                                                   destination.data(),
                                                                   static_cast<int32_t>(destination.size())})) {}

engine::Expected<void> ZipExtractor::extract_() const {
  return engine::call<engine::Action>(zipExtractorApi, "extract_", &QeIZipExtractor::extract, reference());
}

engine::Expected<int> ZipExtractor::getEntryCount_() const {
  return engine::call<engine::Count<int>>(zipExtractorApi, "getEntryCount_", &QeIZipExtractor::getEntryCount,
                                          reference());
}

engine::Expected<int> ZipExtractor::getEntryIndex_() const {
  return engine::call<engine::Count<int>>(zipExtractorApi, "getEntryIndex_", &QeIZipExtractor::getEntryIndex,
                                          reference());
}

engine::Expected<std::string> ZipExtractor::getEntryPathname_() const {
  return engine::call_text(zipExtractorApi, "getEntryPathname_", &QeIZipExtractor::getEntryPathname, reference(),
                           static_cast<_qeReference*>(nullptr));
}

}  // namespace velinor::io

// The ink module's UNIPEN reader, through the media manager on a real file: any bytes read as an ink or fail
// with an error set (plain and lax); an ink that reads is written back and read again.
#include <cstdint>
#include <string>

#include "fuzz_engine.h"
#include "qe/fs.h"
#include "qe/ink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine& e = fuzz::engine(true);
  static const auto* media = static_cast<const QeIMediaManager*>(qeGetInterface(e.engine, QE_IMediaManager));
  static _qeReference* manager = [] {
    _qeReference* m = nullptr;
    qeGetTypeProperty(fuzz::engine(true).engine, QE_MediaManager, QE_MEDIA_MANAGER_PROPERTY_DEFAULT, &m, sizeof m);
    return m;
  }();
  FUZZ_CHECK(media && manager);
  const std::string in = (e.root / "in.unp").string(), out = (e.root / "out.unp").string();
  fuzz::spit(in, data, size);
  static const std::string kPlain = "application/vnd.velinor.unipen", kLax = "application/vnd.velinor.unipen;lax";
  for (const std::string* type : {&kPlain, &kLax}) {
    const _qeString path = fuzz::text(in), mediaType = fuzz::text(*type);
    _qeReference* ink = media->load(e.engine, manager, nullptr, &path, &mediaType, nullptr);
    if (!ink) {
      FUZZ_CHECK(qeGetError(e.engine) != 0);
      continue;
    }
    const _qeString target = fuzz::text(out);
    if (media->store(e.engine, manager, ink, nullptr, &target, nullptr, nullptr)) {
      const _qeString again = fuzz::text(out);
      _qeReference* back = media->load(e.engine, manager, nullptr, &again, nullptr, nullptr);
      if (back) qeReleaseObject(e.engine, back);
    }
    qeReleaseObject(e.engine, ink);
  }
  return 0;
}

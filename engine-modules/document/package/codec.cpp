// The document codec (QE_DocumentCodec): the three kinds under which a package opens, and the opening
// of a package as a document.
#include "module/tables.h"

namespace doc::codec {
namespace {

struct Codec {
  QeObjectHeader header;
  uint32_t kind;
};

const QeCodecDescription kKinds[3] = {
    {"Velinor Qorvi Document", "application/vnd.velinor.qorvi", ".qorvi", nullptr},
    {"Velinor Mirra Document", "application/vnd.velinor.mirra", ".mirra", nullptr},
    {"Velinor Notes Document", "application/vnd.velinor.notes", ".notes", nullptr},
};

Codec* self(void* object) { return static_cast<Codec*>(object); }

const QeCodecDescription* getInfo(Context*, void* codec) { return &kKinds[self(codec)->kind]; }
int32_t word3(Context*, void*) { return 0; }
int32_t producedType(Context*, void*) { return QE_Document; }

void* open(Context* c, void*, const char* path, void* mediaManager) {
  if (!path || !*path || !isA(c, mediaManager, QE_MediaManager)) {
    report(c, QE_INVALID_ARGUMENT);
    return nullptr;
  }
  // Opening reads a package that is there; making a new one is the document's own form.
  void* fileSystem = services(c)->media->getFileSystem(c, mediaManager);
  if (!fileSystem || services(c)->files->exists(c, fileSystem, path) != 1) {
    if (!errorCode(c)) report(c, QE_NO_SUCH_FILE);
    return nullptr;
  }
  const QeDocumentOpenParameters block{path, mediaManager};
  return services(c)->types->createObjectWithParams(c, QE_Document, &block, sizeof block);
}

// Word 12: word 7 of the codec it is given.
void* openWith(Context* c, void*, void* other, const char* path, void* mediaManager) {
  if (!isA(c, other, QE_DocumentCodec)) {
    report(c, QE_INVALID_OBJECT);
    return nullptr;
  }
  return static_cast<const QeDocumentCodecMethods*>(static_cast<const QeObjectHeader*>(other)->methods)
      ->open(c, other, path, mediaManager);
}

int32_t furtherKindCount(Context*, void*) { return 2; }

void* codecForKind(Context* c, void*, int32_t n) {
  if (n < 0 || n > 1) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return nullptr;
  }
  const QeDocumentCodecParameters block{static_cast<uint32_t>(n + 1)};
  return services(c)->types->createObjectWithParams(c, QE_DocumentCodec, &block, sizeof block);
}

void destroy(Context* c, void* object) { destroyBase(c, object, QE_CodecBase); }

int32_t construct(Context* c, void* object) {
  if (!constructBase(c, object, QE_CodecBase)) return 0;
  self(object)->kind = 0;
  return 1;
}

int32_t constructWithParams(Context* c, void* object, const void* parameters, int32_t byteSize) {
  if (byteSize != static_cast<int32_t>(sizeof(QeDocumentCodecParameters)) || !parameters) {
    report(c, QE_NO_SUCH_CONSTRUCTOR);
    return 0;
  }
  const uint32_t kind = static_cast<const QeDocumentCodecParameters*>(parameters)->kind;
  if (kind > 2) {
    report(c, QE_INDEX_OUT_OF_BOUNDS);
    return 0;
  }
  if (!constructBase(c, object, QE_CodecBase)) return 0;
  self(object)->kind = kind;
  return 1;
}

uint32_t instanceSize() { return sizeof(Codec); }

}  // namespace

const QeDocumentCodecMethods kMethods = {
    {destroy, &kDescriptors[94]}, getInfo, word3, producedType, {}, open, {}, openWith, {}, furtherKindCount,
    codecForKind,
};
const QeConstructorTable kConstructors = {construct, nullptr, constructWithParams, nullptr};

}  // namespace doc::codec

namespace doc {
const QeClassRecord kDocumentCodecClass = {codec::instanceSize, &codec::kMethods, &codec::kConstructors, nullptr,
                                           nullptr, nullptr};
}  // namespace doc

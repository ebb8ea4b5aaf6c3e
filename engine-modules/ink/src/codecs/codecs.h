// The ink module's codecs: the class records that the module's descriptors name.
#pragma once

#include "qe/codec.h"
#include "qe/module.h"

namespace ink {

extern const QeClassRecord kTextInkCodecClass;    // QE_TextInkCodec (3165): ".ink"
extern const QeClassRecord kBinkCodecClass;       // QE_BinkCodec: ".bink"
extern const QeClassRecord kRazuvorCodecClass;    // QE_RazuvorCodec (3157): ".jink"
extern const QeClassRecord kRazuvorHandlerClass;  // QE_RazuvorHandler (3155): its reading state

// The function table of QE_RazuvorCodec (module-table slot 7).
struct RazuvorFunctions {
  // Writes one object (ink, format, channel, tag store, item) as JSON ink; 0 when a marker was printed.
  int32_t (*writeObject)(QeModuleContext* context, void* object, void* formatter);
  // One item object with its format inline: a new held item, or null.
  void* (*readItem)(QeModuleContext* context, const QeCodecInput* input);
};
extern const RazuvorFunctions kRazuvorCodecFunctions;

}  // namespace ink

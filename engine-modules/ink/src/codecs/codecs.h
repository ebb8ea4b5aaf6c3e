// The ink module's codecs: the class records that the module's descriptors name.
#pragma once

#include "qe/module.h"

namespace ink {

extern const QeClassRecord kTextInkCodecClass;  // QE_TextInkCodec (3165): ".ink"
extern const QeClassRecord kBinkCodecClass;     // QE_BinkCodec: ".bink"

}  // namespace ink

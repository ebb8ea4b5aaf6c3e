// The ink module's codecs: the class records that the module's descriptors name.
#pragma once

#include "qe/module.h"

namespace ink {

extern const QeClassRecord kTextInkCodecClass;  // QE_TextInkCodec (3165): ".ink"
extern const QeClassRecord kBinkCodecClass;     // QE_BinkCodec: ".bink"
extern const QeClassRecord kUnipenLexerClass;   // QE_UnipenLexer (3150)
extern const QeClassRecord kUnipenParserClass;  // QE_UnipenParser (3151)
extern const QeClassRecord kUnipenCodecClass;   // QE_UnipenCodec (3152): ".unp"

}  // namespace ink

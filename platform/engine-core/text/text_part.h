// The text part of the core: its types and its service tables.
#pragma once

#include "kernel/builtin/builtin.h"
#include "qe/text.h"

namespace qecore {

extern const DescriptorList kTextDescriptors;
extern const QeStringServices kStringServices;
extern const QeTextServices kTextServices;
extern const QeHashServices kHashServices;
extern const QeOutputServices kOutputServices;
extern const QeCharsetServices kCharsetServices;

}  // namespace qecore

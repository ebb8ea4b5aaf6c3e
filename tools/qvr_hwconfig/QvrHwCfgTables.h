#pragma once
// The library's descriptor table, one entry per value field in field order. Mutable:
// QvrHwCfg_SetCfgFldValDefs replaces a field's value strings for the process.
#include "QvrHwCfg.h"

#include <iterator>

extern HwConfigField gQvrHwCfgFields[QVR_HWCONFIG_FIELDS];

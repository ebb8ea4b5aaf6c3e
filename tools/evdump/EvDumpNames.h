#pragma once
// Names of input event types and codes; a missing name prints as "?".
#include <cstddef>
#include <cstdint>

extern const char *const gEvDumpRelativeNames[16];
extern const char *const gEvDumpAbsoluteNames[64];
extern const char *const gEvDumpMiscNames[8];
extern const char *const gEvDumpLEDNames[16];
extern const char *const gEvDumpRepeatNames[2];
extern const char *const gEvDumpSoundNames[8];
extern const char *const gEvDumpKeyNames[768];

// The name of an event type (0-31), or "?".
const char *EvDump_TypeName(unsigned type);
// The name of a code of an event type, or "?".
const char *EvDump_CodeName(unsigned type, unsigned code);

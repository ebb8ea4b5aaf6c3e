#include "EvDumpNames.h"

#include <iterator>

namespace {

const char *const kTypeNames[32] = {
    "Sync",    "Key",   "Relative", "Absolute", "Misc",          nullptr, nullptr, nullptr,
    nullptr,   nullptr, nullptr,    nullptr,    nullptr,         nullptr, nullptr, nullptr,
    nullptr,   "LED",   "Sound",    nullptr,    "Repeat",        "ForceFeedback", "Power", "ForceFeedbackStatus",
    nullptr,   nullptr, nullptr,    nullptr,    nullptr,         nullptr, nullptr, nullptr,
};

struct CodeTable {
    const char *const *names;
    size_t slots;
};

template <size_t N>
constexpr CodeTable table(const char *const (&names)[N])
{
    return CodeTable{names, N};
}

CodeTable codeTable(unsigned type)
{
    switch (type) {
    case 0:
        return table(kTypeNames); // the sync codes share the type names
    case 1:
        return table(gEvDumpKeyNames);
    case 2:
        return table(gEvDumpRelativeNames);
    case 3:
        return table(gEvDumpAbsoluteNames);
    case 4:
        return table(gEvDumpMiscNames);
    case 17:
        return table(gEvDumpLEDNames);
    case 18:
        return table(gEvDumpSoundNames);
    case 20:
        return table(gEvDumpRepeatNames);
    default:
        return CodeTable{nullptr, 0};
    }
}

} // namespace

const char *EvDump_TypeName(unsigned type)
{
    const char *name = type < std::size(kTypeNames) ? kTypeNames[type] : nullptr;
    return name != nullptr ? name : "?";
}

const char *EvDump_CodeName(unsigned type, unsigned code)
{
    const CodeTable codes = codeTable(type);
    const char *name = code < codes.slots ? codes.names[code] : nullptr;
    return name != nullptr ? name : "?";
}

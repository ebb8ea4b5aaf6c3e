// The hardware-configuration record reader over fuzzed bytes: a record that loads answers every field,
// is saved and loads back byte for byte.
#include "QvrHwCfg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string tempFile()
{
    char pattern[] = "/tmp/hwconfig_fuzz_XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        std::abort();
    close(fd);
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string in = tempFile();
    static const std::string out = tempFile();
    FILE *file = std::fopen(in.c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    QVR_HWCONFIG *record = QvrHwCfg_LoadEx(in.c_str(), 0);
    if (!record)
        return 0;
    QvrHwCfg_ChkCfgHeader(record);
    const int fields = QvrHwCfg_GetCfgTotalFlds(record);
    for (int i = -1; i <= fields + 1; ++i) {
        QvrHwCfg_GetCfgFldVal(record, i);
        QvrHwCfg_GetCfgFldStrVal(record, i);
        QvrHwCfg_is_HW_Fld(i);
    }
    QVR_HWCONFIG loaded;
    std::memcpy(&loaded, record, sizeof loaded);
    if (QvrHwCfg_SaveEx(out.c_str(), 0) == 0) {
        QVR_HWCONFIG *again = QvrHwCfg_LoadEx(out.c_str(), 0);
        if (!again || std::memcmp(again, &loaded, sizeof loaded) != 0)
            std::abort();
    }
    QVR_HWCONFIG upgraded = loaded;
    QvrHwCfg_CfgUpgrade(&upgraded);
    return 0;
}

// Waveform modes, controller families, touch rotations and update flags.
#include "PanelProbe.h"
#include "QvrDevIo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

struct WFM_CONV_TAB {
    const char *name;
    int iQVR_WFM, iAW_WFM, iRK_WFM, iMTK_WFM;
};
const WFM_CONV_TAB gtWFM_CONV_TAB[] = {
    {"INIT", 0, 1, 0, 0},         {"A2", 4, 16, 4, 6},         {"A2T", 4, 16, 4, 6},     {"DU", 1, 2, 1, 1},
    {"DUT", 1, 2, 1, 1},          {"GC16", 2, 4, 2, 2},        {"GC16T", 2, 4, 2, 2},    {"GL16", 5, 32, 3, 3},
    {"GL16T", 5, 32, 3, 3},       {"GLR16", 6, 0x80040, 3, 4}, {"GLD16", 7, 0x80080, 2, 5}, {"GCK16", 8, 144, 3, 8},
    {"GLKW16", 9, 148, 2, 9},     {"GCC16", 11, 160, 2, 10},   {"GLRC16", 12, 64, 2, 11},
};
constexpr int EINK_AUTO_MODE = 0x8000;

struct EPDC_IF {
    int iIF_Id;
    const char *szIF_Name;
};
const EPDC_IF gEPDC_IMX_IFA[] = {
    {1, "mx50"}, {1, "v1"}, {2, "mx50_qvr"}, {2, "v1.qvr"}, {3, "mx6sl"}, {3, "v2"}, {4, "mx7d"},
    {4, "v3"},   {5, "qvr_mx50"}, {6, "rk"}, {7, "aw"},     {8, "aw_b810"}, {9, "mtk"},
};

struct TouchRotateType {
    unsigned long dwTP_ROT_TYPE, dwTypeMask;
    const char *szTP_ROT_TYPE;
};
const TouchRotateType gtTP_ROT_TYPEA[] = {
    {0x10000, 0xF0000, "0"}, {0x20000, 0xF0000, "90"}, {0x30000, 0xF0000, "180"}, {0x40000, 0xF0000, "270"},
    {0x1, 0xF, "x-rev"},     {0x2, 0xF, "y-rev"},      {0x3, 0xF, "xy-rev"},      {0x10, 0xF0, "xy-xchg"},
};

struct UPD_FLAGS {
    unsigned long dwFlag;
    const char *szFlagName;
};
const UPD_FLAGS gtUpdFlagA[] = {{0x1, "inversion"}, {0x2, "monochrome"}};

} // namespace

int qvr_wfm_get_modebyname(const char *name)
{
    if (name == nullptr)
        return -1;
    for (const WFM_CONV_TAB &row : gtWFM_CONV_TAB)
        if (std::strcmp(row.name, name) == 0)
            return row.iQVR_WFM;
    return -1;
}

const char *qvr_wfm_get_namebymode(int mode)
{
    for (const WFM_CONV_TAB &row : gtWFM_CONV_TAB)
        if (row.iQVR_WFM == mode)
            return row.name;
    return nullptr;
}

int wfm_qvr_to_aw(int mode, int isFull)
{
    int aw = -1;
    for (const WFM_CONV_TAB &row : gtWFM_CONV_TAB)
        if (row.iQVR_WFM == mode) {
            aw = row.iAW_WFM;
            break;
        }
    if (aw < 0) {
        std::fprintf(PP_Err(), "waveform mode qvr %d(0x%x) cannot find AW waveform mode !use AUTO \n", mode, unsigned(mode));
        aw = EINK_AUTO_MODE;
    } else if (gApVars.iVerboseLvl > 1) {
        std::fprintf(PP_Err(), "waveform mode qvr %d(0x%x) -> aw %d(0x%x) \n", mode, unsigned(mode), aw, unsigned(aw));
    }
    if (!isFull)
        aw |= 0x400;
    return aw;
}

int wfm_qvr_to_mtk(int mode, int)
{
    for (const WFM_CONV_TAB &row : gtWFM_CONV_TAB)
        if (row.iQVR_WFM == mode) {
            if (gApVars.iVerboseLvl > 1)
                std::fprintf(PP_Err(), "waveform mode qvr %d(0x%x) -> mtk %d(0x%x) \n", mode, unsigned(mode), row.iMTK_WFM,
                             unsigned(row.iMTK_WFM));
            return row.iMTK_WFM;
        }
    return -1;
}

int _EPDC_IF_name_to_id(const char *name)
{
    if (name == nullptr)
        return -1;
    for (const EPDC_IF &row : gEPDC_IMX_IFA)
        if (std::strcmp(row.szIF_Name, name) == 0)
            return row.iIF_Id;
    return -1;
}

void _EPDC_IF_print_names(FILE *file, const char *)
{
    std::fputs("[", file);
    for (size_t i = 0; i < sizeof(gEPDC_IMX_IFA) / sizeof(gEPDC_IMX_IFA[0]); ++i)
        std::fprintf(file, "%s%s", i ? "|" : "", gEPDC_IMX_IFA[i].szIF_Name);
    std::fputs("]", file);
}

int _EPDC_IF_set(int id)
{
    const int previous = gApVars.iEPDC_interface_type;
    auto choose = [](int family, unsigned long request, void *record) {
        gApVars.iEPDC_interface_type = family;
        gApVars.dwCmdSendUpd = request;
        gApVars.pvUPD_DATA = record;
    };
    switch (id) {
    case 1: case 3: choose(id, 0x4040462E, &gApVars.upd_data_org); break;
    case 2: choose(id, 0x4044462E, &gApVars.upd_data); break;
    case 4: choose(id, 0x4048462E, &gApVars.upd_data_v2); break;
    case 5: choose(id, 0x4574, &gApVars.upd_data); break;
    case 6: choose(id, 0x7001, &gApVars.rkebc_buf_info); break;
    case 7: choose(id, 0x406, &gApVars.tAW_eink_params); break;
    case 8: choose(id, 0, &gApVars.tAW_eink_params); break;
    case 9: choose(id, 0x4024462E, &gApVars.upd_data_mtk); break;
    default: {
        const QVR_HWCONFIG *hw = gApVars.ptHWCFG;
        if (hw == nullptr) {
            if (gApVars.is_rk_ebc_exist)
                choose(6, 0x7001, &gApVars.rkebc_buf_info);
            else
                choose(1, 0x4574, &gApVars.upd_data);
        } else if (hw->m_val.bUIStyle == 2) {
            choose(5, 0x4040462E, &gApVars.upd_data_org);
        } else if (hw->m_val.bUIStyle == 0) {
            choose(1, 0x4574, &gApVars.upd_data);
        } else if (hw->m_val.bCPU == 8 || hw->m_val.bCPU == 9 || hw->m_val.bCPU == 10) {
            choose(4, 0x4048462E, &gApVars.upd_data_v2);
        } else {
            choose(2, 0x4044462E, &gApVars.upd_data);
        }
        break;
    }
    }
    return previous;
}

unsigned long _touch_rotate_type(const char *name, unsigned long *word)
{
    if (name == nullptr)
        return 0;
    for (const TouchRotateType &row : gtTP_ROT_TYPEA)
        if (std::strcmp(row.szTP_ROT_TYPE, name) == 0) {
            if (word != nullptr)
                *word = (*word & ~row.dwTypeMask) | row.dwTP_ROT_TYPE;
            return row.dwTP_ROT_TYPE;
        }
    return 0;
}

void _touch_rotate_print_names(FILE *file, const char *)
{
    std::fputs("[", file);
    for (size_t i = 0; i < sizeof(gtTP_ROT_TYPEA) / sizeof(gtTP_ROT_TYPEA[0]); ++i)
        std::fprintf(file, "%s%s", i ? "|" : "", gtTP_ROT_TYPEA[i].szTP_ROT_TYPE);
    std::fputs("]", file);
}

unsigned long _get_upd_flag_by_name(const char *text)
{
    if (text == nullptr)
        return 0;
    int base = 10;
    const char *digits = text;
    if (std::strncmp(text, "0x", 2) == 0) {
        base = 16;
        digits = text + 2;
    }
    bool isName = false;
    for (const char *p = digits; *p != '\0'; ++p) {
        const bool dec = *p >= '0' && *p <= '9';
        const bool hex = (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F');
        if (!dec && !(base == 16 && hex)) {
            isName = true;
            break;
        }
    }
    if (isName) {
        unsigned long value = 0;
        for (const UPD_FLAGS &row : gtUpdFlagA)
            if (std::strcmp(row.szFlagName, text) == 0) {
                value = row.dwFlag;
                break;
            }
        if (gApVars.iVerboseLvl > 0)
            std::fprintf(PP_Err(), "update flag by name(%s)=0x%lx\n", text, value);
        return value;
    }
    const unsigned long value = std::strtoul(digits, nullptr, base);
    if (gApVars.iVerboseLvl > 0)
        std::fprintf(PP_Err(), "update flag by digit(base%d)=0x%lx\n", base, value);
    return value;
}

void _print_upd_flag_names(FILE *file, const char *separator)
{
    for (size_t i = 0; i < sizeof(gtUpdFlagA) / sizeof(gtUpdFlagA[0]); ++i)
        std::fprintf(file, "%s%s", i ? separator : "", gtUpdFlagA[i].szFlagName);
}

int get_screen_info(unsigned *width, unsigned *height)
{
    if (width != nullptr)
        *width = gApVars.sinfo.xres;
    if (height != nullptr)
        *height = gApVars.sinfo.yres;
    return 0;
}

int test_bit(int nr, const uint32_t *words)
{
    return int((words[nr / 32] >> (nr % 32)) & 1);
}

int aw_eink_params_init(aw_eink_params_t *params)
{
    std::memset(params, 0, sizeof(*params));
    params->disp_hd = -1;
    params->ion_fd = -1;
    params->release_ion_mem = 1;
    params->iFastHandWriteModeSupported = 1;
    params->get_bg_enable = true;
    return 0;
}

int aw_hangwrite_mode_enter()
{
    aw_eink_params_t &p = gApVars.tAW_eink_params;
    if (p.iFastHandWriteMode || !p.iFastHandWriteModeSupported)
        return 0;
    bool on = true;
    if (PP_Io()->ioctl(p.disp_hd, 0x4015, &on) < 0) {
        std::fprintf(PP_Err(), "DISP_EINK_SET_QVR_HANDWRITE_ONOFF=%d failed !\n", 1);
        p.iFastHandWriteModeSupported = 0;
        return -1;
    }
    p.iFastHandWriteMode = 1;
    return 0;
}

int aw_hangwrite_mode_exit()
{
    aw_eink_params_t &p = gApVars.tAW_eink_params;
    if (!p.iFastHandWriteMode)
        return 0;
    bool on = false;
    if (PP_Io()->ioctl(p.disp_hd, 0x4015, &on) < 0) {
        std::fprintf(PP_Err(), "DISP_EINK_SET_QVR_HANDWRITE_ONOFF=%d failed !\n", 0);
        return -1;
    }
    p.iFastHandWriteMode = 0;
    return 0;
}

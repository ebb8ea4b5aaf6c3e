// Program frame, frame-buffer set-up and release, display updates and the
// update, VCOM and small actions.
#include "PanelProbe.h"
#include "QvrDevIo.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

AP_VARS gApVars;
int gi_fdEPD = -1;
char gszEPD_devnode[256];
char gszBLK_devnode[256];
static const char gszEBC_devnode[] = "/dev/ebc";

static int giMergedTop = -1, giMergedLeft = -1, giMergedW = -1, giMergedH = -1;

namespace {

PanelEnv gEnv{nullptr, stdout, stderr, nullptr, nullptr};

int ioctlFb(unsigned long request, void *argument)
{
    return PP_Io()->ioctl(gi_fdEPD, request, argument);
}

void *asArgument(intptr_t value)
{
    return reinterpret_cast<void *>(value);
}

typedef int (*ActFunc)(int argc, char **argv);
struct ACTION {
    const char *pszActName;
    int iActID;
    ActFunc fnActFunc;
    void *pvFuncData;
    const char *szHelpMsg;
};

const char gszSendUpdHelpMsg[] =
    "[upd_full(1)] [wf mode(2)] [x(0)] [y(0)] [w] [h] [dither_mode(0)] [quant_bit(0)] [temp] [flags (0)]";

const ACTION gtActionA[] = {
    {"vcomctl", 1, ActionCmdVCOMCTL, nullptr, "<VCOM|VCOMW|VCOMS> [VCOM mv]"},
    {"fbinfo", 2, ActionCmdFBInfo, nullptr, "[fieldname] [fieldvalue]"},
    {"sendupd", 3, ActionCmdSendUpd, nullptr, gszSendUpdHelpMsg},
    {"sendupdr", 12, ActionCmdSendUpd, nullptr, gszSendUpdHelpMsg},
    {"waitupd", 9, ActionCmdWaitUpd, nullptr, ""},
    {"setupdscheme", 10, ActionCmdSetUpdScheme, nullptr, "[snapshot|queue|queue_and_merge]"},
    {"drawline", 4, ActionCmdDrawLine, nullptr,
     "[line_length(10)] [line_width(1)] [line_x(0)] [line_y(0)] [line_wfmode(1)] [line_val(0)]"},
    {"drawline2", 7, ActionCmdDrawLine2, nullptr,
     "[line_width(1)] [line_upd_mode(0)] [line_wfmode(1)] [line_val(0)] [draw_delayms(0)] [line_x1(0)] [line_y1(0)] "
     "[line_x2(30)] [line_y2(30)] [line_x3] [line_y3]..."},
    {"touchnote", 5, ActionCmdTouchNote, nullptr,
     "[dot_width(1)] [dot_val(0)] [dot_wfmode(1)] [touchdev(/dev/input/event1)] [dot|line (dot)] "
     "[upd_region_extendw(20)] [epdclean secs(5)] [upd_interval_us(1000)] [TouchOffset_x] [TouchOffset_y] "
     "[TouchdownByPressure]"},
    {"pwrdwn_delay", 11, ActionCmdPowerDnDelay, nullptr, "<delayms>"},
    {"epdclean", 6, ActionEPDClean, nullptr, "[clean_val(1)] [full(1)]"},
    {"cmd_test", 8, ActionCmdTest, nullptr, ""},
    {"tp_test", 13, ActionCmdTPTest, nullptr, "[type(6x8,12x16,3x4)]"},
    {"pen_corner_test", 14, ActionCmdPEN_CornerTest, nullptr, ""},
    {"pen_test", 15, ActionCmdPENTest, nullptr, ""},
    {"rgb_test", 16, ActionCmdRGBTest, nullptr, ""},
    {"show_bmp", 17, ActionCmdShowBMP, nullptr, ""},
};
constexpr int kActions = int(sizeof(gtActionA) / sizeof(gtActionA[0]));

int _cmpare_cmd(const char *name)
{
    for (const ACTION &row : gtActionA)
        if (strcasecmp(row.pszActName, name) == 0)
            return row.iActID;
    return -1;
}

int run_action(int id, int argc, char **argv)
{
    if (id == 0)
        return 0;
    for (const ACTION &row : gtActionA)
        if (row.iActID == id) {
            if (row.fnActFunc(argc, argv) != 0)
                std::fprintf(PP_Err(), "command %s fail !!\n", row.pszActName);
            return 0;
        }
    if (gApVars.iVerboseLvl > 0) {
        std::fprintf(PP_Err(), "command not exist !!");
        std::fprintf(PP_Err(), "argc=%d,argv = {", argc);
        for (int i = 0; i < argc; ++i)
            std::fprintf(PP_Err(), "%s,", argv[i]);
        std::fprintf(PP_Err(), "};");
    }
    return 0;
}

void SigHandle(int signum)
{
    if (signum == SIGINT)
        gApVars.iIsSigInt = 1;
}

void nowOrZero(timeval *tv, const char *failure)
{
    if (gettimeofday(tv, nullptr) != 0) {
        *tv = timeval{};
        if (failure != nullptr)
            std::fprintf(PP_Err(), "%s", failure);
    }
}

void setRecordDefaults()
{
    auto fill = [](auto &r) {
        r.update_region = {0, 0, gApVars.sinfo.xres, gApVars.sinfo.yres};
        r.waveform_mode = 2;
        r.update_mode = 1;
        r.update_marker = 1;
        r.temp = 0x1000;
        r.flags = 0;
    };
    fill(gApVars.upd_data);
    fill(gApVars.upd_data_org);
    fill(gApVars.upd_data_v2);
    gApVars.upd_data_v2.dither_mode = 0;
    gApVars.upd_data_v2.quant_bit = 0;
}

void _init_ApVars()
{
    std::memset(&gApVars, 0, sizeof(gApVars));
    gApVars.iActionType = 1;
    gApVars.iIsSigInt = 0;
    gApVars.bReserveA[0] = 0;
    gApVars.ptHWCFG = QvrHwCfg_LoadEx(gszBLK_devnode, 0x80000);
    if (gApVars.ptHWCFG == nullptr) {
        gApVars.ptHWCFG = QvrHwCfg_LoadEx("/dev/mmcblk0p6", 0x200);
        if (gApVars.ptHWCFG != nullptr) {
            std::snprintf(gszBLK_devnode, sizeof(gszBLK_devnode), "%s", "/dev/mmcblk0p6");
            gApVars.dwHWCFG_seek_bytes = 0x200;
        }
    } else {
        gApVars.dwHWCFG_seek_bytes = 0x80000;
    }
    gApVars.iEPDC_interface_type = -1;
    if (PP_Io()->stat(gszEBC_devnode, &gApVars.rk_ebc_stat) == 0) {
        std::snprintf(gszEPD_devnode, sizeof(gszEPD_devnode), "%s", gszEBC_devnode);
        gApVars.iEPDC_interface_type = EPDC_RK;
        gApVars.is_rk_ebc_exist = 1;
    }
    aw_eink_params_init(&gApVars.tAW_eink_params);
    if (gApVars.ptHWCFG == nullptr) {
        if (!gApVars.is_rk_ebc_exist)
            std::snprintf(gszEPD_devnode, sizeof(gszEPD_devnode), "%s", "/dev/graphics/fb0");
        std::snprintf(gszBLK_devnode, sizeof(gszBLK_devnode), "%s", "/dev/block/mmcblk0");
        gApVars.ptHWCFG = QvrHwCfg_LoadEx(gszBLK_devnode, 0x80000);
        gApVars.dwHWCFG_seek_bytes = 0x80000;
    }
    std::memset(&gApVars.sinfo, 0, sizeof(gApVars.sinfo));
    if (gApVars.is_rk_ebc_exist)
        _EPDC_IF_set(-1);
    if (gApVars.ptHWCFG != nullptr) {
        switch (gApVars.ptHWCFG->m_val.bCPU) {
        case 12: case 13: _EPDC_IF_set(EPDC_RK); break;
        case 14: _EPDC_IF_set(EPDC_AW); break;
        case 15: _EPDC_IF_set(EPDC_AW_B810); break;
        case 16: _EPDC_IF_set(EPDC_MTK); break;
        default: break;
        }
    }
    nowOrZero(&gApVars.timestamp_touchupevt, "_init_ApVars():gettimeofday get current timestamp failed !\n");
    gApVars.timestamp_sendupd = gApVars.timestamp_touchupevt;
    gApVars.timestamp_updfinish = gApVars.timestamp_touchupevt;
    setRecordDefaults();
    gApVars.iIsWaitEPD_updated = 0;
    gApVars.iEPD_PowerDown_delayms = gApVars.iEPD_PowerDown_delayms_org = -1;
    gApVars.iMaxTouchPressure = gApVars.iMinTouchPressure = -1;
    gApVars.iDetectTouchUpDownByPressure =
        gApVars.ptHWCFG != nullptr && gApVars.ptHWCFG->m_val.bTouchCtrl != 14 ? 1 : 0;
    gApVars.dwSendUPD_IntervalMS = 0;
    gApVars.dwTouchXYCalib = 0;
    gApVars.rkebc_buf_info = ebc_buf_info{};
    gApVars.rkebc_buf_info.epd_mode = EPD_FULL;
    gApVars.dwStrokeNum = 0;
    gApVars.iAutoClean = true;
}

void show_usage(const char *progname)
{
    FILE *o = PP_Out();
    const std::string stars(47, '*');
    std::fprintf(o, "%s\n", stars.c_str());
    std::fprintf(o, "%s \n\t", kPanelProbeVersion);
    std::fprintf(o, "USAGE : \n\t%s [OPTIONS]\n", progname);
    std::fprintf(o, "\t-p <epd_pwrdwn_delay_ms>\n");
    std::fprintf(o, "\t-W <wait_ms>\n");
    std::fprintf(o, "\t-d <fb_dev_path>\n");
    std::fprintf(o, "\t-b <blk_dev_path>\n");
    std::fprintf(o, "\t-r <touch coordinates rotate> : ");
    _touch_rotate_print_names(o, "%s");
    std::fprintf(o, "\n");
    std::fprintf(o, "\t-i <epdc_if_name> : ");
    _EPDC_IF_print_names(o, "%s");
    std::fprintf(o, "\n");
    std::fprintf(o, "\t-s <sendupd flag> : flag send upd ioctl of EPDC [");
    _print_upd_flag_names(o, "|");
    std::fprintf(o, "]\n");
    std::fprintf(o, "\t-a <Action type> : [");
    for (int i = 0; i < kActions; ++i)
        std::fprintf(o, "%s%s%s", i ? "|" : "", gtActionA[i].pszActName, gtActionA[i].iActID == 1 ? "(default)" : "");
    std::fprintf(o, "]\n");
    for (const ACTION &row : gtActionA) {
        std::fprintf(o, "\t %s : \n", row.pszActName);
        std::fprintf(o, "\t  %s\n", row.szHelpMsg);
    }
    std::fprintf(o, "\t-h : show this help message \n");
    std::fprintf(o, "\t-v : show verbose message \n");
    std::fprintf(o, "\t-w : wait update finish and mesure the timing \n");
    std::fprintf(o, "\t-B : backup/restore backgroud\n");
    std::fprintf(o, "%s\n", stars.c_str());
}

bool copyPath(char *buffer, const char *path, const char *option)
{
    if (std::strlen(path) >= 256) {
        std::fprintf(PP_Err(), "%s path too long (%zu bytes, at most 255) : refused\n", option, std::strlen(path));
        return false;
    }
    std::snprintf(buffer, 256, "%s", path);
    return true;
}

void _dump_ebc_buffer_info()
{
    if (gApVars.iEPDC_interface_type != EPDC_RK || gApVars.iVerboseLvl <= 1)
        return;
    const ebc_buf_info &b = gApVars.rkebc_buf_info;
    std::fprintf(PP_Err(), "rkebc w=%d,h=%d,v_w=%d,v_h=%d,fb_w=%d,fb_h=%d,r=%d,color_panel=%d\n", b.width, b.height,
                 b.vir_width, b.vir_height, b.fb_width, b.fb_height, b.rotate, b.color_panel);
    std::fprintf(PP_Err(), "rkebc x1=%d,y1=%d,x2=%d,y2=%d,epd_mode=%d\n", b.win_x1, b.win_y1, b.win_x2, b.win_y2, b.epd_mode);
    std::fprintf(PP_Err(), "rkebc offset=%d\n", b.offset);
}

} // namespace

const PanelEnv &PP_Env()
{
    return gEnv;
}

void PP_SetEnv(const PanelEnv &env)
{
    gEnv = env;
}

std::string PP_TestPath(const char *path)
{
    if (gEnv.testRoot == nullptr || path == nullptr || path[0] != '/')
        return path != nullptr ? path : "";
    return std::string(gEnv.testRoot) + path;
}

void PP_SleepMs(unsigned ms)
{
    if (gEnv.pauseMs != nullptr)
        gEnv.pauseMs(ms);
    else
        usleep(useconds_t(ms) * 1000);
}

// ---- frame buffer ----

int init_fb()
{
    const int v = gApVars.iVerboseLvl;
    if (v > 1)
        std::fprintf(PP_Err(), "%s() begin\n", __func__);
    if (gi_fdEPD >= 0) {
        if (v > 2)
            std::fprintf(PP_Err(), "%s() epdfb exist !\n", __func__);
        return 0;
    }
    gi_fdEPD = PP_Io()->open(gszEPD_devnode, O_RDWR, 0);
    if (gi_fdEPD < 0)
        std::fprintf(PP_Err(), "%s(%d) : EPD \"%s\" open fail !\n", __FILE_NAME__, __LINE__, gszEPD_devnode);
    const int family = gApVars.iEPDC_interface_type;
    if (family == EPDC_RK) {
        if (v > 1)
            std::fprintf(PP_Err(), "%s() RK interface . \n", __func__);
        const int r = ioctlFb(0x7003, &gApVars.rkebc_buf_info);
        if (r != 0)
            std::fprintf(PP_Err(), "GET_EBC_BUFFER ioctl failed(%d) : %s !!\n", r, std::strerror(errno));
        fb_var_screeninfo &s = gApVars.sinfo;
        s = fb_var_screeninfo{};
        s.xres = uint32_t(gApVars.rkebc_buf_info.width);
        s.yres = uint32_t(gApVars.rkebc_buf_info.height);
        s.xres_virtual = uint32_t(gApVars.rkebc_buf_info.vir_width);
        s.yres_virtual = 4u * uint32_t(gApVars.rkebc_buf_info.vir_height);
        s.bits_per_pixel = 4;
        s.grayscale = 1;
    } else {
        if (v > 1)
            std::fprintf(PP_Err(), "%s(%d) . \n", __func__, __LINE__);
        if (family == EPDC_AW || family == EPDC_AW_B810) {
            const char *node = family == EPDC_AW ? "/dev/disp" : "/dev/sunxi-eink";
            if (v > 1)
                std::fprintf(PP_Err(), family == EPDC_AW ? "%s() AW interface . \n" : "%s() AW B810 interface . \n", __func__);
            gApVars.tAW_eink_params.disp_hd = PP_Io()->open(node, O_RDWR, 0);
            if (gApVars.tAW_eink_params.disp_hd < 0) {
                std::fprintf(PP_Err(), "%s() : fail to open disp device, ret=%d\n", __func__, gApVars.tAW_eink_params.disp_hd);
                return -1;
            }
            if (v > 0)
                std::fprintf(PP_Err(), "%s fd=%d\n", node, gApVars.tAW_eink_params.disp_hd);
        }
        if (gApVars.iEPD_PowerDown_delayms > 0) {
            if (ioctlFb(0x80044631, &gApVars.iEPD_PowerDown_delayms_org) < 0)
                std::fprintf(PP_Err(), "%s,%s() MXCFB_GET_PWRDOWN_DELAY failed !!", __FILE_NAME__, __func__);
            else
                ioctlFb(0x40044630, &gApVars.iEPD_PowerDown_delayms);
        }
        if (v > 1)
            std::fprintf(PP_Err(), "%s() getting vscreeninfo\n", __func__);
        ioctlFb(FBIOGET_FSCREENINFO, &gApVars.finfo);
        ioctlFb(FBIOGET_VSCREENINFO, &gApVars.sinfo);
    }
    gApVars.upd_data.update_region.width = gApVars.upd_data_org.update_region.width =
        gApVars.upd_data_v2.update_region.width = gApVars.sinfo.xres;
    gApVars.upd_data.update_region.height = gApVars.upd_data_org.update_region.height =
        gApVars.upd_data_v2.update_region.height = gApVars.sinfo.yres;

    const bool allwinner = family == EPDC_AW || family == EPDC_AW_B810;
    uint32_t W = gApVars.sinfo.xres_virtual;
    uint32_t H = family == EPDC_QVR_MX50 ? gApVars.sinfo.yres : gApVars.sinfo.yres_virtual;
    if (allwinner) {
        W = gApVars.sinfo.xres;
        H = gApVars.sinfo.yres;
        gApVars.sinfo.bits_per_pixel = 8;
    }
    const uint64_t size = uint64_t(gApVars.sinfo.bits_per_pixel) * H * W / 8;
    void *map = MAP_FAILED;
    if (allwinner) {
        aw_eink_params_t &aw = gApVars.tAW_eink_params;
        unsigned char *buffer = nullptr;
        if ((aw.ion_fd == -1 || aw.ion_fd == 0) && size > 0 && size <= 0x7FFFFFFF) {
            int fd = -1;
            buffer = family == EPDC_AW ? ion_memory_request(&fd, uint32_t(size)) : ion_memory_request_b810(&fd, uint32_t(size));
            aw.ion_fd = fd;
        }
        gApVars.tBG_shm_info = bgshm_info{0, 0, int(W), int(H), 8, uint32_t(size), buffer};
        if (v > 0)
            std::fprintf(PP_Err(), "framebuffer addr=%p,fd=%d,size=%d\n", static_cast<void *>(buffer), aw.ion_fd, int(size));
        if (aw.ion_fd < 0)
            std::fprintf(PP_Err(), "%s(%d):framebuffer request failed !\n", __func__, __LINE__);
        if (family == EPDC_AW) {
            disp_init_layer_config(gApVars.sinfo.xres, gApVars.sinfo.yres);
            if (gApVars.sinfo.bits_per_pixel == 8)
                disp_layer_set_fb_y8fd(aw.iLayerIdx, aw.ion_fd);
            else
                disp_layer_set_fb_fd(aw.iLayerIdx, aw.ion_fd);
        } else {
            eink_init_config();
        }
        // No ION buffer: the drawing object keeps a private one.
        map = buffer;
    } else {
        if (v > 1)
            std::fprintf(PP_Err(), "%s() mmap frame buffer(%dx%dx%d/8) %d bytes ...\n", __func__, int(W), int(H),
                         int(gApVars.sinfo.bits_per_pixel), int(size));
        // Nothing to map, or more than the driver says it holds, is a failed mapping.
        const bool fits = size > 0 && size <= 0x7FFFFFFF &&
                          (family == EPDC_RK || gApVars.finfo.smem_len == 0 || size <= gApVars.finfo.smem_len);
        if (gi_fdEPD >= 0 && fits)
            map = PP_Io()->mmap(size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, gi_fdEPD, 0);
        if (map == MAP_FAILED) {
            std::fprintf(PP_Err(), "%s(%d):mmap failed !\n", __func__, __LINE__);
            return -1;
        }
    }
    if (v > 2)
        std::fprintf(PP_Err(), "%s() mmap frame buffer@%p\n", __func__, map);
    gApVars.pbFBmmap = static_cast<unsigned char *>(map);
    gApVars.dwFBmmap_size = (unsigned long)size;
    if (v > 1)
        std::fprintf(PP_Err(), "%s(%d) creating epdfb_dc ...\n", __func__, __LINE__);
    gApVars.ptEPDFB_dc = epdfbdc_create_ex2(W, H, gApVars.sinfo.xres, gApVars.sinfo.yres,
                                            (unsigned char)gApVars.sinfo.bits_per_pixel, gApVars.pbFBmmap, 1);
    if (gApVars.ptEPDFB_dc == nullptr) {
        std::fprintf(PP_Err(), "%s(%d) create EPDFB_dc error !! pfb=%p, dwFBsize=%d!\n", __func__, __LINE__,
                     static_cast<void *>(gApVars.pbFBmmap), int(size));
        return -1;
    }
    if (family == EPDC_RK) {
        _setup_fb_visible_page();
    } else if (allwinner) {
        if (gApVars.iIsUseBGShm) {
            bgshm_info stored{};
            stored.iBitsPerPixel = 8;
            const int r = bgshm_info_get(&stored);
            // The stored size is outside input: the picture must lie inside the stored buffer.
            const uint64_t need = uint64_t(stored.iWidth > 0 ? stored.iWidth : 0) * uint64_t(stored.iHeight > 0 ? stored.iHeight : 0) *
                                  uint64_t(stored.iBitsPerPixel > 0 ? stored.iBitsPerPixel : 0) / 8;
            if (r < 0 || stored.pbBuffer == nullptr || need == 0 || need > stored.dwBufferSize) {
                gApVars.iHasBGShm = 0;
                if (r >= 0)
                    bgshm_info_release(&stored);
            } else {
                gApVars.iHasBGShm = 1;
                EPDFB_IMG img{0, 0, DWORD(stored.iWidth), DWORD(stored.iHeight), (unsigned char)stored.iBitsPerPixel, 0,
                              stored.pbBuffer};
                epdfbdc_put_fbimg(gApVars.ptEPDFB_dc, &img, EPDFB_R_0);
                bgshm_info_release(&stored);
                if (v > 0)
                    std::fprintf(PP_Err(), "%s : restore backgroud .\n", __func__);
            }
        }
    } else if (family != EPDC_MTK) {
        const int r = ioctlFb(0x4700, nullptr);
        if (r == 0)
            gApVars.iWorkBufFreeIFReady = 1;
        else
            std::fprintf(PP_Out(), "%s():MXCFB_WAIT_WORK_BUFFER_FREE(0x%x) failed (%d)\n", __func__, 0x4700, r);
    }
    if (v > 1)
        std::fprintf(PP_Err(), "%s() end\n", __func__);
    return 0;
}

int release_fb()
{
    const int family = gApVars.iEPDC_interface_type;
    const bool allwinner = family == EPDC_AW || family == EPDC_AW_B810;
    if (allwinner && gApVars.iIsUseBGShm && gApVars.ptEPDFB_dc != nullptr && bgshm_info_set(&gApVars.tBG_shm_info) >= 0) {
        bgshm_info &bg = gApVars.tBG_shm_info;
        EPDFB_DC *tmp = epdfbdc_create_ex2(DWORD(bg.iWidth), DWORD(bg.iHeight), DWORD(bg.iWidth), DWORD(bg.iHeight),
                                           (unsigned char)bg.iBitsPerPixel, bg.pbBuffer, 1);
        if (tmp != nullptr) {
            epdfbdc_put_dcimg(tmp, gApVars.ptEPDFB_dc, EPDFB_R_0, 0, 0, DWORD(bg.iWidth), DWORD(bg.iHeight), 0, 0);
            epdfbdc_delete(tmp);
        }
        bgshm_info_release(&bg);
        if (gApVars.iVerboseLvl > 0)
            std::fprintf(PP_Err(), "%s : backup current image to shm as backgroud .\n", __func__);
    }
    if (gApVars.ptEPDFB_dc != nullptr) {
        epdfbdc_delete(gApVars.ptEPDFB_dc);
        gApVars.ptEPDFB_dc = nullptr;
    }
    if (allwinner) {
        aw_eink_params_t &aw = gApVars.tAW_eink_params;
        aw.get_bg_enable = false;
        if (aw.release_ion_mem && aw.ion_fd > 0) {
            if (family == EPDC_AW)
                ion_memory_release(aw.ion_fd);
            else
                ion_memory_release_b810(aw.ion_fd);
            aw.ion_fd = -1;
        }
        if (aw.disp_hd >= 0)
            PP_Io()->close(aw.disp_hd);
        aw.disp_hd = -1;
        gApVars.pbFBmmap = nullptr; // the ION release unmapped it
        gApVars.dwFBmmap_size = 0;
    }
    if (gi_fdEPD >= 0) {
        if (!allwinner && family != EPDC_RK && gApVars.iEPD_PowerDown_delayms_org > 0)
            ioctlFb(0x40044630, &gApVars.iEPD_PowerDown_delayms_org);
        if (gApVars.pbFBmmap != nullptr) {
            PP_Io()->munmap(gApVars.pbFBmmap, gApVars.dwFBmmap_size);
            gApVars.pbFBmmap = nullptr;
            gApVars.dwFBmmap_size = 0;
        }
        PP_Io()->close(gi_fdEPD);
        gi_fdEPD = -1;
    }
    return 0;
}

// ---- updates ----

unsigned long _get_diff_ms(const timeval &begin, const timeval &end)
{
    if (end.tv_sec < begin.tv_sec)
        return 0;
    return (unsigned long)((end.tv_sec - begin.tv_sec) * 1000 + end.tv_usec / 1000 - begin.tv_usec / 1000);
}

unsigned long _get_diff_us(const timeval &begin, const timeval &end)
{
    if (end.tv_sec < begin.tv_sec)
        return 0;
    return (unsigned long)((end.tv_sec - begin.tv_sec) * 1000000 + end.tv_usec - begin.tv_usec);
}

uint32_t _str2dw(const char *text, int *status)
{
    if (status != nullptr)
        *status = 0;
    if (text == nullptr || text[0] == '\0') {
        if (status != nullptr)
            *status = -1;
        return 0xFFFFFFFF;
    }
    if (text[0] == '0' && text[1] == 'x')
        return uint32_t(std::strtoul(text + 2, nullptr, 16));
    if (!(text[0] >= '0' && text[0] <= '9')) {
        if (status != nullptr)
            *status = -1;
        return 0xFFFFFFFF;
    }
    return uint32_t(std::strtoul(text, nullptr, 10));
}

void *_setup_fb_visible_page()
{
    EPDFB_DC *dc = gApVars.ptEPDFB_dc;
    if (gApVars.iEPDC_interface_type == EPDC_RK) {
        if (gApVars.is_rk_ebc_buffer_ready)
            return nullptr;
        gApVars.is_rk_ebc_buffer_ready = 1;
        if (gApVars.iVerboseLvl > 1)
            std::fprintf(PP_Err(), "%s(%d) getting rkebc buffer ...\n", __func__, __LINE__);
        const int r = ioctlFb(0x7000, &gApVars.rkebc_buf_info);
        if (r != 0)
            std::fprintf(PP_Err(), "GET_EBC_BUFFER ioctl failed(%d) : %s !!\n", r, std::strerror(errno));
        const int32_t offset = gApVars.rkebc_buf_info.offset;
        if (gApVars.iVerboseLvl > 0)
            std::fprintf(PP_Err(), "%s():ebc buffer offset=%d\n", __func__, offset);
        // A controller that reports no width or an offset outside the mapping gives no page.
        if (dc == nullptr || gApVars.rkebc_buf_info.vir_width <= 0 || offset < 0 || uint32_t(offset) >= dc->dwDCSize) {
            std::fprintf(PP_Err(), "%s(): ebc buffer offset %d / width %d unusable !\n", __func__, offset,
                         gApVars.rkebc_buf_info.vir_width);
            return nullptr;
        }
        epdfbdc_set_fbxyoffset(dc, 0, DWORD(int64_t(offset) * 2 / gApVars.rkebc_buf_info.vir_width));
        return const_cast<unsigned char *>(dc->pbDCbuf) + offset;
    }
    if (gApVars.iEPDC_interface_type == EPDC_AW || gApVars.iEPDC_interface_type == EPDC_AW_B810)
        return nullptr;
    ioctlFb(FBIOGET_VSCREENINFO, &gApVars.sinfo);
    if (gApVars.iVerboseLvl > 2)
        std::fprintf(PP_Err(), "xoffset=%d,yoffset=%d\n", int(gApVars.sinfo.xoffset), int(gApVars.sinfo.yoffset));
    if (dc != nullptr)
        epdfbdc_set_fbxyoffset(dc, gApVars.sinfo.xoffset, gApVars.sinfo.yoffset);
    return nullptr;
}

int _EPDC_send_update(mxcfb_update_data *upd, int iAddMarker, unsigned long dwPostponeUPD_ms)
{
    const int v = gApVars.iVerboseLvl;
    if (v > 1)
        std::fprintf(PP_Err(), "%s()\n", __func__);
    if (gi_fdEPD < 0) {
        std::fprintf(PP_Err(), "%s(): fb not avalible !\n", __func__);
        return -1;
    }
    timeval now;
    if (gettimeofday(&now, nullptr) != 0) {
        std::fprintf(PP_Err(), "%s(%d) : gettimeofday failed !\n", __func__, __LINE__);
        now = timeval{};
    }
    const unsigned long ms = _get_diff_ms(gApVars.timestamp_sendupd, now);
    mxcfb_rect &r = upd->update_region;
    if (ms < dwPostponeUPD_ms) {
        const int oldL = giMergedLeft, oldT = giMergedTop, oldW = giMergedW, oldH = giMergedH;
        if (giMergedTop == -1) {
            giMergedLeft = int(r.left);
            giMergedTop = int(r.top);
            giMergedW = int(r.width);
            giMergedH = int(r.height);
        } else {
            const uint32_t left = std::min(uint32_t(oldL), r.left), top = std::min(uint32_t(oldT), r.top);
            giMergedW = int(std::max(r.left + r.width, uint32_t(oldL + oldW)) - left);
            giMergedH = int(std::max(r.top + r.height, uint32_t(oldT + oldH)) - top);
            giMergedLeft = int(left);
            giMergedTop = int(top);
        }
        if (v > 0) {
            std::fprintf(PP_Err(), "upd skipped !%u ms<%u ms\n", unsigned(ms), unsigned(dwPostponeUPD_ms));
            std::fprintf(PP_Err(), "merged (%d,%d),w=%d,h=%d => (%d,%d),w=%d,h=%d\n", int(r.left), int(r.top),
                         int(r.width), int(r.height), giMergedLeft, giMergedTop, giMergedW, giMergedH);
        }
        return 1;
    }
    gApVars.timestamp_sendupd = now;
    if (dwPostponeUPD_ms != 0 && giMergedTop != -1) {
        // The pending region goes out with this update: send the bounding box of both.
        const uint32_t left = std::min(uint32_t(giMergedLeft), r.left), top = std::min(uint32_t(giMergedTop), r.top);
        const uint32_t right = std::max(r.left + r.width, uint32_t(giMergedLeft + giMergedW));
        const uint32_t bottom = std::max(r.top + r.height, uint32_t(giMergedTop + giMergedH));
        r = mxcfb_rect{top, left, right - left, bottom - top};
    }
    giMergedTop = giMergedLeft = giMergedW = giMergedH = -1;

    AP_VARS &g = gApVars;
    g.upd_data_v2.update_region = r;
    g.upd_data.waveform_mode = upd->waveform_mode;
    g.upd_data.update_mode = upd->update_mode;
    g.upd_data.update_marker = upd->update_marker;
    g.upd_data.temp = upd->temp;
    g.upd_data.flags = upd->flags;
    g.upd_data_v2.dither_mode = upd->dither_mode;
    g.upd_data_v2.quant_bit = upd->quant_bit;
    g.upd_data.update_region = r;
    g.upd_data_org.update_region = r;
    g.upd_data_org.waveform_mode = g.upd_data_v2.waveform_mode = g.upd_data.waveform_mode;
    g.upd_data_org.update_mode = g.upd_data_v2.update_mode = g.upd_data.update_mode;
    g.upd_data_org.update_marker = g.upd_data_v2.update_marker = g.upd_data.update_marker;
    g.upd_data_org.temp = g.upd_data_v2.temp = g.upd_data.temp;
    g.upd_data_org.flags = g.upd_data_v2.flags = g.upd_data.flags;

    if (g.pvUPD_DATA == nullptr) {
        std::fprintf(PP_Err(), "%s() : EPD interface type must be specified first !!\n", __func__);
        return -2;
    }
    const mxcfb_rect &sent = g.upd_data_v2.update_region;
    if (v > 2)
        std::fprintf(PP_Err(), "%s():marker=%u,cmd=0x%lx,data=%p,x=%d,y=%d,w=%d,h=%d\n", __func__,
                     unsigned(g.upd_data.update_marker), g.dwCmdSendUpd, g.pvUPD_DATA, int(sent.left), int(sent.top),
                     int(sent.width), int(sent.height));
    int result;
    switch (g.iEPDC_interface_type) {
    case EPDC_RK: {
        ebc_buf_info &b = g.rkebc_buf_info;
        b.win_x1 = int32_t(sent.left);
        b.win_y1 = int32_t(sent.top);
        b.win_x2 = int32_t(sent.left + sent.width);
        b.win_y2 = int32_t(sent.top + sent.height);
        switch (g.upd_data.waveform_mode) {
        case 0: b.epd_mode = EPD_RESET; break;
        case 1: b.epd_mode = EPD_BLACK_WHITE; break;
        case 2: case 3: case 5: b.epd_mode = g.upd_data.update_mode == 1 ? EPD_FULL : EPD_PART; break;
        case 4: b.epd_mode = EPD_A2; break;
        default: break;
        }
        _dump_ebc_buffer_info();
        result = ioctlFb(0x7001, &b);
        g.is_rk_ebc_buffer_ready = 0;
        break;
    }
    case EPDC_AW:
    case EPDC_AW_B810: {
        const RECT rect{sent.left, sent.top, sent.left + sent.width - 1, sent.top + sent.height - 1};
        const int mode = wfm_qvr_to_aw(int(g.upd_data.waveform_mode), g.upd_data.update_mode == 1);
        result = g.iEPDC_interface_type == EPDC_AW
                     ? flush_framebuffer_to_eink_ex(uint32_t(mode), rect, g.tAW_eink_params.disp_hd, 0, &g.tAW_eink_params.iFrameID)
                     : flush_framebuffer_to_eink_ex_b810(uint32_t(mode), rect, g.tAW_eink_params.disp_hd, 0,
                                                         &g.tAW_eink_params.iFrameID);
        break;
    }
    case EPDC_MTK: {
        hwtcon_update_data &m = g.upd_data_mtk;
        m.update_mode = g.upd_data.update_mode;
        m.update_marker = g.upd_data.update_marker;
        m.flags = g.upd_data.flags;
        m.dither_mode = upd->dither_mode;
        m.update_region = hwtcon_rect{sent.top, sent.left, sent.width, sent.height};
        m.waveform_mode = uint32_t(wfm_qvr_to_mtk(int(g.upd_data.waveform_mode), int(m.update_mode)));
        if (v > 0)
            std::fprintf(PP_Err(),
                         "%s() mtk update region=(%d,%d),w=%d,h=%d,wfm qvr(%d) mtk(%d),updmode=%d,marker=%d,flags=0x%x,dither=%d\n",
                         __func__, int(sent.left), int(sent.top), int(sent.width), int(sent.height),
                         int(g.upd_data.waveform_mode), int(m.waveform_mode), int(m.update_mode), int(m.update_marker),
                         unsigned(m.flags), m.dither_mode);
        result = ioctlFb(0x4024462E, &m);
        break;
    }
    default:
        result = ioctlFb(g.dwCmdSendUpd, g.pvUPD_DATA);
        if (v > 0)
            std::fprintf(PP_Err(), "%s():marker=%u,cmd=0x%lx,data=%p,result=%d\n", __func__,
                         unsigned(g.upd_data.update_marker), g.dwCmdSendUpd, g.pvUPD_DATA, result);
        if (result < 0)
            std::fprintf(PP_Err(), "%s():sendupd cmd(0x%lx) failed (%d)! update region=(%d,%d),w=%d,h=%d\n", __func__,
                         g.dwCmdSendUpd, result, int(sent.left), int(sent.top), int(sent.width), int(sent.height));
        break;
    }
    if (result >= 0)
        upd->update_marker += uint32_t(iAddMarker);
    if (v > 1)
        std::fprintf(PP_Err(), "%s() end\n", __func__);
    return result;
}

int _EPDC_flush_update()
{
    if (giMergedTop == -1)
        return 0;
    mxcfb_update_data upd = gApVars.upd_data_v2;
    upd.update_region = mxcfb_rect{uint32_t(giMergedTop), uint32_t(giMergedLeft), uint32_t(giMergedW), uint32_t(giMergedH)};
    return _EPDC_send_update(&upd, 0, 0);
}

int _EPDC_wait_update(unsigned marker)
{
    const int family = gApVars.iEPDC_interface_type;
    unsigned long request;
    switch (family) {
    case 1: case 2: case 5: request = 0x4004462F; break;
    case 3: request = 0xC0084635; break;
    case 4: request = 0xC008462F; break;
    default:
        request = gApVars.ptHWCFG == nullptr || gApVars.ptHWCFG->m_val.bUIStyle == 2 ? 0xC0084635 : 0x4004462F;
        break;
    }
    mxcfb_update_marker_data data{marker, 0};
    if (family == EPDC_RK && gApVars.iVerboseLvl > 0)
        std::fprintf(PP_Err(), "wait complete on RK platform not supported !\n");
    if (family == EPDC_AW) {
        const int r = ioctlFb(0x4014, &gApVars.tAW_eink_params.iFrameID);
        if (gApVars.iVerboseLvl > 1)
            std::fprintf(PP_Err(), "DISP_EINK_WAIT_FRAME_SYNC_COMPLETE frameid=%d,ret=%d\n", gApVars.tAW_eink_params.iFrameID, r);
        if (r < 0)
            std::fprintf(PP_Err(), "%s():DISP_EINK_WAIT_FRAME_SYNC_COMPLETE? (0x%lx) failed (%d),marker=%d\n", __func__,
                         request, r, int(marker));
    }
    if (gApVars.iVerboseLvl > 1)
        std::fprintf(PP_Err(), "%s():MXCFB_WAIT_FOR_UPDATE_COMPLETE_V2 (%d)\n", __func__, int(marker));
    const int result = ioctlFb(request, &data);
    if (result < 0)
        std::fprintf(PP_Err(), "%s():MXCFB_WAIT_FOR_UPDATE_COMPLETE_? (0x%lx) failed (%d),marker=%d\n", __func__, request,
                     result, int(marker));
    nowOrZero(&gApVars.timestamp_updfinish, "gettimeofday of touch up event failed !\n");
    std::fprintf(PP_Out(), "wait upd ok (marker=%u)\n", marker);
    std::fprintf(PP_Out(), "touch up->send upd : ms=%u\n",
                 unsigned(_get_diff_ms(gApVars.timestamp_touchupevt, gApVars.timestamp_sendupd)));
    std::fprintf(PP_Out(), "send upd->upd ok : ms=%u\n",
                 unsigned(_get_diff_ms(gApVars.timestamp_sendupd, gApVars.timestamp_updfinish)));
    return result;
}

// ---- update actions ----

static bool fbOpen(const char *function)
{
    if (gi_fdEPD < 0) {
        std::fprintf(PP_Err(), "%s(): fb not avalible !\n", function);
        return false;
    }
    return true;
}

// Drawing actions need the mapped buffer as well as the device.
static bool canvasReady(const char *function)
{
    if (gi_fdEPD < 0 || gApVars.ptEPDFB_dc == nullptr) {
        std::fprintf(PP_Err(), "%s(): fb not avalible !\n", function);
        return false;
    }
    return true;
}

static int atoiOr(const char *text, int fallback)
{
    return text != nullptr ? std::atoi(text) : fallback;
}

int ActionCmdSendUpd(int argc, char **argv)
{
    if (!fbOpen(__func__))
        return -1;
    mxcfb_update_data &u = gApVars.upd_data_v2;
    u.update_marker = 1;
    u.update_mode = argc > 0 ? _str2dw(argv[0], nullptr) : 1;
    u.waveform_mode = 2;
    if (argc > 1) {
        int status;
        const uint32_t mode = _str2dw(argv[1], &status);
        if (status == 0) {
            u.waveform_mode = mode;
        } else {
            const int byName = qvr_wfm_get_modebyname(argv[1]);
            if (byName < 0)
                std::fprintf(PP_Err(), "waveform mode \"%s\" not found , use GC16 as deault \n", argv[1]);
            u.waveform_mode = byName < 0 ? 2 : uint32_t(byName);
        }
    }
    u.update_region.left = argc > 2 ? _str2dw(argv[2], nullptr) : 0;
    u.update_region.top = argc > 3 ? uint32_t(std::atoi(argv[3])) : 0;
    u.update_region.width = argc > 4 ? _str2dw(argv[4], nullptr) : gApVars.sinfo.xres;
    u.update_region.height = argc > 5 ? _str2dw(argv[5], nullptr) : gApVars.sinfo.yres;
    if (argc > 6)
        u.dither_mode = int32_t(_str2dw(argv[6], nullptr));
    if (argc > 7)
        u.quant_bit = int32_t(_str2dw(argv[7], nullptr));
    u.temp = argc > 8 ? std::atoi(argv[8]) : 0x1000;
    if (argc > 9)
        u.flags = _str2dw(argv[9], nullptr);
    if (gApVars.iVerboseLvl > 0)
        std::fprintf(PP_Err(), "upd upm=%d,wfm=%d,x=%d,y=%d,w=%d,h=%d,dither=%d,quant=%d,temp=%d,flags=%x\n",
                     int(u.update_mode), int(u.waveform_mode), int(u.update_region.left), int(u.update_region.top),
                     int(u.update_region.width), int(u.update_region.height), u.dither_mode, u.quant_bit, u.temp,
                     unsigned(u.flags));
    const int result = _EPDC_send_update(&u, 0, 0);
    if (gApVars.iIsWaitEPD_updated)
        _EPDC_wait_update(u.update_marker);
    return result < 0 ? result : 0;
}

int ActionCmdWaitUpd(int, char **)
{
    if (!fbOpen(__func__))
        return -1;
    return _EPDC_wait_update(1);
}

int ActionCmdSetUpdScheme(int argc, char **argv)
{
    if (!fbOpen(__func__))
        return -1;
    if (gApVars.iEPDC_interface_type == EPDC_RK)
        return -2;
    if (argc < 1) {
        std::fprintf(PP_Err(), "%s(): update scheme must be assigned at parameter 1 !\n", __func__);
        return -3;
    }
    int scheme;
    if (std::strcmp(argv[0], "snapshot") == 0)
        scheme = 0;
    else if (std::strcmp(argv[0], "queue") == 0)
        scheme = 1;
    else if (std::strcmp(argv[0], "queue_and_merge") == 0)
        scheme = 2;
    else {
        std::fprintf(PP_Err(), "%s(): wrong scheme !\n", __func__);
        return -2;
    }
    return ioctlFb(0x40044632, &scheme);
}

int ActionEPDClean(int argc, char **argv)
{
    if (!canvasReady(__func__))
        return -1;
    const int value = argc > 0 ? atoiOr(argv[0], -1) : -1;
    const int full = argc > 1 ? atoiOr(argv[1], 1) : 1;
    EPDFB_DC *dc = gApVars.ptEPDFB_dc;
    if (gApVars.iVerboseLvl > 0)
        std::fprintf(PP_Out(), "fill buffer size %d with value=%d @ %p\n", int(dc->dwDCSize), value,
                     const_cast<unsigned char *>(dc->pbDCbuf));
    std::memset(const_cast<unsigned char *>(dc->pbDCbuf), value & 0xFF, dc->dwDCSize);
    mxcfb_update_data local{};
    local.update_region = mxcfb_rect{0, 0, gApVars.sinfo.xres, gApVars.sinfo.yres};
    local.waveform_mode = 2;
    local.update_mode = full != 0 ? 1 : 0;
    local.update_marker = 1;
    local.temp = 0x1000;
    local.flags = gApVars.upd_data_v2.flags;
    const int result = _EPDC_send_update(&local, 0, 0);
    if (gApVars.iIsWaitEPD_updated)
        _EPDC_wait_update(1);
    return result < 0 ? result : 0;
}

int ActionCmdFBInfo(int argc, char **argv)
{
    if (!fbOpen(__func__))
        return -1;
    fb_var_screeninfo &s = gApVars.sinfo;
    const fb_fix_screeninfo &f = gApVars.finfo;
    FILE *o = PP_Out();
    if (argc < 2) {
        std::fprintf(o, "[VScreenInfo]\n");
        std::fprintf(o, "  xres=%u\n  yres=%u\n  xres_virtual=%u\n  yres_virtual=%u\n", s.xres, s.yres, s.xres_virtual,
                     s.yres_virtual);
        std::fprintf(o, "  xoffset=%u\n  yoffset=%u\n  bits_per_pixel=%u\n", s.xoffset, s.yoffset, s.bits_per_pixel);
        std::fprintf(o, "  grayscale=%u [1:8bit;2:8bit inverted;3:4bit;4:4bit inverted]\n", s.grayscale);
        std::fprintf(o, "   r=(%u:%u:%u)\n", s.red.offset, s.red.length, s.red.msb_right);
        std::fprintf(o, "   g=(%u:%u:%u)\n", s.green.offset, s.green.length, s.green.msb_right);
        std::fprintf(o, "   b=(%u:%u:%u)\n", s.blue.offset, s.blue.length, s.blue.msb_right);
        std::fprintf(o, "   t=(%u:%u:%u)\n", s.transp.offset, s.transp.length, s.transp.msb_right);
        std::fprintf(o, "  nonstd=%u\n  activate=%u\n  height=%u\n  width=%u\n", s.nonstd, s.activate, s.height, s.width);
        std::fprintf(o, "  accel_flags=0x%x\n  rotate=%u\n  pixclock=%u\n", s.accel_flags, s.rotate, s.pixclock);
        std::fprintf(o, "  left_margin=%u\n  right_margin=%u\n  upper_margin=%u\n  lower_margin=%u\n", s.left_margin,
                     s.right_margin, s.upper_margin, s.lower_margin);
        std::fprintf(o, "  hsync_len=%u\n  vsync_len=%u\n  vmode=%u\n", s.hsync_len, s.vsync_len, s.vmode);
        std::fprintf(o, "[FScreenInfo]\n");
        std::fprintf(o, "  smem_start=0x%lx\n  smem_len=%d\n  type=%d\n  type_aux=%d\n  visual=%d\n",
                     (unsigned long)f.smem_start, int(f.smem_len), int(f.type), int(f.type_aux), int(f.visual));
        std::fprintf(o, "  xpanstep=%hd\n  ypanstep=%hd\n  ywrapstep=%hd\n", short(f.xpanstep), short(f.ypanstep),
                     short(f.ywrapstep));
        std::fprintf(o, "  line_length=%d\n  mmio_start=0x%lx\n  mmio_len=%d\n  accel=%d\n", int(f.line_length),
                     (unsigned long)f.mmio_start, int(f.mmio_len), int(f.accel));
        return 0;
    }
    const int value = std::atoi(argv[1]);
    bool change = false;
    if (std::strcmp(argv[0], "rotate") == 0) {
        if (value >= 0 && value <= 3) { s.rotate = uint32_t(value); change = true; }
    } else if (std::strcmp(argv[0], "grayscale") == 0) {
        if (value >= 0) { s.grayscale = uint32_t(value); change = true; }
    } else if (std::strcmp(argv[0], "bits_per_pixel") == 0) {
        s.bits_per_pixel = uint32_t(value);
        if (ioctlFb(FBIOPUT_VSCREENINFO, &s) != 0)
            std::fprintf(PP_Err(), "change bits_per_pixel failed !: %s\n", std::strerror(errno));
        return 0;
    } else if (std::strcmp(argv[0], "yoffset") == 0) {
        if (value >= 0 && uint32_t(value) < s.yres_virtual) { s.yoffset = uint32_t(value); change = true; }
    } else if (std::strcmp(argv[0], "xoffset") == 0) {
        if (value >= 0 && uint32_t(value) < s.xres_virtual) { s.xoffset = uint32_t(value); change = true; }
    } else {
        std::fprintf(o, "fb parameter \"%s\" write not support\n", argv[0]);
    }
    if (change)
        ioctlFb(FBIOPUT_VSCREENINFO, &s);
    return 0;
}

// ---- VCOM ----

int HWCFG_to_VCOM()
{
    const QVR_HWCONFIG *hw = gApVars.ptHWCFG;
    if (hw == nullptr)
        return -2500;
    return int(int16_t(uint16_t(hw->m_val.bVCOM_10mV_HiByte << 8 | hw->m_val.bVCOM_10mV_LoByte))) * 10;
}

int VCOM_to_HWCFG(int mV)
{
    QVR_HWCONFIG *hw = gApVars.ptHWCFG;
    if (hw == nullptr) {
        std::fprintf(PP_Err(), "QVR hwconfig cannot be found !\n");
        return -1;
    }
    const int16_t v = int16_t(int16_t(mV) / 10);
    hw->m_val.bVCOM_10mV_HiByte = uint8_t(uint16_t(v) >> 8);
    hw->m_val.bVCOM_10mV_LoByte = uint8_t(uint16_t(v) & 0xFF);
    if (gApVars.iVerboseLvl > 0)
        std::fprintf(PP_Err(), "%s() : set vcom %dmV to hwconfig 0x%02x%02x\n", __func__, mV, hw->m_val.bVCOM_10mV_HiByte,
                     hw->m_val.bVCOM_10mV_LoByte);
    if (QvrHwCfg_SaveEx(gszBLK_devnode, long(gApVars.dwHWCFG_seek_bytes)) < 0)
        return -1;
    sync();
    return 0;
}

// The controller's VCOM script, run directly with its arguments.
static int runVcomScript(int magnitude)
{
    static const char kScript[] = "/usr/bin/it8951_vcom.sh";
    const std::string path = PP_TestPath(kScript);
    char number[16];
    std::snprintf(number, sizeof(number), "%d", magnitude);
    char arg0[] = "it8951_vcom.sh", arg1[] = "all";
    char *args[] = {arg0, arg1, number, nullptr};
    pid_t pid;
    char *noEnv[] = {nullptr};
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, args, noEnv) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ActionCmdVCOMCTL(int argc, char **argv)
{
    if (argc < 1)
        return -1;
    QVR_HWCONFIG *hw = gApVars.ptHWCFG;
    if (hw == nullptr) {
        std::fprintf(PP_Err(), "QVR hwconfig cannot be found !\n");
        return -2;
    }
    const char *key = argv[0];
    const bool isVcom = std::strcmp(key, "VCOM") == 0, isW = std::strcmp(key, "VCOMW") == 0,
               isS = std::strcmp(key, "VCOMS") == 0;
    if (!isVcom && !isW && !isS)
        return -1;
    const int ctrl = hw->m_val.bDisplayCtrl;
    if (gi_fdEPD < 0 && ctrl != 14)
        return 0;
    FILE *o = PP_Out();
    if (argc == 1) {
        if (ctrl == 14 || isS) {
            const int v = HWCFG_to_VCOM();
            if (gApVars.iVerboseLvl > 0)
                std::fprintf(o, "%s() : initail vcom setting = %d\n", __func__, v);
            std::fprintf(o, "VCOM= %d mV\n", v);
            return 0;
        }
        int v = 0;
        const int r = ioctlFb(0x4573, &v);
        if (r == 0) {
            std::fprintf(o, "VCOM= %d mV\n", v);
            return 0;
        }
        std::fprintf(o, "[ERROR]: ioctl EPDC_VCOM_GET error (%d)\n", r);
        return -2;
    }
    const int v = -(std::atoi(argv[1]) / 10) * 10;
    const bool fp9928 = ctrl == 8 || ctrl == 12 || ctrl == 13 || ctrl == 18;
    const bool sy7636 = ctrl >= 19 && ctrl <= 22;
    if (isW) {
        int r;
        if (fp9928 || sy7636 || ctrl == 14) {
            if (sy7636 && gApVars.iVerboseLvl > 0)
                std::fprintf(o, "%s(%d) : ioctl EPDC_VCOM_SET %d\n", __func__, __LINE__, v);
            if (VCOM_to_HWCFG(v) != 0) {
                std::fprintf(o, "save vcom in hwconfig fail !\n");
                r = -1;
            } else if (ctrl == 14) {
                runVcomScript(-v);
                r = 0;
            } else {
                r = ioctlFb(0x4571, asArgument(v));
            }
        } else {
            r = ioctlFb(0x4572, asArgument(v));
            VCOM_to_HWCFG(0);
        }
        if (r == 0) {
            std::fprintf(o, "VCOM= %d mV\n", v);
            return 0;
        }
        std::fprintf(o, "[ERROR]: ioctl EPDC_VCOM_SET_TO_FLASH %d error (%d)\n", v, r);
        return -3;
    }
    if (isS) {
        int setResult = 0;
        if (ctrl != 14 && hw->m_val.bCPU != 16) {
            if (gApVars.iVerboseLvl > 0)
                std::fprintf(o, "%s() : ioctl EPDC_VCOM_SET %d\n", __func__, v);
            setResult = ioctlFb(0x4571, asArgument(v));
            if (setResult != 0)
                std::fprintf(o, "[WARNING] %s : ioctl EPDC_VCOM_SET %d error (%d)\n", key, v, setResult);
        }
        if (VCOM_to_HWCFG(v) != 0) {
            std::fprintf(o, "[ERROR] %s : save to hwconfig %d failed (%d)\n", key, v, setResult);
            return -6;
        }
        std::fprintf(o, "VCOM= %d mV\n", v);
        return 0;
    }
    int r;
    if (ctrl == 14) {
        r = runVcomScript(-v);
    } else {
        r = ioctlFb(0x4571, asArgument(v));
        if (r != 0)
            std::fprintf(o, "[ERROR]: ioctl EPDC_VCOM_SET %d error (%d)\n", v, r);
    }
    if (r == 0) {
        std::fprintf(o, "VCOM= %d mV\n", v);
        return 0;
    }
    return -4;
}

// ---- small actions ----

int ActionCmdPowerDnDelay(int argc, char **argv)
{
    if (gApVars.iEPDC_interface_type == EPDC_RK)
        return -3;
    if (argc == 0) {
        int delay = 0;
        const int r = ioctlFb(0x80044631, &delay);
        if (r < 0) {
            std::fprintf(PP_Err(), "%s() MXCFB_GET_PWRDOWN_DELAY ioctl error(%d)!\n", __func__, r);
            delay = 0;
        }
        std::fprintf(PP_Out(), "EPDC power down delay ms=%d\n", delay);
        return 0;
    }
    if (argc == 1) {
        int delay = std::atoi(argv[0]);
        if (delay < -1) {
            std::fprintf(PP_Err(), "%s() parameters error : delayms should >=-1 !\n", __func__);
            return -2;
        }
        const int r = ioctlFb(0x40044630, &delay);
        if (r < 0)
            std::fprintf(PP_Err(), "%s() MXCFB_SET_PWRDOWN_DELAY ioctl error(%d)!\n", __func__, r);
        return 0;
    }
    std::fprintf(PP_Err(), "%s() parameters error !\n", __func__);
    return -1;
}

int ActionCmdTest(int argc, char **argv)
{
    std::fprintf(PP_Out(), "%s,argc=%d\n", "ActionCmdTest", argc);
    for (int i = 0; i < argc; ++i)
        std::fprintf(PP_Out(), "argv[%d]=\"%s\"\n", i, argv[i]);
    return 0;
}

// ---- line drawing ----

int ActionCmdDrawLine(int argc, char **argv)
{
    if (gi_fdEPD < 0 || gApVars.ptEPDFB_dc == nullptr) {
        std::fprintf(PP_Err(), "%s(): fb not avalible !\n", __func__);
        return -1;
    }
    const QVR_HWCONFIG *hw = gApVars.ptHWCFG;
    if (hw != nullptr && hw->m_val.bCPU != 14 && hw->m_val.bUIStyle == 0) {
        std::fprintf(PP_Err(), "%s(): cannot test if UIStyle is Dulmaro .\n", __func__);
        return -2;
    }
    const int length = argc > 0 ? std::atoi(argv[0]) : 10;
    const int width = argc > 1 ? std::atoi(argv[1]) : 1;
    const int x = argc > 2 ? std::atoi(argv[2]) : 0;
    const int y = argc > 3 ? std::atoi(argv[3]) : 0;
    const int mode = argc > 4 ? std::atoi(argv[4]) : 1;
    const uint32_t value = argc > 5 && std::atoi(argv[5]) != 0 ? 0xFFFFFFFF : 0;
    std::fprintf(PP_Err(), "%s(),line x=%d,y=%d,w=%d,h=%d,wfmode=%d,Val=0x%x,\n", __func__, x, y, width, length, mode,
                 unsigned(value));
    mxcfb_update_data &u = gApVars.upd_data_v2;
    u.update_mode = 0;
    u.waveform_mode = uint32_t(mode);
    u.update_region = mxcfb_rect{uint32_t(y), uint32_t(x), 1, uint32_t(width)};
    u.temp = 0x1000;
    u.dither_mode = 0;
    u.quant_bit = 0;
    for (int c = 0; c < length; ++c) {
        for (int w = 0; w < width; ++w)
            epdfbdc_set_pixel(gApVars.ptEPDFB_dc, DWORD(x + c), DWORD(y + w), value);
        u.update_region.left = uint32_t(x + c);
        _EPDC_send_update(&u, 0, 0);
    }
    if (gApVars.iIsWaitEPD_updated)
        _EPDC_wait_update(u.update_marker);
    std::fprintf(PP_Out(), "%s() end \n", __func__);
    return 0;
}

int ActionCmdDrawLine2(int argc, char **argv)
{
    mxcfb_update_data u = gApVars.upd_data_v2;
    if (gi_fdEPD < 0 || gApVars.ptEPDFB_dc == nullptr) {
        std::fprintf(PP_Err(), "%s(): fb not avalible !\n", __func__);
        return -1;
    }
    if (gApVars.ptHWCFG != nullptr && gApVars.ptHWCFG->m_val.bUIStyle == 0) {
        std::fprintf(PP_Err(), "%s(): cannot test if UIStyle is Dulmaro .\n", __func__);
        return -2;
    }
    const int width = argc > 0 ? std::atoi(argv[0]) : 1;
    const int full = argc > 1 ? std::atoi(argv[1]) : 0;
    const int mode = argc > 2 ? std::atoi(argv[2]) : 1;
    const uint32_t value = argc > 3 && std::atoi(argv[3]) != 0 ? 0xFFFFFFFF : 0;
    const int delay = argc > 4 ? std::atoi(argv[4]) : 0;
    u.dither_mode = 0;
    u.quant_bit = 0;
    u.update_mode = uint32_t(full);
    u.waveform_mode = uint32_t(mode);
    u.temp = 0x1000;
    const int v = gApVars.iVerboseLvl;
    if (v > 1) {
        std::fprintf(PP_Err(), "%s(),argc=%d\n", __func__, argc);
        std::fprintf(PP_Err(), "%s(),update_mode=%d,waveform_mode=%d,width=%d\n", __func__, full, mode, width);
    }
    const int xres = int(gApVars.sinfo.xres), yres = int(gApVars.sinfo.yres);
    auto clampX = [xres](int c) { return c < 0 ? 0 : (c >= xres ? xres - 1 : c); };
    auto clampY = [yres](int c) { return c < 0 ? 0 : (c >= yres ? yres - 1 : c); };
    for (int s = 0; argc > 6 + 2 * s; ++s) {
        const int at = 5 + 2 * s;
        int x1 = std::atoi(argv[at]), y1 = std::atoi(argv[at + 1]);
        int x2, y2;
        if (argc > at + 2)
            x2 = std::atoi(argv[at + 2]);
        else if (s == 0)
            x2 = 30;
        else
            break;
        if (argc > at + 3)
            y2 = std::atoi(argv[at + 3]);
        else if (s == 0)
            y2 = 30;
        else
            break;
        x1 = clampX(x1); x2 = clampX(x2); y1 = clampY(y1); y2 = clampY(y2);
        if (v > 0)
            std::fprintf(PP_Err(), "%s(),line%d x1=%d,y1=%d,x2=%d,y2=%d,w=%d,wfmode=%d,Val=0x%x\n", __func__, s, x1, y1,
                         x2, y2, width, mode, unsigned(value));
        _setup_fb_visible_page();
        epdfbdc_draw_line(gApVars.ptEPDFB_dc, x1, y1, x2, y2, value & 0xFF, uint16_t(width));
        int left = std::min(x1, x2), top = std::min(y1, y2);
        int w = std::abs(x2 - x1) + 4, h = std::abs(y2 - y1) + 4;
        if (w <= 0) w = 2;
        if (h <= 0) h = 2;
        if (left + w >= xres) w = xres - left - 1;
        if (top + h >= yres) h = yres - top - 1;
        if (v > 0)
            std::fprintf(PP_Err(), "%s(),line%d update region => X,Y(%d,%d),WxH(%dx%d)\n", __func__, s, left, top, w, h);
        u.update_region = mxcfb_rect{uint32_t(top), uint32_t(left), uint32_t(w), uint32_t(h)};
        _EPDC_send_update(&u, 0, 0);
        if (delay > 0)
            PP_SleepMs(unsigned(delay));
        if (gApVars.iIsWaitEPD_updated)
            _EPDC_wait_update(u.update_marker);
    }
    if (v > 0)
        std::fprintf(PP_Err(), "%s() end \n", __func__);
    _EPDC_wait_update(u.update_marker);
    return 0;
}

// ---- program ----

int PanelProbe_Main(int argc, char **argv)
{
    // Every run starts from the same state, also when run more than once in a process.
    gi_fdEPD = -1;
    std::snprintf(gszEPD_devnode, sizeof(gszEPD_devnode), "%s", "/dev/fb0");
    std::snprintf(gszBLK_devnode, sizeof(gszBLK_devnode), "%s", "/dev/mmcblk0");
    giMergedTop = giMergedLeft = giMergedW = giMergedH = -1;
    ResetTestState();
    eink_release_config();
    QvrHwCfg_SetDevIo(PP_Io());
#ifdef QVR_PANELPROBE_HWCFG_V18
    QvrHwCfg_SetQuietLoadOpen(1);
#endif

    int windowStart = 1;
    _init_ApVars();

    struct sigaction action{};
    action.sa_handler = SigHandle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    if (sigaction(SIGINT, &action, nullptr) != 0)
        std::fprintf(PP_Out(), "%s(%d): sigaction SIGINT failed\n", __FILE_NAME__, __LINE__);

    static const char kWithArgument[] = "radbipsW";
    static const char kFlags[] = "1hvwBn";
    int i = 1;
    while (argc >= 2 && i < argc) {
        const char *word = argv[i];
        if (word[0] != '-' || word[1] == '\0' || word[2] != '\0')
            break;
        const char option = word[1];
        const bool takes = std::strchr(kWithArgument, option) != nullptr;
        if (!takes && std::strchr(kFlags, option) == nullptr) {
            std::fprintf(PP_Err(), "%s(%d):unkown option . \n", __FILE_NAME__, __LINE__);
            show_usage(argv[0]);
            release_fb();
            return 0;
        }
        const char *value = nullptr;
        if (takes) {
            if (i + 1 >= argc) {
                std::fprintf(PP_Err(), "error getopt option !\n");
                show_usage(argv[0]);
                release_fb();
                return 0;
            }
            value = argv[i + 1];
        }
        i += takes ? 2 : 1;
        if (option != '1')
            windowStart += takes ? 2 : 1;
        switch (option) {
        case 'a':
            gApVars.iActionType = _cmpare_cmd(value);
            if (gApVars.iActionType < 0)
                gApVars.iActionType = 0;
            if (gApVars.iActionType == 12) {
                int n = 0;
                while (i + n < argc && argv[i + n][0] != '-')
                    ++n;
                if (gApVars.iVerboseLvl > 1) {
                    std::fprintf(PP_Err(), "sendupdr , argc=%d,argv=\n", n);
                    for (int k = 0; k < n; ++k)
                        std::fprintf(PP_Err(), "\"%s\",", argv[i + k]);
                    std::fprintf(PP_Err(), "\nsendupdr multi args end @%d, argc=%d\n", i + n, n);
                    std::fprintf(PP_Err(), "\n");
                }
                init_fb();
                run_action(12, n, argv + i);
                i += n;
                windowStart += n;
                gApVars.iActionType = 0;
            }
            break;
        case 'd':
            if (copyPath(gszEPD_devnode, value, "-d")) {
                release_fb();
                init_fb();
            }
            break;
        case 'b':
            copyPath(gszBLK_devnode, value, "-b");
            break;
        case 'i':
            _EPDC_IF_set(_EPDC_IF_name_to_id(value));
            break;
        case 'p':
            gApVars.iEPD_PowerDown_delayms = std::atoi(value);
            break;
        case 'r':
            _touch_rotate_type(value, &gApVars.dwTouchXYCalib);
            break;
        case 's': {
            const uint32_t flags = gApVars.upd_data_v2.flags | uint32_t(_get_upd_flag_by_name(value));
            gApVars.upd_data.flags = gApVars.upd_data_org.flags = gApVars.upd_data_v2.flags = flags;
            break;
        }
        case 'W': {
            const int ms = std::atoi(value);
            if (ms > 0)
                PP_SleepMs(unsigned(ms));
            break;
        }
        case 'v': ++gApVars.iVerboseLvl; break;
        case 'w': gApVars.iIsWaitEPD_updated = 1; break;
        case 'B': gApVars.iIsUseBGShm = 1; break;
        case 'n': gApVars.iAutoClean = false; break;
        case 'h':
            show_usage(argv[0]);
            release_fb();
            return 0;
        default: break;
        }
    }
    if (windowStart > argc)
        windowStart = argc;
    init_fb();
    run_action(gApVars.iActionType, argc - windowStart, argv + windowStart);
    release_fb();
    if (gApVars.iVerboseLvl > 0)
        std::fprintf(PP_Err(), "====END OF PANELPROBE====\n");
    return 0;
}

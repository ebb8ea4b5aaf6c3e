#pragma once
// panelprobe: one display-controller action per run over the frame buffer.
#include "AwEink.h"
#include "EpdfbDc.h"
#include "PanelIo.h"
#include "QvrHwCfg.h"

#include <cstdint>
#include <string>
#include <vector>
#include <linux/fb.h>
#include <sys/stat.h>
#include <sys/time.h>

// Update records as the controllers take them: fixed-width fields only, so the
// layout is the device's on every ABI.
struct mxcfb_rect {
    uint32_t top, left, width, height;
};
struct mxcfb_alt_buffer_data {
    uint32_t phys_addr, width, height;
    mxcfb_rect alt_update_region;
};
struct mxcfb_alt_buffer_data_qvr {
    uint32_t virt_addr; // a device pointer: 32-bit on the device
    uint32_t phys_addr, width, height;
    mxcfb_rect alt_update_region;
};
struct mxcfb_update_data {
    mxcfb_rect update_region;
    uint32_t waveform_mode, update_mode, update_marker;
    int32_t temp;
    uint32_t flags;
    int32_t dither_mode;
    int32_t quant_bit;
    mxcfb_alt_buffer_data alt_buffer_data;
};
struct mxcfb_update_data_v1 {
    mxcfb_rect update_region;
    uint32_t waveform_mode, update_mode, update_marker;
    int32_t temp;
    uint32_t flags;
    mxcfb_alt_buffer_data alt_buffer_data;
};
struct mxcfb_update_data_v1_qvr {
    mxcfb_rect update_region;
    uint32_t waveform_mode, update_mode, update_marker;
    int32_t temp;
    uint32_t flags;
    mxcfb_alt_buffer_data_qvr alt_buffer_data;
};
struct mxcfb_update_marker_data {
    uint32_t update_marker, collision_test;
};
struct hwtcon_rect {
    uint32_t top, left, width, height;
};
struct hwtcon_update_data {
    hwtcon_rect update_region;
    uint32_t waveform_mode, update_mode, update_marker, flags;
    int32_t dither_mode;
};
struct ebc_buf_info {
    int32_t offset, epd_mode, height, width, vir_height, vir_width, fb_width, fb_height, color_panel, win_x1, win_y1,
        win_x2, win_y2, rotate;
};
enum { EPD_AUTO = 0, EPD_FULL = 1, EPD_A2 = 2, EPD_PART = 3, EPD_RESET = 4, EPD_BLACK_WHITE = 5 };

static_assert(sizeof(mxcfb_update_data) == 72);
static_assert(sizeof(mxcfb_update_data_v1) == 64);
static_assert(sizeof(mxcfb_update_data_v1_qvr) == 68);
static_assert(sizeof(mxcfb_update_marker_data) == 8);
static_assert(sizeof(hwtcon_update_data) == 36);
static_assert(sizeof(ebc_buf_info) == 56);
#if UINTPTR_MAX == 0xFFFFFFFF
// The device's own ABI: the same sizes the request numbers encode.
static_assert(sizeof(mxcfb_update_data) == 72 && sizeof(mxcfb_update_data_v1_qvr) == 68);
static_assert(sizeof(hwtcon_update_data) == 36 && sizeof(fb_var_screeninfo) == 160);
#endif

struct aw_eink_params_t {
    int disp_hd;
    uint32_t eink_update_arr[8];
    int ion_fd;
    int release_ion_mem;
    int iLayerIdx;
    int iFrameID;
    int iFastHandWriteMode;
    int iFastHandWriteModeSupported;
    bool get_bg_enable;
};

typedef struct tagAP_VARS {
    int iActionType;
    int iIsSigInt;
    unsigned char bReserveA[10];
    QVR_HWCONFIG *ptHWCFG;
    unsigned int dwHWCFG_seek_bytes;
    fb_var_screeninfo sinfo;
    fb_fix_screeninfo finfo;
    EPDFB_DC *ptEPDFB_dc;
    int iVerboseLvl;
    int iEPDC_interface_type;
    mxcfb_update_data_v1_qvr upd_data;
    mxcfb_update_data_v1 upd_data_org;
    mxcfb_update_data upd_data_v2;
    ebc_buf_info rkebc_buf_info;
    struct stat rk_ebc_stat;
    int is_rk_ebc_exist;
    int is_rk_ebc_buffer_ready;
    aw_eink_params_t tAW_eink_params;
    bgshm_info tBG_shm_info;
    int iHasBGShm;
    hwtcon_update_data upd_data_mtk;
    int iIsUseBGShm;
    unsigned long dwCmdSendUpd;
    void *pvUPD_DATA;
    timeval timestamp_sendupd;
    timeval timestamp_updfinish;
    timeval timestamp_touchupevt;
    int iIsWaitEPD_updated;
    int iEPD_PowerDown_delayms;
    int iEPD_PowerDown_delayms_org;
    int iMaxTouchPressure;
    int iMinTouchPressure;
    int iDetectTouchUpDownByPressure;
    unsigned long dwSendUPD_IntervalMS;
    unsigned long dwTouchXYCalib;
    unsigned long dwStrokeNum;
    int iIsTouchPressing;
    int iWorkBufFreeIFReady;
    unsigned char *pbFBmmap;
    unsigned long dwFBmmap_size;
    bool iAutoClean;
} AP_VARS;

extern AP_VARS gApVars;
extern int gi_fdEPD;
extern char gszEPD_devnode[256];
extern char gszBLK_devnode[256];

constexpr char kPanelProbeVersion[] = "panelprobe v3.8.21";

// Families.
enum { EPDC_MX50 = 1, EPDC_MX50_QVR = 2, EPDC_MX6SL = 3, EPDC_MX7D = 4, EPDC_QVR_MX50 = 5, EPDC_RK = 6, EPDC_AW = 7,
       EPDC_AW_B810 = 8, EPDC_MTK = 9 };

// Waveform modes and families (tables of the tool).
int qvr_wfm_get_modebyname(const char *name);
const char *qvr_wfm_get_namebymode(int mode);
int wfm_qvr_to_aw(int mode, int isFull);
int wfm_qvr_to_mtk(int mode, int updateMode);
int _EPDC_IF_name_to_id(const char *name);
int _EPDC_IF_set(int id);
unsigned long _touch_rotate_type(const char *name, unsigned long *word);
unsigned long _get_upd_flag_by_name(const char *text);
int get_screen_info(unsigned *width, unsigned *height);
int test_bit(int nr, const uint32_t *words);

void _EPDC_IF_print_names(FILE *file, const char *format);
void _touch_rotate_print_names(FILE *file, const char *format);
void _print_upd_flag_names(FILE *file, const char *separator);
int aw_eink_params_init(aw_eink_params_t *params);
int aw_hangwrite_mode_enter();
int aw_hangwrite_mode_exit();

// Updates.
int _EPDC_send_update(mxcfb_update_data *upd, int iAddMarker, unsigned long dwPostponeUPD_ms);
int _EPDC_wait_update(unsigned dwWaitMarkerNum);
int _EPDC_flush_update();
unsigned long _get_diff_ms(const timeval &begin, const timeval &end);
unsigned long _get_diff_us(const timeval &begin, const timeval &end);
uint32_t _str2dw(const char *text, int *status);
void *_setup_fb_visible_page();

int init_fb();
int release_fb();

// VCOM.
int HWCFG_to_VCOM();
int VCOM_to_HWCFG(int mV);

// Actions.
int ActionCmdVCOMCTL(int argc, char **argv);
int ActionCmdFBInfo(int argc, char **argv);
int ActionCmdSendUpd(int argc, char **argv);
int ActionCmdWaitUpd(int argc, char **argv);
int ActionCmdSetUpdScheme(int argc, char **argv);
int ActionCmdDrawLine(int argc, char **argv);
int ActionCmdDrawLine2(int argc, char **argv);
int ActionCmdTouchNote(int argc, char **argv);
int ActionCmdPowerDnDelay(int argc, char **argv);
int ActionEPDClean(int argc, char **argv);
int ActionCmdTest(int argc, char **argv);
int ActionCmdTPTest(int argc, char **argv);
int ActionCmdPEN_CornerTest(int argc, char **argv);
int ActionCmdPENTest(int argc, char **argv);
int ActionCmdRGBTest(int argc, char **argv);
int ActionCmdShowBMP(int argc, char **argv);

// Test drawing and input helpers.
int read_file(const char *path, unsigned char *buffer, size_t capacity, int *width, int *height, int drawType);
int show_buff(int full, int x, int y, int width, int height, const unsigned char *buffer);
int draw_block(int column, int row, int drawType, int black);
void _draw_dot(int x, int y, int dotWidth, uint32_t value);
int _upd_line(mxcfb_update_data *upd, int lastX, int lastY, int x, int y, int dotWidth, uint32_t value, int extend);
void _calib_touch_xy(int *x, int *y);
void _upd_dot(mxcfb_update_data *upd, int x, int y, int dotWidth, uint32_t value, int extend);
const char *inputdev_bustype_to_str(uint16_t bus);
int FindStr(const char *path, const char *text);
int SelectDev(const char *name);
int TouchOpen(const char *path);
// Reads one 16-byte input event; false at the end of input or on an error.
struct input_event;
bool ReadInputEvent(int fd, input_event *event);
void ResetTestState();

extern int giTotalRow, giTotalCol;
extern char gszTouchDev[64];
extern char gcEventPen[128];
extern int g_DrawType, g_iRange, g_pen_test_mode, gWaveform_mode;
int draw_image(int x, int y, int width, int height, int drawType, const unsigned char *pixels, int clean);
int show_bmp(int x, int y, const char *pFileName, int cleanbg);
extern int ScreenWidth, ScreenHeight;
constexpr size_t kImageBufferSize = 2764800; // 1920 × 1440, the largest test picture
const char *boardName(int pcb);
// Runs a program at an absolute path (under the test root in test variants) with
// its output discarded, and waits for it; its exit status, or -1.
int PP_RunQuiet(const char *path, const std::vector<std::string> &arguments);

// Digitizer line test: serpentine and rectangle paths.
int InitPenMxN();
int InitPenMxN_ex();
struct DGT_LINE_INFO {
    int iPosLX, iPosUY, iPosRX, iPosDY;
};
extern DGT_LINE_INFO gtDgtLineInfoA[768];
extern int giTotalDgtLine;
// Builds the path boxes for the grid and screen size; true for the rectangle path.
void BuildDgtLinePath(bool rectangle);

// The whole program: options, start-up, one action, release. Returns the exit status.
int PanelProbe_Main(int argc, char **argv);

// Test drawing and input helpers, the touch panel grid test, and the actions of
// this tool that are not part of this build.
#include "PanelProbe.h"
#include "QvrDevIo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>
#include <vector>

int giTotalRow = 6, giTotalCol = 8;
char gszTouchDev[64];
char gcEventPen[128];
int g_DrawType = 2;
int g_iRange = 30;
int g_pen_test_mode = 0;
int gWaveform_mode = 2;
static int g_tp_test_mode = 0;
static int iFlagTouchPassAA[32][24];
static int giTouchChkPassCnt = 0;
int ScreenWidth = 0, ScreenHeight = 0;
static int ts_fd = -2;


void ResetTestState()
{
    giTotalRow = 6;
    giTotalCol = 8;
    std::snprintf(gszTouchDev, sizeof(gszTouchDev), "%s", "/dev/input/event1");
    std::snprintf(gcEventPen, sizeof(gcEventPen), "%s", "/dev/input/event1");
    g_DrawType = 2;
    g_iRange = 30;
    g_pen_test_mode = 0;
    gWaveform_mode = 2;
    g_tp_test_mode = 0;
    std::memset(iFlagTouchPassAA, 0, sizeof(iFlagTouchPassAA));
    giTouchChkPassCnt = 0;
    ScreenWidth = ScreenHeight = 0;
    if (ts_fd >= 0)
        PP_Io()->close(ts_fd);
    ts_fd = -2;
}

namespace {

std::vector<unsigned char> readWhole(const char *path, size_t limit, bool *opened)
{
    std::vector<unsigned char> bytes;
    const int fd = PP_Io()->open(path, O_RDONLY, 0);
    *opened = fd >= 0;
    if (fd < 0)
        return bytes;
    bytes.resize(limit);
    const ssize_t got = QvrDevIo_ReadFull(PP_Io(), fd, bytes.data(), limit);
    PP_Io()->close(fd);
    bytes.resize(got > 0 ? size_t(got) : 0);
    return bytes;
}

void sendWholePanel(int waveform, int updateMode)
{
    mxcfb_update_data upd{};
    upd.update_region = mxcfb_rect{0, 0, gApVars.sinfo.xres, gApVars.sinfo.yres};
    upd.waveform_mode = uint32_t(waveform);
    upd.update_mode = uint32_t(updateMode);
    upd.update_marker = 1;
    upd.temp = 4096;
    upd.flags = gApVars.upd_data_v2.flags;
    _EPDC_send_update(&upd, 0, 0);
    if (gApVars.iIsWaitEPD_updated)
        _EPDC_wait_update(upd.update_marker);
}

} // namespace

int read_file(const char *path, unsigned char *buffer, size_t capacity, int *outWidth, int *outHeight, int drawType)
{
    int fd = PP_Io()->open(path, O_RDONLY, 0);
    if (fd < 0) {
        std::fprintf(PP_Out(), "[ERROR] File is not exist (%s)\n", path);
        return -1;
    }
    unsigned char head[256];
    if (QvrDevIo_ReadFull(PP_Io(), fd, head, sizeof(head)) != ssize_t(sizeof(head))) {
        std::fprintf(PP_Out(), "[ERROR] File lenght is less than 256 \n");
        PP_Io()->close(fd);
        return -1;
    }
    size_t start = 0;
    int lines = 0;
    long width = 0, height = 0;
    for (;;) {
        const void *nl = std::memchr(head + start, '\n', sizeof(head) - start);
        size_t end = start;
        if (nl != nullptr) {
            end = size_t(static_cast<const unsigned char *>(nl) - head);
            ++lines;
        }
        if (end == start)
            break;
        if (lines == 2 || lines == 3) {
            const std::string text(reinterpret_cast<const char *>(head + start), end - start);
            const long first = std::strtol(text.c_str(), nullptr, 10);
            if (first != 255) {
                width = first;
                const size_t blank = text.find(' ');
                height = blank == std::string::npos ? 0 : std::strtol(text.c_str() + blank + 1, nullptr, 10);
            }
        }
        start = end + 1;
        if (start >= sizeof(head))
            break;
    }
    // A header that names no size, or more pixels than the buffer holds, is refused.
    if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > capacity) {
        std::fprintf(PP_Out(), "[ERROR] File size maybe something wrong!! \n");
        PP_Io()->close(fd);
        return -1;
    }
    const size_t size = size_t(width) * size_t(height);
    const ssize_t got = QvrDevIo_ReadAt(PP_Io(), fd, off_t(start), buffer, size);
    PP_Io()->close(fd);
    fd = -1;
    if (got != ssize_t(size)) {
        std::fprintf(PP_Out(), "[ERROR] File size maybe something wrong!! \n");
        return -1;
    }
    std::vector<unsigned char> work(size, 0);
    std::fprintf(PP_Out(), "nWidth:%d ,nHeight:%d LINE:%d draw_type:%d \n", int(width), int(height), __LINE__, drawType);
    const size_t w = size_t(width), h = size_t(height);
    if (drawType == 1) {
        for (size_t r = 0; r < h; ++r)
            for (size_t c = 0; c < w; ++c)
                work[c * h + (h - 1 - r)] = buffer[r * w + c];
    } else if (drawType == 2) {
        for (size_t r = 0; r < h; ++r)
            for (size_t c = 0; c < w; ++c)
                work[(w - 1 - c) * h + r] = buffer[r * w + c];
    } else {
        std::memcpy(work.data(), buffer, size);
    }
    std::memcpy(buffer, work.data(), size);
    *outWidth = int(width);
    *outHeight = int(height);
    return 0;
}

int show_buff(int full, int x, int y, int width, int height, const unsigned char *buffer)
{
    std::fprintf(PP_Out(), "[Waveform mode]:%d\n", gWaveform_mode);
    EPDFB_DC *dc = gApVars.ptEPDFB_dc;
    if (dc == nullptr)
        return 0;
    size_t size = size_t(width) * size_t(height);
    if (size > dc->dwDCSize)
        size = dc->dwDCSize; // never past the drawing buffer
    std::memcpy(const_cast<unsigned char *>(dc->pbDCbuf), buffer, size);
    mxcfb_update_data upd{};
    upd.update_region = mxcfb_rect{uint32_t(y), uint32_t(x), gApVars.sinfo.xres, gApVars.sinfo.yres};
    upd.waveform_mode = uint32_t(gWaveform_mode);
    upd.update_mode = full ? 1 : 0;
    upd.update_marker = 1;
    upd.temp = 4096;
    upd.flags = gApVars.upd_data_v2.flags;
    _EPDC_send_update(&upd, 0, 0);
    if (gApVars.iIsWaitEPD_updated)
        _EPDC_wait_update(1);
    return 0;
}

int draw_block(int column, int row, int drawType, int black)
{
    EPDFB_DC *dc = gApVars.ptEPDFB_dc;
    if (dc == nullptr || giTotalCol <= 0 || giTotalRow <= 0)
        return 0;
    const unsigned cellW = gApVars.sinfo.xres / unsigned(giTotalCol);
    const unsigned cellH = gApVars.sinfo.yres / unsigned(giTotalRow);
    const unsigned char fill = black ? 0 : 254;
    unsigned firstRow, firstCol;
    if (drawType == 2) {
        firstRow = cellH * unsigned(row);
        firstCol = cellW * unsigned(column);
    } else if (drawType == 1) {
        firstRow = cellH * unsigned(giTotalRow - row - 1);
        firstCol = cellW * unsigned(giTotalCol - column - 1);
    } else {
        return 0;
    }
    for (unsigned r = firstRow; r < firstRow + cellH; ++r) {
        const size_t offset = size_t(r) * dc->dwDCWidthBytes + firstCol;
        if (offset >= dc->dwDCSize)
            break;
        const size_t n = std::min<size_t>(cellW, dc->dwDCSize - offset);
        std::memset(const_cast<unsigned char *>(dc->pbDCbuf) + offset, fill, n);
    }
    sendWholePanel(1, 0);
    return 0;
}

void _draw_dot(int x, int y, int dotWidth, uint32_t value)
{
    const int r = dotWidth / 2;
    if (gApVars.iVerboseLvl > 1) {
        std::fprintf(PP_Err(), "%s() enter\n", __func__);
        std::fprintf(PP_Err(), "%s(): radius=%d, iDotWidth=%d\n", __func__, r, dotWidth);
    }
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            if (unsigned(x + dx) >= gApVars.sinfo.xres_virtual || unsigned(y + dy) >= gApVars.sinfo.yres_virtual)
                continue;
            epdfbdc_set_pixel(gApVars.ptEPDFB_dc, DWORD(x + dx), DWORD(y + dy), value);
        }
}

static void clipRegion(int *left, int *top, int *width, int *height)
{
    if (*left < 0) *left = 0;
    if (*top < 0) *top = 0;
    if (*left + *width > int(gApVars.sinfo.xres)) *width = int(gApVars.sinfo.xres) - *left;
    if (*top + *height > int(gApVars.sinfo.yres)) *height = int(gApVars.sinfo.yres) - *top;
    if (*width < 1) *width = 2;
    if (*height < 1) *height = 2;
}

int _upd_line(mxcfb_update_data *upd, int lastX, int lastY, int x, int y, int dotWidth, uint32_t, int e)
{
    if (x == lastX && y == lastY) {
        if (gApVars.iVerboseLvl > 1)
            std::fprintf(PP_Err(), "%s():skip draw dot  (%d,%d)!!\n", __func__, x, y);
        return -1;
    }
    const int r = dotWidth / 2;
    if (gApVars.iVerboseLvl > 1)
        std::fprintf(PP_Err(), "%s(): radius=%d, iDotWidth=%d\n", __func__, r, dotWidth);
    auto span = [&](int last, int now, int *start, int *size) {
        if (now < last) { *start = now - r; *size = last - now + dotWidth; }
        else if (last < now) { *start = last - r; *size = now - last + dotWidth; }
        else { *start = now - r; *size = dotWidth; }
    };
    int left, top, width, height;
    span(lastX, x, &left, &width);
    span(lastY, y, &top, &height);
    left -= e / 2;
    top -= e / 2;
    width += e;
    height += e;
    clipRegion(&left, &top, &width, &height);
    if (gApVars.iVerboseLvl > 1)
        std::fprintf(PP_Err(), "%s():(%d,%d)->(%d,%d),update region(%d,%d,%d,%d)\n", __func__, lastX, lastY, x, y, left,
                     top, width, height);
    upd->update_region = mxcfb_rect{uint32_t(top), uint32_t(left), uint32_t(width), uint32_t(height)};
    _EPDC_send_update(upd, 1, gApVars.dwSendUPD_IntervalMS);
    return 0;
}

void _upd_dot(mxcfb_update_data *upd, int x, int y, int dotWidth, uint32_t, int e)
{
    int left = x - dotWidth / 2 - e / 2, top = y - dotWidth / 2 - e / 2;
    int width = dotWidth + e, height = dotWidth + e;
    clipRegion(&left, &top, &width, &height);
    if (gApVars.iVerboseLvl > 1)
        std::fprintf(PP_Err(), "%s():(%d,%d),update region(%d,%d,%d,%d)\n", __func__, x, y, left, top, width, height);
    upd->update_region = mxcfb_rect{uint32_t(top), uint32_t(left), uint32_t(width), uint32_t(height)};
    _EPDC_send_update(upd, 1, gApVars.dwSendUPD_IntervalMS);
}

void _calib_touch_xy(int *px, int *py)
{
    unsigned long word = gApVars.dwTouchXYCalib;
    if (gApVars.iVerboseLvl > 3)
        std::fprintf(PP_Err(), "%s(%p,%p)\n", __func__, static_cast<void *>(px), static_cast<void *>(py));
    const QVR_HWCONFIG *hw = gApVars.ptHWCFG;
    if (word == 0 && hw != nullptr && hw->m_val.bCPU != 14 && hw->m_val.bCPU != 15) {
        if (hw->m_val.bUIStyle == 0)
            word = 2;
        else if (hw->m_val.bPCB == 47 || hw->m_val.bPCB == 42)
            word = 0x30000;
        else if (hw->m_val.bTouchCtrl == 14)
            word = 1;
    }
    switch ((word >> 16) & 0xF) {
    case 1: word &= ~0xFFul; break;
    case 2: word = (word & ~0xFFul) | 0x10; break;
    case 3: word = (word & ~0xFFul) | 0x1; break;
    case 4: word = (word & ~0xFFul) | 0x13; break;
    default: break;
    }
    const int X = px != nullptr ? *px : -1;
    const int Y = py != nullptr ? *py : -1;
    int W = int(gApVars.sinfo.xres), H = int(gApVars.sinfo.yres);
    int *xTarget = px, *yTarget = py;
    if ((word & 0x10) && px != nullptr && py != nullptr && X != -1 && Y != -1) {
        W = int(gApVars.sinfo.yres);
        H = int(gApVars.sinfo.xres);
        xTarget = py;
        yTarget = px;
    }
    const int xr = (word & 0x1) ? W - X : X;
    const int yr = (word & 0x2) ? H - Y : Y;
    const bool xOk = xTarget != nullptr && *xTarget != -1, yOk = yTarget != nullptr && *yTarget != -1;
    if (xOk)
        *xTarget = xr;
    if (yOk)
        *yTarget = yr;
}

const char *inputdev_bustype_to_str(uint16_t bus)
{
    return bus == 24 ? "I2C" : "Unkown";
}

int FindStr(const char *path, const char *text)
{
    bool opened;
    const std::vector<unsigned char> bytes = readWhole(path, 128, &opened);
    if (!opened || bytes.empty())
        return -1;
    const std::string content(bytes.begin(), bytes.end());
    return content.find(text) != std::string::npos ? 0 : -1;
}

int SelectDev(const char *name)
{
    // The kernel's input names are read in place; no copies land in the working folder.
    for (int n = 0; n <= 4; ++n) {
        char path[64];
        std::snprintf(path, sizeof(path), "/sys/class/input/input%d/name", n);
        if (FindStr(path, name) == 0) {
            std::fprintf(PP_Out(), "[INPUT] select event %d\n", n);
            std::snprintf(gcEventPen, sizeof(gcEventPen), "/dev/input/event%d", n);
            std::snprintf(gszTouchDev, sizeof(gszTouchDev), "/dev/input/event%d", n);
            return 1;
        }
    }
    return -1;
}

int TouchOpen(const char *path)
{
    int fd = -1;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        fd = PP_Io()->open(path, O_RDONLY, 0);
        if (fd >= 0) {
            std::fprintf(PP_Out(), "[%s_%d]: touch dev open success, iFd=%d, pcEvent=%s\n", __FILE_NAME__, __LINE__, fd, path);
            return fd;
        }
        PP_SleepMs(1000);
        std::fprintf(PP_Out(), "[%s_%d]:touch dev open fail, iRetry=%d !!\n", __FILE_NAME__, __LINE__, attempt);
    }
    std::fprintf(PP_Out(), "[%s_%d]:touch dev open fail,Try %d times !!\n", __FILE_NAME__, __LINE__, 3);
    return fd;
}

bool ReadInputEvent(int fd, input_event *event)
{
    // End of input, an error or a partial record ends the caller's loop.
    return QvrDevIo_ReadFull(PP_Io(), fd, event, sizeof(*event)) == ssize_t(sizeof(*event));
}

// ---- touch panel grid test ----

namespace {

struct PanelPictures {
    unsigned xres, yres;
    const char *black[3];
    const char *white;
    const char *fail;
};

const PanelPictures kPictures[] = {
    {1872, 1404,
     {"/mnt/mp/cmd/pic/black_1404x1872.pgm", "/mnt/mp/cmd/pic/black_1404x1872_3x4.pgm",
      "/mnt/mp/cmd/pic/black_1404x1872_12x16.pgm"},
     "/mnt/mp/cmd/pic/white_1404x1872.pgm", "/mnt/mp/cmd/pic/fail_1404x1872.pgm"},
    {1920, 1440,
     {"/mnt/mp/cmd/pic/black_1440x1920.pgm", "/mnt/mp/cmd/pic/black_1440x1920_3x4.pgm",
      "/mnt/mp/cmd/pic/black_1440x1920_12x16.pgm"},
     "/mnt/mp/cmd/pic/white_1440x1920.pgm", "/mnt/mp/cmd/pic/fail_1440x1920.pgm"},
    {1448, 1072,
     {"/mnt/mp/cmd/pic/black_1072x1448.pgm", "/mnt/mp/cmd/pic/black_1072x1448_3x4.pgm",
      "/mnt/mp/cmd/pic/black_1072x1448_12x16.pgm"},
     "/mnt/mp/cmd/pic/white_1072x1448.pgm", nullptr},
    {1024, 758,
     {"/mnt/mp/cmd/pic/black_758x1024.pgm", "/mnt/mp/cmd/pic/black_758x1024_3x4.pgm",
      "/mnt/mp/cmd/pic/black_758x1024_12x16.pgm"},
     "/mnt/mp/cmd/pic/white_758x1024.pgm", nullptr},
    {1680, 1264,
     {"/mnt/mp/cmd/pic/black_1264x1680.pgm", "/mnt/mp/cmd/pic/black_1264x1680_3x4.pgm",
      "/mnt/mp/cmd/pic/black_1264x1680_12x16.pgm"},
     "/mnt/mp/cmd/pic/white_1264x1680.pgm", "/mnt/mp/cmd/pic/fail_1264x1680.pgm"},
};

void init_var()
{
    std::memset(iFlagTouchPassAA, 0, sizeof(iFlagTouchPassAA));
    giTouchChkPassCnt = 0;
    if (g_tp_test_mode == 1) {
        giTotalRow = 3;
        giTotalCol = 4;
    } else if (g_tp_test_mode == 2) {
        giTotalRow = 12;
        giTotalCol = 16;
    } else {
        giTotalRow = 6;
        giTotalCol = 8;
    }
}

// 0 when every cell was touched, -1 when the device could not be read any more,
// -2 when it could not be opened.
int pthread_Touch_test()
{
    const float cellW = float(ScreenWidth) / float(giTotalCol);
    const float cellH = float(ScreenHeight) / float(giTotalRow);
    const int cells = giTotalCol * giTotalRow;
    if (ts_fd < 0) {
        for (int attempt = 1; attempt <= 3 && ts_fd < 0; ++attempt) {
            ts_fd = PP_Io()->open(gszTouchDev, O_RDONLY, 0);
            if (ts_fd >= 0)
                break;
            PP_SleepMs(1000);
            std::fprintf(PP_Out(), "%s(%d):touch dev open fail, iRetryCnt=%d !!\n", __FILE_NAME__, __LINE__, attempt);
        }
        if (ts_fd < 0) {
            std::fprintf(PP_Out(), "[ERROR] open touch dev failed !!\n");
            std::fprintf(PP_Out(), " Leave Thread !!!!!!\n");
            return -2;
        }
        std::fprintf(PP_Out(), "%s(%d):touch dev open success !!\n", __FILE_NAME__, __LINE__);
    }
    std::fprintf(PP_Out(), "LINE %d \n", __LINE__);
    int x = 0, y = 0;
    for (;;) {
        input_event ev;
        if (!ReadInputEvent(ts_fd, &ev)) {
            std::fprintf(PP_Out(), "[TP_TEST] STOP  TEST LINE %d \n", __LINE__);
            return -1;
        }
        if (ev.type == EV_ABS) {
            if (ev.code == ABS_X || ev.code == ABS_MT_POSITION_X)
                x = ev.value;
            else if (ev.code == ABS_Y || ev.code == ABS_MT_POSITION_Y)
                y = ev.value;
            continue;
        }
        if (ev.type != EV_SYN)
            continue;
        if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight)
            continue;
        const int col = int((float(x + 1) + (cellW - 1)) / cellW) - 1;
        const int row = int((float(y + 1) + (cellH - 1)) / cellH) - 1;
        if (col < 0 || col >= giTotalCol || row < 0 || row >= giTotalRow || iFlagTouchPassAA[row][col])
            continue;
        draw_block(col, row, g_DrawType, 0);
        iFlagTouchPassAA[row][col] = 1;
        if (++giTouchChkPassCnt >= cells) {
            std::fprintf(PP_Out(), "[TP_TEST] Finish !!\n");
            return 0;
        }
    }
}

} // namespace

const char *boardName(int pcb)
{
    const char *name = QvrHwCfg_FldVal2StrVal(QvrHwCfg_FldName2Idx("PCB"), pcb);
    return name != nullptr ? name : "PCB";
}

namespace {

bool loadAndShow(const char *path, unsigned char *buffer)
{
    int w = 0, h = 0;
    if (path == nullptr || read_file(path, buffer, kImageBufferSize, &w, &h, g_DrawType) != 0)
        return false;
    show_buff(1, 0, 0, w, h, buffer);
    return true;
}

} // namespace

int ActionCmdTPTest(int argc, char **argv)
{
    std::vector<unsigned char> image(kImageBufferSize);
    std::fprintf(PP_Out(), " argc :%d \n", argc);
    if (argc != 1)
        return -1;
    if (gi_fdEPD < 0 || gApVars.ptEPDFB_dc == nullptr) {
        std::fprintf(PP_Err(), "%s(): fb not avalible !\n", __func__);
        return -1;
    }
    // No record is an unknown board.
    const int pcb = gApVars.ptHWCFG != nullptr ? gApVars.ptHWCFG->m_val.bPCB : -1;
    bool rotatePass = false;
    switch (pcb) {
    case 94: case 96: case 98: case 100: case 102: case 110: case 111: case 113: {
        std::fprintf(PP_Out(), "[TP_TEST] %s \n", boardName(pcb));
        const bool cyttsp = pcb == 110 || pcb == 113;
        if (SelectDev(cyttsp ? "cyttsp5" : "Elan") < 0 && pcb == 102) {
            std::fprintf(PP_Out(), "[TP] Select cyttsp5\n");
            SelectDev("cyttsp5");
        }
        g_DrawType = (pcb == 96 || pcb == 98) ? 1 : 2;
        rotatePass = pcb == 100 || pcb == 110;
        break;
    }
    default:
        std::fprintf(PP_Out(), "[DEBUG] Unsupport PCB:%d\n", pcb);
        break;
    }
    const char *type = argv[0];
    if (std::strcmp(type, "3X4") == 0 || std::strcmp(type, "3x4") == 0) {
        g_tp_test_mode = 1;
        std::fprintf(PP_Out(), "[TP_TEST] 3x4 \n");
    } else if (std::strcmp(type, "12X16") == 0 || std::strcmp(type, "12x16") == 0) {
        g_tp_test_mode = 2;
        std::fprintf(PP_Out(), "[TP_TEST] 12x16 \n");
    } else if (std::strcmp(type, "6X8") == 0 || std::strcmp(type, "6x8") == 0) {
        g_tp_test_mode = 0;
        std::fprintf(PP_Out(), "[TP_TEST] 6x8 \n");
    } else {
        std::fprintf(PP_Out(), "[ERROR] TP_TEST wrong type %s \n", type);
        return -1;
    }
    std::fprintf(PP_Out(), "=== gApVars.sinfo.xres :%d ,gApVars.sinfo.yres :%d\n", int(gApVars.sinfo.xres),
                 int(gApVars.sinfo.yres));
    const PanelPictures *pictures = nullptr;
    for (const PanelPictures &p : kPictures)
        if (p.xres == gApVars.sinfo.xres && p.yres == gApVars.sinfo.yres)
            pictures = &p;
    if (pictures == nullptr)
        std::fprintf(PP_Out(), "[ERROR]  gpN1BmpBlack was null !!\n");
    ScreenWidth = int(gApVars.sinfo.xres);
    ScreenHeight = int(gApVars.sinfo.yres);
    std::fprintf(PP_Out(), "[TP_TEST] ScreenWidth:%d , ScreenHeight:%d \n", ScreenWidth, ScreenHeight);
    init_var();
    if (pictures == nullptr || !loadAndShow(pictures->black[g_tp_test_mode], image.data()))
        return -1;
    const int result = pthread_Touch_test();
    if (result == -2)
        return -1; // no touch device: no result picture
    if (result == 0) {
        const int marker = PP_Io()->open("/mnt/flash/n1.ok", O_WRONLY | O_CREAT, 0644);
        if (marker >= 0)
            PP_Io()->close(marker);
        sync();
        if (rotatePass) {
            std::fprintf(PP_Out(), "[%s] rotate pgm \n", boardName(pcb));
            g_DrawType = 1;
        }
        std::fprintf(PP_Out(), "Showpgm :%s \n", pictures->white);
        if (!loadAndShow(pictures->white, image.data()))
            return -1;
    } else if (pictures->fail != nullptr) {
        loadAndShow(pictures->fail, image.data());
    }
    return 0;
}


int ActionCmdPENTest(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(PP_Out(), "[ERROR] PEN_TEST needs <range> <type> \n");
        return -1;
    }
    const int range = std::atoi(argv[0]);
    g_iRange = range;
    if (range < 0) {
        std::fprintf(PP_Out(), "[ERROR] Range is %d < 0 \n", range);
        return 1;
    }
    std::fprintf(PP_Out(), "[Range:%d] \n", range);
    const char *type = argv[1];
    if (std::strcmp(type, "3X4") == 0 || std::strcmp(type, "3x4") == 0) {
        giTotalCol = 4; giTotalRow = 3;
        std::fprintf(PP_Out(), "[TP_TEST] 3x4 \n");
    } else if (std::strcmp(type, "12X16") == 0 || std::strcmp(type, "12x16") == 0) {
        giTotalCol = 16; giTotalRow = 12;
        std::fprintf(PP_Out(), "[TP_TEST] 12x16 \n");
    } else if (std::strcmp(type, "6X8") == 0 || std::strcmp(type, "6x8") == 0) {
        giTotalCol = 8; giTotalRow = 6;
        std::fprintf(PP_Out(), "[TP_TEST] 6x8 \n");
    } else {
        std::fprintf(PP_Out(), "[ERROR] PEN_TEST wrong type %s \n", type);
        return -1;
    }
    g_pen_test_mode = giTotalRow == 3 ? 1 : (giTotalRow == 12 ? 2 : 0);
    int result;
    if (argc < 3)
        result = InitPenMxN();
    else if (std::strcmp(argv[2], "RECT") == 0)
        result = InitPenMxN_ex();
    else
        return 0;
    std::fprintf(PP_Out(), result != 0 ? "[PEN_Test] Failed \n" : "[PEN_Test] OK\n");
    return result;
}

// Touch note drawing test: pen or finger input drawn live, with an update
// thread that sends the merged changed region.
#include "PanelProbe.h"
#include "QvrDevIo.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kSlots = 9;

struct Contacts {
    int iTrackID[kSlots];
    int iDotX[kSlots], iDotY[kSlots], iDotP[kSlots];
    int iLastX[kSlots], iLastY[kSlots], iLastP[kSlots];
    int iX1[kSlots + 1], iY1[kSlots + 1], iX2[kSlots + 1], iY2[kSlots + 1], iP1[kSlots + 1], iP2[kSlots + 1];
};

struct thread_epd_update_data {
    sem_t sem_upd_data;
    std::mutex lock; // the region is written and read under it
    int iX1, iY1, iP1, iX2, iY2, iP2;
    bool hasRegion; // a region was handed over and not yet taken
    mxcfb_update_data *ptUPD_DATA;
    int iDrawType;
    int iDotDrawW;
    uint32_t dwDotVal;
    int iUpdExtendWidth;
    int iInterval_us;
};

struct thread_info {
    pthread_t thread_id;
    int thread_idx;
    int thread_is_ready;
    int thread_ret;
    std::atomic<int> thread_abort{0};
    thread_epd_update_data *thread_data;
    int iStep;
};

int giCurrentSlot = 0;

void ClearMTPs(Contacts &c)
{
    for (int i = 0; i < kSlots; ++i) {
        c.iTrackID[i] = -1;
        c.iX1[i] = int(gApVars.sinfo.xres);
        c.iY1[i] = int(gApVars.sinfo.yres);
        c.iX2[i] = c.iY2[i] = -1;
        c.iP1[i] = c.iP2[i] = 0;
    }
    c.iTrackID[0] = -2;
}

void PrintMTPs(const Contacts &c)
{
    for (int i = 0; i < kSlots; ++i)
        if (c.iTrackID[i] != -1 && gApVars.iVerboseLvl > 1) {
            std::fprintf(PP_Err(), "idx=%d,TID=%d\n", i, c.iTrackID[i]);
            std::fprintf(PP_Err(), "  x1=%d,y1=%d,p1=%d\n", c.iX1[i], c.iY1[i], c.iP1[i]);
            std::fprintf(PP_Err(), "  x2=%d,y2=%d,p2=%d\n", c.iX2[i], c.iY2[i], c.iP2[i]);
        }
}

int CheckIDExist(int *TouchID, int id)
{
    if (id == -1) {
        TouchID[giCurrentSlot] = -1;
        return giCurrentSlot;
    }
    for (int i = 0; i < kSlots; ++i) {
        if (TouchID[i] == id) {
            giCurrentSlot = i;
            return i;
        }
        if (TouchID[i] == -1 || TouchID[i] == -2) {
            TouchID[i] = id;
            return i;
        }
    }
    std::fprintf(PP_Err(), "%s(): ID %d !\n", __func__, id);
    for (int i = 0; i < kSlots; ++i)
        std::fprintf(PP_Err(), "%s(): TouchID Index:%d , ID:%d !\n", __func__, i, TouchID[i]);
    return -1;
}

int GetEPDRegion(Contacts &c)
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, p1 = 0, p2 = 0;
    for (int i = 0; i < kSlots; ++i) {
        if (c.iTrackID[i] == -1)
            continue;
        if (i == 0) {
            x1 = c.iX1[0]; y1 = c.iY1[0]; x2 = c.iX2[0]; y2 = c.iY2[0]; p1 = c.iP1[0]; p2 = c.iP2[0];
            continue;
        }
        if (c.iX1[i] < x1) { x1 = c.iX1[i]; p1 = c.iP1[i]; }
        if (c.iY1[i] < y1) { y1 = c.iY1[i]; p1 = c.iP1[i]; }
        if (c.iX2[i] > x2) { x2 = c.iX2[i]; p2 = c.iP2[i]; }
        if (c.iY2[i] > y2) { y2 = c.iY2[i]; p2 = c.iP2[i]; }
    }
    c.iX1[kSlots] = x1; c.iY1[kSlots] = y1; c.iX2[kSlots] = x2; c.iY2[kSlots] = y2;
    c.iP1[kSlots] = p1; c.iP2[kSlots] = p2;
    return 0;
}

void *thread_epd_update_proc(void *argument)
{
    thread_info *info = static_cast<thread_info *>(argument);
    thread_epd_update_data *data = info->thread_data;
    std::fprintf(PP_Err(), "%s() begin\n", __func__);
    timeval start;
    gettimeofday(&start, nullptr);
    timeval frameWaitEnd = start, previousSend = start, regionWaitStart = start;
    unsigned long lastStroke = gApVars.dwStrokeNum, passes = 0, lastSendUs = 0, lastWaitUs = 0;
    const int v = gApVars.iVerboseLvl;
    for (;;) {
        info->iStep = 0;
        bool pending;
        {
            std::lock_guard<std::mutex> guard(data->lock);
            pending = data->hasRegion;
        }
        // A region handed over before the stop is still sent.
        if (!pending && gApVars.iIsSigInt) {
            std::fprintf(PP_Err(), "%s[%d]: thread will be terminated because of SIGINT\n ", __func__, info->thread_idx);
            break;
        }
        if (!pending && info->thread_abort) {
            std::fprintf(PP_Err(), "%s[%d]: thread will be terminated because thread abort(%d)\n ", __func__,
                         info->thread_idx, int(info->thread_abort));
            break;
        }
        info->iStep = 1;
        gettimeofday(&regionWaitStart, nullptr);
        if (v > 4)
            std::fprintf(PP_Err(), "%s() waiting for update rect \n", __func__);
        while (sem_wait(&data->sem_upd_data) != 0 && errno == EINTR) {
        }
        if (v > 4)
            std::fprintf(PP_Err(), "%s() waiting for update rect ok\n", __func__);
        info->iStep = 2;
        int x1, y1, x2, y2;
        {
            std::lock_guard<std::mutex> guard(data->lock);
            if (!data->hasRegion)
                continue; // woken to stop
            data->hasRegion = false;
            x1 = data->iX1; y1 = data->iY1; x2 = data->iX2; y2 = data->iY2;
        }
        if (gApVars.iVerboseLvl > 1)
            std::fprintf(PP_Err(), "(%d,%d,%d),(%d,%d,%d),w=%d,h=%d\n", x1, y1, data->iP1, x2, y2, data->iP2, x2 - x1, y2 - y1);
        if (gApVars.dwStrokeNum != lastStroke) {
            lastStroke = gApVars.dwStrokeNum;
            passes = 1;
        } else {
            ++passes;
        }
        timeval sending;
        gettimeofday(&sending, nullptr);
        const unsigned long apUs = _get_diff_us(frameWaitEnd, sending);
        const unsigned long rectUs = _get_diff_us(regionWaitStart, sending);
        if (passes >= 2 && v > 0)
            std::fprintf(PP_Err(), "[%u]AP %u us,wait %u us for upd rect\n", unsigned(passes), unsigned(apUs), unsigned(rectUs));
        const unsigned long intervalUs = _get_diff_us(previousSend, sending);
        if (passes >= 3 && intervalUs >= 15255)
            std::fprintf(PP_Err(), "[%u]upd interval %u us,AP %u us,updrect %u us,Sendupd %u us,waitsync %u us\n",
                         unsigned(passes), unsigned(intervalUs), unsigned(apUs), unsigned(rectUs), unsigned(lastSendUs),
                         unsigned(lastWaitUs));
        previousSend = sending;
        const int sent = _upd_line(data->ptUPD_DATA, x1, y1, x2, y2, data->iDotDrawW, data->dwDotVal, data->iUpdExtendWidth);
        timeval sendEnd;
        gettimeofday(&sendEnd, nullptr);
        lastSendUs = _get_diff_us(sending, sendEnd);
        if (v > 0)
            std::fprintf(PP_Err(), "[%u]Sendupd %u us\n", unsigned(passes), unsigned(lastSendUs));
        const int family = gApVars.iEPDC_interface_type;
        if (family == EPDC_AW) {
            info->iStep = 3;
            if (gApVars.tAW_eink_params.iFastHandWriteModeSupported == 1) {
                info->iStep = 4;
                int zero = 0;
                if (sent == 0 && PP_Io()->ioctl(gApVars.tAW_eink_params.disp_hd, 0x4012, &zero) < 0)
                    std::fprintf(PP_Err(), "DISP_EINK_WAIT_BEFORE_LCD_INT_COMPLETE failed !\n");
                info->iStep = 5;
            }
        } else if (family == EPDC_AW_B810) {
            info->iStep = 3;
        } else if (gApVars.iWorkBufFreeIFReady) {
            info->iStep = 6;
            const int r = PP_Io()->ioctl(gi_fdEPD, 0x4700, nullptr);
            if (r != 0)
                std::fprintf(PP_Out(), "%s():MXCFB_WAIT_WORK_BUFFER_FREE(0x%x) failed (%d)\n", __func__, 0x4700, r);
            info->iStep = 7;
        }
        gettimeofday(&frameWaitEnd, nullptr);
        lastWaitUs = _get_diff_us(sendEnd, frameWaitEnd);
        if (v > 0)
            std::fprintf(PP_Err(), "[%u]FrameWait %u us\n", unsigned(passes), unsigned(lastWaitUs));
        info->iStep = 8;
        if (data->iInterval_us > 0)
            usleep(useconds_t(data->iInterval_us));
        info->iStep = 9;
    }
    std::fprintf(PP_Err(), "%s() end\n", __func__);
    return nullptr;
}

int parseSigned(const char *text, char minus, char plus)
{
    if (text[0] == minus)
        return -std::atoi(text + 1);
    if (plus != '\0' && text[0] == plus)
        return std::atoi(text + 1);
    return std::atoi(text);
}

void resetSamples(Contacts &c, int &dotZ, int &lastZ)
{
    for (int i = 0; i < kSlots; ++i)
        c.iDotX[i] = c.iDotY[i] = c.iDotP[i] = c.iLastX[i] = c.iLastY[i] = c.iLastP[i] = -1;
    dotZ = lastZ = -1;
}

void markTouchUp()
{
    if (gettimeofday(&gApVars.timestamp_touchupevt, nullptr) != 0)
        std::fprintf(PP_Err(), "gettimeofday of touch up event failed !\n");
}

} // namespace

int ActionCmdTouchNote(int argc, char **argv)
{
    Contacts c{};
    ClearMTPs(c);
    giCurrentSlot = 0;
    if (gi_fdEPD < 0 || gApVars.ptEPDFB_dc == nullptr) {
        std::fprintf(PP_Err(), "%s(): fb not avalible !\n", __func__);
        return -1;
    }
    const int v = gApVars.iVerboseLvl;
    const int iTouchUpVal = gApVars.iMinTouchPressure != -1 ? gApVars.iMinTouchPressure : 0;
    const QVR_HWCONFIG *hw = gApVars.ptHWCFG;
    if (hw != nullptr && hw->m_val.bCPU != 14 && hw->m_val.bUIStyle == 0)
        std::fprintf(PP_Err(), "%s(): running without Dulmaro mode to get better performance  .\n", __func__);

    const int iDotWidth = argc > 0 ? parseSigned(argv[0], 'm', '\0') : 1;
    uint32_t dwDotVal = 0;
    if (argc > 1) {
        if (argv[1][0] == '\0')
            dwDotVal = 0xFFFFFFFF;
        else if (std::strncmp(argv[1], "0x", 2) == 0)
            dwDotVal = uint32_t(std::strtoul(argv[1] + 2, nullptr, 16));
        else
            dwDotVal = uint32_t(std::strtoul(argv[1], nullptr, 10));
    }
    int iDotWFmode = 1;
    if (argc > 2) {
        if (argv[2][0] >= '0' && argv[2][0] <= '9') {
            iDotWFmode = std::atoi(argv[2]);
        } else {
            iDotWFmode = qvr_wfm_get_modebyname(argv[2]);
            if (iDotWFmode < 0) {
                std::fprintf(PP_Err(), "waveform mode \"%s\" not found , use GC16 as deault \n", argv[2]);
                iDotWFmode = 2;
            }
        }
    }
    const char *pszTouchDev = argc > 3 ? argv[3] : "/dev/input/event1";
    const char *pszDrawType = argc > 4 ? argv[4] : "dot";
    const int iUpdExtendWidth = argc > 5 ? std::atoi(argv[5]) : 0;
    const int iSecsToClean = argc > 6 ? std::atoi(argv[6]) : 5;
    const int iUpdInterval_us = argc > 7 ? std::atoi(argv[7]) : 0;
    const int iTouchOffsetX = argc > 8 ? parseSigned(argv[8], 'm', 'p') : 0;
    const int iTouchOffsetY = argc > 9 ? parseSigned(argv[9], 'm', 'p') : 0;
    if (v > 0) {
        std::fprintf(PP_Err(), "UpdInterval_us=%d,TouchOffset X=%d,DotVal=0x%x\n", iUpdInterval_us, iTouchOffsetX, unsigned(dwDotVal));
        std::fprintf(PP_Err(), "TouchOffset Y=%d\n", iTouchOffsetY);
    }
    int drawType;
    if (std::strcmp(pszDrawType, "dot") == 0)
        drawType = 0;
    else if (std::strcmp(pszDrawType, "line") == 0)
        drawType = 1;
    else {
        std::fprintf(PP_Err(), "%s : unkown draw type %s\n", __func__, pszDrawType);
        return -3;
    }

    mxcfb_update_data upd{};
    upd.update_marker = 1;
    upd.update_mode = 0;
    upd.waveform_mode = uint32_t(iDotWFmode);
    upd.temp = 0x1000;
    upd.flags = gApVars.upd_data_v2.flags;
    if (iDotWFmode == 4) {
        const unsigned bpp = gApVars.sinfo.bits_per_pixel;
        if (v > 0)
            std::fprintf(PP_Err(), "A2 , bits_per_pixel=%d , dwDotVal=0x%08x\n", int(bpp), unsigned(dwDotVal));
        bool dither = false;
        if (bpp == 8)
            dither = dwDotVal != 0 && dwDotVal != 0xFF;
        else if (bpp == 32)
            for (int b = 0; b < 4; ++b) {
                const unsigned byte = (dwDotVal >> (8 * b)) & 0xFF;
                if (byte != 0 && byte != 0xFF)
                    dither = true;
            }
        if (dither && bpp == 32 && v > 0)
            std::fprintf(PP_Err(), "not pure max color value !\n");
        if (dither && gApVars.iEPDC_interface_type == EPDC_MTK) {
            upd.dither_mode = 770;
            upd.flags |= 0x61;
        }
    }
    const int maxDotWidth = std::abs(iDotWidth);
    const int fd = PP_Io()->open(pszTouchDev, O_RDWR, 0);
    if (fd < 0) {
        std::fprintf(PP_Err(), "%s():\"%s\" open failed !!\n", __func__, pszTouchDev);
        return -4;
    }
    char name[128] = {};
    if (PP_Io()->ioctl(fd, EVIOCGNAME(sizeof(name)), name) < 0) {
        std::fprintf(PP_Err(), "ioctl EVIOCGNAME failed !!!\n");
    } else {
        std::fprintf(PP_Err(), "Device name=%s\n", name);
        if (std::strcmp(name, "Wacom_I2C_Digitizer") == 0 || std::strcmp(name, "Elan Touchscreen") == 0)
            gApVars.iDetectTouchUpDownByPressure = 1;
    }
    input_id id{};
    if (PP_Io()->ioctl(fd, EVIOCGID, &id) < 0) {
        std::fprintf(PP_Err(), "ioctl EVIOCGID failed !!!\n");
    } else if (v > 0) {
        std::fprintf(PP_Err(), "  BUS type=%s\n", inputdev_bustype_to_str(id.bustype));
        std::fprintf(PP_Err(), "  vendor=0x%x\n  product=0x%x\n  version=0x%x\n", id.vendor, id.product, id.version);
    }
    int version = 0;
    if (PP_Io()->ioctl(fd, EVIOCGVERSION, &version) < 0)
        std::fprintf(PP_Err(), "ioctl EVIOCGVERSION failed !!!\n");
    else if (v > 0)
        std::fprintf(PP_Err(), "Driver version=%d\n", version);
    uint32_t absBits[16] = {};
    if (PP_Io()->ioctl(fd, EVIOCGBIT(EV_ABS, 63), absBits) < 0) {
        std::fprintf(PP_Err(), "ioctl EVIOCGBIT(EV_ABS,ABS_MAX) failed !!!\n");
    } else if (test_bit(ABS_PRESSURE, absBits)) {
        input_absinfo abs{};
        if (PP_Io()->ioctl(fd, EVIOCGABS(ABS_PRESSURE), &abs) < 0) {
            std::fprintf(PP_Err(), "ioctl EVIOCGABS(ABS_PRESSURE)failed !!!\n");
        } else {
            gApVars.iMinTouchPressure = abs.minimum;
            gApVars.iMaxTouchPressure = abs.maximum;
            if (v > 0)
                std::fprintf(PP_Err(), " ABS_PRESSURE value = %d\n ABS_PRESSURE min = %d\n ABS_PRESSURE max = %d\n",
                             abs.value, abs.minimum, abs.maximum);
        }
    } else {
        std::fprintf(PP_Err(), "No ABS_PRESSURE ability !!\n");
    }
    if (argc > 10)
        gApVars.iDetectTouchUpDownByPressure = std::atoi(argv[10]);
    if (hw != nullptr)
        std::fprintf(PP_Err(), " PCB=0x%02x(%d)\n", hw->m_val.bPCB, hw->m_val.bPCB);
    // Pressure-scaled dots need a pressure range; without one the dots keep their largest width.
    const bool scaled = iDotWidth <= 0 && gApVars.iMaxTouchPressure > 0;
    if (iDotWidth <= 0 && !scaled)
        std::fprintf(PP_Err(), "%s(): no pressure range: dots %d wide\n", __func__, std::max(maxDotWidth, 1));

    gApVars.iIsTouchPressing = 0;
    int iDotZ, iLastZ;
    resetSamples(c, iDotZ, iLastZ);

    thread_epd_update_data data;
    sem_init(&data.sem_upd_data, 0, 0);
    data.iX1 = data.iY1 = data.iX2 = data.iY2 = data.iP1 = data.iP2 = 0;
    data.hasRegion = false;
    data.ptUPD_DATA = &upd;
    data.iDrawType = drawType;
    // The thread widens regions by the widest dot, also in pressure mode.
    data.iDotDrawW = std::max(maxDotWidth, 1);
    data.dwDotVal = 0;
    data.iUpdExtendWidth = iUpdExtendWidth;
    data.iInterval_us = iUpdInterval_us;
    thread_info info;
    info.thread_idx = 0;
    info.thread_ret = 0;
    info.thread_data = &data;
    info.iStep = 0;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (PP_Env().testRoot == nullptr) {
        // Real-time priority on the device only.
        if (pthread_attr_setschedpolicy(&attr, SCHED_FIFO) != 0)
            std::fprintf(PP_Err(), "%s() setschedpolicy error !\n", __func__);
        sched_param param{};
        param.sched_priority = sched_get_priority_max(SCHED_FIFO);
        if (pthread_attr_setschedparam(&attr, &param) != 0)
            std::fprintf(PP_Err(), "%s() setschedparam error (%s)!\n", __func__, std::strerror(errno));
        else if (v > 0)
            std::fprintf(PP_Err(), "Sched priority set to %d\n", param.sched_priority);
        pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    }
    if (pthread_attr_setstacksize(&attr, std::max<size_t>(32768, PTHREAD_STACK_MIN)) != 0)
        std::fprintf(PP_Err(), "set thread stacksize to %d failed \n", 32768);
    int created = pthread_create(&info.thread_id, &attr, thread_epd_update_proc, &info);
    if (created != 0 && PP_Env().testRoot == nullptr) {
        // Without the right to real-time scheduling, run the thread at normal priority.
        pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
        created = pthread_create(&info.thread_id, &attr, thread_epd_update_proc, &info);
    }
    pthread_attr_destroy(&attr);
    if (created != 0) {
        // Nothing would ever take a region: end instead of waiting forever.
        std::fprintf(PP_Err(), "thread creating failed(%d) !\n", created);
        sem_destroy(&data.sem_upd_data);
        PP_Io()->close(fd);
        return -1;
    }
    info.thread_is_ready = 1;
    if (gApVars.iEPDC_interface_type == EPDC_AW || gApVars.iEPDC_interface_type == EPDC_AW_B810) {
        if (gApVars.iHasBGShm == 0) {
            std::fprintf(PP_Err(), "clean epd without backgroud ...\n");
            ActionEPDClean(0, nullptr);
        }
        if (gApVars.iEPDC_interface_type == EPDC_AW)
            aw_hangwrite_mode_enter();
    }
    if (gApVars.iEPDC_interface_type == EPDC_MTK)
        gApVars.upd_data.flags |= dwDotVal != 0 ? 0x30 : 0x50;

    int result = 0;
    int iIndexID = 0, iSyncTouchUp = 0;
    uint32_t frameMarker = upd.update_marker;
    auto semCount = [&data]() {
        int count = 0;
        if (sem_getvalue(&data.sem_upd_data, &count) != 0)
            std::fprintf(PP_Err(), "sem_getvalue failed !!\n");
        return count;
    };
    for (;;) {
        if (gApVars.iIsSigInt) {
            std::fprintf(PP_Out(), "%s(): user interrupted !!\n", __func__);
            break;
        }
        const time_t before = time(nullptr);
        input_event ev;
        const ssize_t got = QvrDevIo_ReadFull(PP_Io(), fd, &ev, sizeof(ev));
        if (got != ssize_t(sizeof(ev))) {
            // End of input or a read error ends the test; a partial record is an error too.
            if (got > 0)
                std::fprintf(PP_Err(), "%s(): warning !! wrong event size !!\n", __func__);
            std::fprintf(PP_Err(), "%s(): input ended !!\n", __func__);
            result = -1;
            break;
        }
        if (time(nullptr) - before > iSecsToClean) {
            markTouchUp();
            if (gApVars.iAutoClean)
                ActionEPDClean(0, nullptr);
            resetSamples(c, iDotZ, iLastZ);
            gApVars.iIsTouchPressing = 0;
            continue; // the event that ended the idle wait is dropped
        }
        const int i = iIndexID;
        if (ev.type == EV_ABS) {
            switch (ev.code) {
            case ABS_X: case ABS_MT_POSITION_X: c.iDotX[i] = ev.value + iTouchOffsetX; break;
            case ABS_Y: case ABS_MT_POSITION_Y: c.iDotY[i] = ev.value + iTouchOffsetY; break;
            case ABS_Z: iDotZ = ev.value; break;
            case ABS_PRESSURE: case ABS_MT_PRESSURE: {
                const int mode = gApVars.iDetectTouchUpDownByPressure;
                if (mode != 1 && mode != 2)
                    break;
                c.iDotP[i] = ev.value;
                if (mode == 1 && ev.value == iTouchUpVal) {
                    if (gApVars.iIsTouchPressing == 1) {
                        gApVars.iIsTouchPressing = 0;
                        iSyncTouchUp = 1;
                        if (v > 0)
                            std::fprintf(PP_Err(), "===== TouchProcess=0 ======\r\n");
                    }
                    markTouchUp();
                    for (int k = 0; k < kSlots; ++k)
                        c.iLastX[k] = c.iLastY[k] = c.iLastP[k] = -1;
                } else if (gApVars.iIsTouchPressing == 0) {
                    ++gApVars.dwStrokeNum;
                    gApVars.iIsTouchPressing = 1;
                    if (v > 0)
                        std::fprintf(PP_Err(), "===== TouchProcess=1 ======\r\n");
                }
                break;
            }
            case ABS_MT_TRACKING_ID: {
                const int slot = CheckIDExist(c.iTrackID, ev.value);
                if (slot < 0) {
                    std::fprintf(PP_Err(), "------ CheckIDExist() failed !\n");
                    result = 0; // a tenth contact ends the run
                    goto done;
                }
                iIndexID = slot;
                break;
            }
            default: break;
            }
            continue;
        }
        if (ev.type == EV_KEY) {
            if (ev.code == BTN_TOUCH && gApVars.iDetectTouchUpDownByPressure == 0) {
                if (ev.value == 0) {
                    if (gApVars.iIsTouchPressing == 1) {
                        gApVars.iIsTouchPressing = 0;
                        iSyncTouchUp = 1;
                    }
                    c.iDotP[i] = iTouchUpVal;
                    markTouchUp();
                } else {
                    c.iDotP[i] = iTouchUpVal + 1;
                    gApVars.iIsTouchPressing = 1;
                }
            }
            continue;
        }
        if (ev.type != EV_SYN) {
            std::fprintf(PP_Out(), "%s() : unknow event type %d\n", __func__, ev.type);
            continue;
        }
        if (ev.code != SYN_REPORT && ev.code != SYN_MT_REPORT)
            std::fprintf(PP_Out(), "###### Unknow SYN :%d , iTrackID:%d \r\n", ev.code, c.iTrackID[i]);
        if (gApVars.iIsTouchPressing == 0 && iSyncTouchUp == 0) {
            for (int k = 0; k < kSlots; ++k)
                c.iLastX[k] = c.iLastY[k] = c.iLastP[k] = -1;
            iLastZ = -1;
            continue;
        }
        int dotSize = iDotWidth > 0 ? iDotWidth : std::max(maxDotWidth, 1);
        if (scaled)
            dotSize = c.iDotP[i] * maxDotWidth / gApVars.iMaxTouchPressure;
        _calib_touch_xy(c.iDotX[i] != c.iLastX[i] ? &c.iDotX[i] : nullptr, c.iDotY[i] != c.iLastY[i] ? &c.iDotY[i] : nullptr);
        const int x = c.iDotX[i], y = c.iDotY[i], p = c.iDotP[i];
        if (x == c.iLastX[i] && y == c.iLastY[i] && p == c.iLastP[i]) {
            if (v > 2)
                std::fprintf(PP_Err(), "same point skipped !!\n");
            continue;
        }
        if (x == -1 || y == -1)
            continue;
        if (x < 0) { std::fprintf(PP_Err(), "X(%d)<0 !!!\n", x); continue; }
        if (x >= int(gApVars.sinfo.xres)) { std::fprintf(PP_Err(), "X(%d)>Panel W(%d) !!!\n", x, int(gApVars.sinfo.xres)); continue; }
        if (y < 0) { std::fprintf(PP_Err(), "Y(%d)<0 !!!\n", y); continue; }
        if (y >= int(gApVars.sinfo.yres)) { std::fprintf(PP_Err(), "Y(%d)>Panel H(%d) !!!\n", y, int(gApVars.sinfo.yres)); continue; }
        _setup_fb_visible_page();
        if (drawType == 0) {
            if (gApVars.iIsTouchPressing == 1) {
                frameMarker = upd.update_marker;
                _draw_dot(x, y, dotSize, dwDotVal);
            }
        } else {
            frameMarker = upd.update_marker;
            if (c.iLastX[i] == -1 || c.iLastY[i] == -1 || (c.iLastX[i] == x && c.iLastY[i] == y))
                _draw_dot(x, y, dotSize, dwDotVal);
            else
                epdfbdc_draw_line(gApVars.ptEPDFB_dc, c.iLastX[i], c.iLastY[i], x, y, dwDotVal, uint16_t(dotSize));
        }
        if (x > c.iX2[i]) { c.iX2[i] = x + dotSize; c.iP2[i] = p + dotSize; }
        if (x < c.iX1[i]) { c.iX1[i] = x; c.iP1[i] = p; }
        if (y > c.iY2[i]) { c.iY2[i] = y + dotSize; c.iP2[i] = p + dotSize; }
        if (y < c.iY1[i]) { c.iY1[i] = y; c.iP1[i] = p; }
        if (gApVars.iIsTouchPressing == 0) {
            const bool waited = semCount() > 0;
            if (waited && v > 1)
                std::fprintf(PP_Err(), "waiting for update data valid clear ...\n");
            do {
                usleep(10000);
            } while (semCount() > 0);
            if (waited && v > 1)
                std::fprintf(PP_Err(), "waiting for update data valid clear ...ok\n");
        }
        if (semCount() <= 0) {
            GetEPDRegion(c);
            {
                std::lock_guard<std::mutex> guard(data.lock);
                data.iX1 = c.iX1[kSlots]; data.iY1 = c.iY1[kSlots]; data.iX2 = c.iX2[kSlots];
                data.iY2 = c.iY2[kSlots]; data.iP1 = c.iP1[kSlots]; data.iP2 = c.iP2[kSlots];
                data.hasRegion = true;
            }
            if (v > 1)
                std::fprintf(PP_Err(), "new update (%d,%d,%d),(%d,%d,%d),w=%d,h=%d\n", data.iX1, data.iY1, data.iP1,
                             data.iX2, data.iY2, data.iP2, data.iX2 - data.iX1, data.iY2 - data.iY1);
            c.iX1[i] = c.iX2[i] = x;
            c.iY1[i] = c.iY2[i] = y;
            c.iP1[i] = c.iP2[i] = p;
            iSyncTouchUp = 0;
            sem_post(&data.sem_upd_data);
        }
        if (gApVars.iIsTouchPressing == 1) {
            c.iLastX[i] = x; c.iLastY[i] = y; c.iLastP[i] = p;
            iLastZ = iDotZ;
            continue;
        }
        _EPDC_flush_update();
        if (c.iLastP[i] != -1 && gApVars.iIsWaitEPD_updated) {
            _EPDC_wait_update(frameMarker);
            std::fprintf(PP_Out(), "--------------_EPDC_wait_update \r");
        }
        c.iDotX[i] = c.iDotY[i] = c.iDotP[i] = c.iLastP[i] = -1;
        iDotZ = iLastZ = -1;
        c.iX1[kSlots] = c.iY1[kSlots] = c.iX2[kSlots] = c.iY2[kSlots] = c.iP1[kSlots] = c.iP2[kSlots] = -1;
        ClearMTPs(c);
        PrintMTPs(c);
    }
done:
    // The last region handed over is sent before the thread stops, and the
    // thread ends before the caller unmaps the frame buffer.
    info.thread_abort = 1;
    if (v > 0)
        std::fprintf(PP_Err(), "cancel the update thread .\n");
    sem_post(&data.sem_upd_data);
    if (v > 0)
        std::fprintf(PP_Err(), "waiting for the update thread end . \n");
    const int joined = pthread_join(info.thread_id, nullptr);
    if (joined != 0)
        std::fprintf(PP_Err(), "thread join failed(%d) !\n", joined);
    else
        std::fprintf(PP_Err(), "thread ret=%d\n", info.thread_ret);
    sem_destroy(&data.sem_upd_data);
    if (gApVars.iEPDC_interface_type == EPDC_AW)
        aw_hangwrite_mode_exit();
    PP_Io()->close(fd);
    return result;
}

#include "BootHelper.h"
#include "QvrDevIo.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <vector>

// "BOT0".."BOT4" read little-endian.
const uint32_t kBootCounterCheck[5] = {0x30544F42, 0x31544F42, 0x32544F42, 0x33544F42, 0x34544F42};

namespace {

struct hwtcon_rect {
    uint32_t top, left, width, height;
};
struct hwtcon_update_data {
    hwtcon_rect update_region;
    uint32_t waveform_mode, update_mode, update_marker, flags;
    int32_t dither_mode;
};
static_assert(sizeof(hwtcon_update_data) == 36);
#if UINTPTR_MAX == 0xFFFFFFFF
static_assert(sizeof(fb_var_screeninfo) == 160 && sizeof(rtc_wkalrm) == 40);
#endif

constexpr unsigned long kSendUpdate = 0x4024462E;
constexpr unsigned long kWaitUpdate = 0x40044637;

uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int shouldFactoryReset(const BootHelperEnv &env)
{
    // Never create the device: a missing one answers no.
    const int fd = env.io->open("/dev/mmcblk0", O_RDWR, 0);
    if (fd < 0)
        return 0;
    unsigned char sector[512];
    if (QvrDevIo_ReadAt(env.io, fd, 0, sector, sizeof(sector)) != ssize_t(sizeof(sector))) {
        env.io->close(fd);
        return 0;
    }
    const unsigned step = sector[kBootCounterStepOffset];
    const uint32_t check = le32(sector + kBootCounterCheckOffset);
    const bool valid = step <= 4 && check == kBootCounterCheck[step];
    int answer = 0;
    unsigned next = 0;
    if (valid && step == 4)
        answer = 1;
    else if (valid)
        next = step + 1;
    sector[kBootCounterStepOffset] = (unsigned char)next;
    for (int i = 0; i < 4; ++i)
        sector[kBootCounterCheckOffset + i] = (unsigned char)(kBootCounterCheck[next] >> (8 * i));
    QvrDevIo_WriteAt(env.io, fd, 0, sector, sizeof(sector));
    env.io->close(fd);
    return answer;
}

int canUpgrade(const BootHelperEnv &env)
{
    struct stat info;
    if (env.io->stat("/mnt/onboard/.pelu/PeluRoot.tgz", &info) != 0 && env.io->stat("/mnt/onboard/.pelu/Pelu.tgz", &info) != 0)
        return 0;
    env.pauseMs(5000);
    char text[17] = {};
    const int fd = env.io->open("/sys/class/power_supply/bd71827_bat/capacity", O_RDONLY | O_NONBLOCK, 0);
    if (fd >= 0) {
        const ssize_t got = env.io->read(fd, text, 16);
        text[got > 0 ? got : 0] = '\0';
        env.io->close(fd);
    }
    const long capacity = std::strtol(text, nullptr, 10);
    return capacity >= 20 ? 1 : 0;
}

int disableRtcAlarm(const BootHelperEnv &env)
{
    const int fd = env.io->open("/dev/rtc0", O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0)
        return 0;
    rtc_wkalrm alarm{};
    env.io->ioctl(fd, RTC_WKALM_RD, &alarm);
    alarm.enabled = 0;
    env.io->ioctl(fd, RTC_WKALM_SET, &alarm);
    env.io->ioctl(fd, RTC_AIE_OFF, nullptr);
    env.io->close(fd);
    return 0;
}

int info(const BootHelperEnv &env)
{
    const int fd = env.io->open("/dev/fb0", O_RDWR, 0);
    fb_var_screeninfo var{}; // a failed read prints zeros, not stack contents
    env.io->ioctl(fd, FBIOGET_VSCREENINFO, &var);
    std::fprintf(env.out, "xres=%d, yres=%d, bpp=%d\n", int(var.xres), int(var.yres), int(var.bits_per_pixel));
    if (fd >= 0)
        env.io->close(fd);
    return 0;
}

void sendAndWait(const BootHelperEnv &env, int fd, uint32_t w, uint32_t h, uint32_t waveform, uint32_t mode)
{
    hwtcon_update_data upd{};
    upd.update_region = hwtcon_rect{0, 0, w, h};
    upd.waveform_mode = waveform;
    upd.update_mode = mode;
    upd.update_marker = 1;
    env.io->ioctl(fd, kSendUpdate, &upd);
    uint32_t marker = 1;
    env.io->ioctl(fd, kWaitUpdate, &marker);
}

int init(const BootHelperEnv &env)
{
    const int fd = env.io->open("/dev/fb0", O_RDWR, 0);
    fb_var_screeninfo var{};
    env.io->ioctl(fd, FBIOGET_VSCREENINFO, &var);
    const uint32_t xres = var.xres, yres = var.yres;
    var.rotate = 1;
    var.activate = FB_ACTIVATE_FORCE;
    env.io->ioctl(fd, FBIOPUT_VSCREENINFO, &var);
    env.io->ioctl(fd, FBIOGET_VSCREENINFO, &var);
    sendAndWait(env, fd, std::min(xres, yres), std::max(xres, yres), 0, 1);
    if (fd >= 0)
        env.io->close(fd);
    return 0;
}

int showpic(const BootHelperEnv &env, bool partial)
{
    const int fd = env.io->open("/dev/fb0", O_RDWR, 0);
    fb_var_screeninfo var{};
    env.io->ioctl(fd, FBIOGET_VSCREENINFO, &var);
    var.activate = FB_ACTIVATE_FORCE;
    const char *product = env.product != nullptr ? env.product : "";
    const bool rotated = std::strstr(product, "zev") != nullptr &&
                         (std::strstr(product, "Colour") != nullptr || std::strstr(product, "BW") != nullptr);
    var.rotate = rotated ? 3 : 1;
    var.bits_per_pixel = 32;
    env.io->ioctl(fd, FBIOPUT_VSCREENINFO, &var);
    env.io->ioctl(fd, FBIOGET_VSCREENINFO, &var);
    fb_fix_screeninfo fix{};
    env.io->ioctl(fd, FBIOGET_FSCREENINFO, &fix);
    void *map = MAP_FAILED;
    if (fd >= 0 && fix.smem_len > 0)
        map = env.io->mmap(fix.smem_len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        if (fd >= 0)
            env.io->close(fd);
        return 0;
    }
    unsigned char *bytes = static_cast<unsigned char *>(map);
    const uint32_t w = std::min(var.xres, var.yres), h = std::max(var.xres, var.yres);
    const size_t rowBytes = size_t(w) * 4, stride = size_t(var.xres_virtual) * 4;
    // A row is copied only while it fits the mapping.
    for (size_t offset = 0; rowBytes > 0 && offset + rowBytes <= fix.smem_len; offset += stride) {
        if (QvrDevIo_ReadFull(env.io, env.pictureFd, bytes + offset, rowBytes) != ssize_t(rowBytes))
            break;
        if (stride == 0)
            break;
    }
    sendAndWait(env, fd, w, h, partial ? 0x101 : 2, partial ? 0 : 1);
    env.io->munmap(map, fix.smem_len);
    env.io->close(fd);
    return 0;
}

int waitForHit(const BootHelperEnv &env, int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("Error: missing arguments\nSyntax: wait-for-hit x1 y1 width height\n", env.out);
        std::fputs("return value: 1 for button 1, 0 for anything else\n\n", env.out);
        return 0;
    }
    const double x1 = double(std::strtol(argv[0], nullptr, 10)), y1 = double(std::strtol(argv[1], nullptr, 10));
    const double width = double(std::strtol(argv[2], nullptr, 10)), height = double(std::strtol(argv[3], nullptr, 10));
    const std::string device = env.findTouch != nullptr ? env.findTouch() : std::string();
    std::fprintf(env.out, "listening on %s\n", device.c_str());
    const int fd = device.empty() ? -1 : env.io->open(device.c_str(), O_RDONLY, 0);
    if (fd < 0) {
        std::fputs("couldn't open touch devnode\n", env.out);
        return 0;
    }
    int x = 0, y = 0;
    for (;;) {
        input_event ev;
        if (QvrDevIo_ReadFull(env.io, fd, &ev, sizeof(ev)) != ssize_t(sizeof(ev))) {
            env.io->close(fd);
            return 0;
        }
        if (ev.type == EV_ABS) {
            if (ev.code == ABS_X || ev.code == ABS_MT_POSITION_X)
                x = ev.value;
            else if (ev.code == ABS_Y || ev.code == ABS_MT_POSITION_Y)
                y = ev.value;
            continue;
        }
        if (ev.type != EV_SYN || ev.code != SYN_REPORT)
            continue;
        std::fprintf(env.out, "(%d, %d)\n", x, y);
        if (BootHelper_IsHit(x, y, x1, y1, width, height)) {
            env.io->close(fd);
            return 1;
        }
    }
}

double triangle(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double a = std::sqrt((bx - cx) * (bx - cx) + (by - cy) * (by - cy));
    const double b = std::sqrt((ax - cx) * (ax - cx) + (ay - cy) * (ay - cy));
    const double c = std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
    const double s = (a + b + c) / 2;
    // Collinear points can round below zero; the area is then 0, not NaN.
    const double product = s * (s - a) * (s - b) * (s - c);
    return std::sqrt(product > 0 ? product : 0);
}

} // namespace

bool BootHelper_IsHit(double x, double y, double x1, double y1, double width, double height)
{
    const double area = width * height + 1;
    const double cx[4] = {x1, x1 + width, x1 + width, x1};
    const double cy[4] = {y1, y1, y1 + height, y1 + height};
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += triangle(x, y, cx[i], cy[i], cx[(i + 1) % 4], cy[(i + 1) % 4]);
    return !(area < sum);
}

int BootHelper_Run(int argc, char **argv, const BootHelperEnv &env)
{
    if (argc < 2)
        return 0;
    if (env.product == nullptr) {
        std::fputs("PRODUCT is required\n", env.out);
        return 0;
    }
    const std::string command = argv[1];
    if (command == "should-factory-reset")
        return shouldFactoryReset(env);
    if (command == "can-upgrade")
        return canUpgrade(env);
    if (command == "disable.rtc.alarm")
        return disableRtcAlarm(env);
    if (command == "info")
        return info(env);
    if (command == "init")
        return init(env);
    if (command == "showpic")
        return showpic(env, argc == 3 && std::strcmp(argv[2], "1") == 0);
    if (command == "wait-for-hit")
        return waitForHit(env, argc - 2, argv + 2);
    return 0;
}

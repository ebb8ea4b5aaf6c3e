#include "QvrDevIoFake.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fb.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct State {
    std::mutex lock;
    std::string root;
    std::string fbPath; // device path, empty when none
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    std::set<int> fbFds;
    std::set<int> controllerFds; // display engine and ION devices
    std::map<uint32_t, uint64_t> ionBuffers; // handle → length
    uint32_t nextIonHandle = 1;
    int temperature = 25;
    std::map<unsigned long, int> failures;
    std::vector<QvrFakeRequest> log;
    int vcom = 0;
    int powerDownDelay = 0;
};

State &state()
{
    static State s;
    return s;
}

// Requests whose number carries no size, with the size of the record they point at.
// -1: the argument is the value itself.
int knownRecordSize(unsigned long request)
{
    switch (request) {
    case 0x4574: return 68;                   // older i.MX send
    case 0x7000: case 0x7001: case 0x7003: return 56; // Rockchip buffer description
    case 0x4571: case 0x4572: return -1;      // VCOM set by value
    case 0x4573: return 4;                    // VCOM get
    default: return 0;
    }
}

void geometryChanged(State &s)
{
    if (s.var.xres_virtual < s.var.xres)
        s.var.xres_virtual = s.var.xres;
    if (s.var.yres_virtual < s.var.yres)
        s.var.yres_virtual = s.var.yres;
    s.fix.line_length = s.var.xres_virtual * s.var.bits_per_pixel / 8;
    s.fix.smem_len = s.fix.line_length * s.var.yres_virtual;
    const std::string file = s.root + s.fbPath;
    if (truncate(file.c_str(), off_t(s.fix.smem_len)) != 0)
        std::perror(file.c_str());
}

std::string mapped(const State &s, const char *path)
{
    if (path == nullptr)
        return std::string();
    if (path[0] == '/')
        return s.root + path;
    return path; // relative names stay where the caller runs
}

int fakeOpen(const char *path, int flags, mode_t mode)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const int fd = ::open(mapped(s, path).c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 && !s.fbPath.empty() && path != nullptr && s.fbPath == path)
        s.fbFds.insert(fd);
    if (fd >= 0 && path != nullptr &&
        (std::strcmp(path, "/dev/disp") == 0 || std::strcmp(path, "/dev/sunxi-eink") == 0 || std::strcmp(path, "/dev/ion") == 0))
        s.controllerFds.insert(fd);
    return fd;
}

int fakeClose(int fd)
{
    State &s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.fbFds.erase(fd);
        s.controllerFds.erase(fd);
    }
    return ::close(fd);
}

int fakeStat(const char *path, struct stat *info)
{
    State &s = state();
    std::string file;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        file = mapped(s, path);
    }
    return ::stat(file.c_str(), info);
}

// A buffer of the fake ION allocator: a file of its length under the root.
int ionBufferFd(State &s, uint32_t handle, uint64_t length)
{
    const std::string folder = s.root + "/dev/ion-buffers";
    ::mkdir(folder.c_str(), 0755);
    const std::string file = folder + "/" + std::to_string(handle);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && ftruncate(fd, off_t(length)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int controllerRequest(State &s, unsigned long request, void *argument)
{
    const auto failure = s.failures.find(request);
    if (failure != s.failures.end()) {
        errno = failure->second;
        return -1;
    }
    switch (request) {
    case 0xC0144900: { // allocation: len, align, heap mask, flags, handle
        uint32_t *words = static_cast<uint32_t *>(argument);
        words[4] = s.nextIonHandle++;
        s.ionBuffers[words[4]] = words[0];
        return 0;
    }
    case 0xC0084902: { // map: handle, fd
        int32_t *words = static_cast<int32_t *>(argument);
        const auto found = s.ionBuffers.find(uint32_t(words[0]));
        if (found == s.ionBuffers.end()) {
            errno = EINVAL;
            return -1;
        }
        words[1] = ionBufferFd(s, found->first, found->second);
        return words[1] < 0 ? -1 : 0;
    }
    case 0xC0184900: { // B810 allocation: len (64-bit), heap mask, flags, fd, handle
        unsigned char *bytes = static_cast<unsigned char *>(argument);
        uint64_t length;
        std::memcpy(&length, bytes, 8);
        const uint32_t handle = s.nextIonHandle++;
        s.ionBuffers[handle] = length;
        const int32_t fd = ionBufferFd(s, handle, length);
        std::memcpy(bytes + 16, &fd, 4);
        std::memcpy(bytes + 20, &handle, 4);
        return fd < 0 ? -1 : 0;
    }
    case 0x404: // panel temperature: the result itself
        return s.temperature;
    default:
        return 0;
    }
}

int fakeIoctl(int fd, unsigned long request, void *argument)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    QvrFakeRequest entry;
    entry.onFrameBuffer = s.fbFds.count(fd) != 0;
    entry.request = request;
    int size = int(_IOC_SIZE(request));
    if (_IOC_DIR(request) == _IOC_NONE)
        size = knownRecordSize(request);
    if (size < 0) {
        const uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(argument));
        for (int i = 0; i < 4; ++i)
            entry.record.push_back((unsigned char)(value >> (8 * i)));
    } else if (size > 0 && argument != nullptr && (_IOC_DIR(request) & _IOC_WRITE)) {
        const auto *bytes = static_cast<const unsigned char *>(argument);
        entry.record.assign(bytes, bytes + size);
    }
    const bool controller = s.controllerFds.count(fd) != 0;
    if (controller && size == 0 && argument != nullptr && _IOC_DIR(request) == _IOC_NONE) {
        // Display-engine requests take an array of eight unsigned longs.
        const auto *bytes = static_cast<const unsigned char *>(argument);
        entry.record.assign(bytes, bytes + 8 * sizeof(unsigned long));
    }
    s.log.push_back(entry);
    if (controller)
        return controllerRequest(s, request, argument);
    if (!entry.onFrameBuffer) {
        errno = ENOTTY; // plain files answer no controller request
        return -1;
    }
    const auto failure = s.failures.find(request);
    if (failure != s.failures.end()) {
        errno = failure->second;
        return -1;
    }
    switch (request) {
    case FBIOGET_VSCREENINFO:
        std::memcpy(argument, &s.var, sizeof(s.var));
        break;
    case FBIOPUT_VSCREENINFO: {
        const fb_var_screeninfo *var = static_cast<const fb_var_screeninfo *>(argument);
        s.log.back().record.assign(reinterpret_cast<const unsigned char *>(var),
                                   reinterpret_cast<const unsigned char *>(var) + sizeof(*var));
        s.var = *var;
        geometryChanged(s);
        break;
    }
    case FBIOGET_FSCREENINFO:
        std::memcpy(argument, &s.fix, sizeof(s.fix));
        break;
    case 0x4571:
    case 0x4572:
        s.vcom = int(reinterpret_cast<intptr_t>(argument));
        break;
    case 0x4573:
        std::memcpy(argument, &s.vcom, sizeof(int));
        break;
    case 0x80044631:
        std::memcpy(argument, &s.powerDownDelay, sizeof(int));
        break;
    case 0x40044630:
        std::memcpy(&s.powerDownDelay, argument, sizeof(int));
        break;
    default:
        break;
    }
    return 0;
}

void *fakeMmap(size_t length, int prot, int flags, int fd, off_t offset)
{
    return ::mmap(nullptr, length, prot, flags, fd, offset);
}

const QvrDevIo kFake = {
    fakeOpen, ::read, ::write, ::lseek, fakeIoctl, fakeMmap, ::munmap, fakeClose, fakeStat,
};

} // namespace

uint32_t QvrFakeRequest::word(size_t index) const
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const size_t at = index * 4 + i;
        if (at < record.size())
            value |= uint32_t(record[at]) << (8 * i);
    }
    return value;
}

namespace QvrFakeDev {

void Reset(const std::string &root)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.root = root;
    while (!s.root.empty() && s.root.back() == '/')
        s.root.pop_back();
    s.fbPath.clear();
    s.var = fb_var_screeninfo{};
    s.fix = fb_fix_screeninfo{};
    s.fbFds.clear();
    s.controllerFds.clear();
    s.ionBuffers.clear();
    s.nextIonHandle = 1;
    s.temperature = 25;
    s.failures.clear();
    s.log.clear();
    s.vcom = 0;
    s.powerDownDelay = 0;
}

const std::string &Root()
{
    return state().root;
}

std::string MapPath(const char *path)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return mapped(s, path);
}

void SetFrameBuffer(const char *path, unsigned xres, unsigned yres, unsigned bpp)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.fbPath = path;
    const std::string file = s.root + s.fbPath;
    const std::string folder = file.substr(0, file.rfind('/'));
    // The folders of the test root only; a test-chosen path.
    for (size_t at = s.root.size() + 1; at <= folder.size(); ++at)
        if (at == folder.size() || folder[at] == '/')
            ::mkdir(folder.substr(0, at).c_str(), 0755);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    s.var = fb_var_screeninfo{};
    s.var.xres = s.var.xres_virtual = xres;
    s.var.yres = s.var.yres_virtual = yres;
    s.var.bits_per_pixel = bpp;
    s.var.grayscale = bpp == 8 ? 1 : 0;
    s.fix = fb_fix_screeninfo{};
    std::strncpy(s.fix.id, "qvr-fake-fb", sizeof(s.fix.id) - 1);
    s.fix.type = FB_TYPE_PACKED_PIXELS;
    s.fix.visual = bpp <= 8 ? FB_VISUAL_STATIC_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
    geometryChanged(s);
    // Fresh memory reads as zero bytes.
    const int clear = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (clear >= 0) {
        std::vector<unsigned char> zeros(s.fix.smem_len, 0);
        if (::pwrite(clear, zeros.data(), zeros.size(), 0) < 0)
            std::perror(file.c_str());
        ::close(clear);
    }
}

void FailRequest(unsigned long request, int error)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failures[request] = error;
}

int Vcom()
{
    return state().vcom;
}

int PowerDownDelay()
{
    return state().powerDownDelay;
}

const QvrDevIo *Table()
{
    return &kFake;
}

std::vector<QvrFakeRequest> Requests()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.log;
}

void ClearRequests()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.log.clear();
}

std::vector<unsigned char> FrameBytes()
{
    State &s = state();
    std::string file;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.fbPath.empty())
            return {};
        file = s.root + s.fbPath;
    }
    std::vector<unsigned char> bytes;
    FILE *in = std::fopen(file.c_str(), "rb");
    if (in == nullptr)
        return bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(in);
    return bytes;
}

bool DumpPgm(const std::string &path)
{
    const std::vector<unsigned char> bytes = FrameBytes();
    State &s = state();
    const unsigned width = s.fix.line_length;
    const unsigned height = s.var.yres;
    if (width == 0 || size_t(width) * height > bytes.size())
        return false;
    FILE *out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    std::fprintf(out, "P5\n%u %u\n255\n", width, height);
    std::fwrite(bytes.data(), 1, size_t(width) * height, out);
    return std::fclose(out) == 0;
}

bool ConfigureFromEnvironment()
{
    const char *root = std::getenv("QVR_TEST_ROOT");
    if (root == nullptr || root[0] == '\0')
        return false;
    Reset(root);
    const char *fb = std::getenv("QVR_TEST_FB");
    unsigned w = 0, h = 0, bpp = 0;
    if (fb != nullptr && std::sscanf(fb, "%ux%ux%u", &w, &h, &bpp) == 3 && w > 0 && h > 0 && bpp > 0 && bpp <= 32) {
        const char *fbPath = std::getenv("QVR_TEST_FB_PATH");
        SetFrameBuffer(fbPath != nullptr && fbPath[0] == '/' ? fbPath : "/dev/fb0", w, h, bpp);
    }
    return true;
}

} // namespace QvrFakeDev

#include "DevMemTool.h"

#include "QvrDevIo.h"

#include <cinttypes>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kPageSize = 4096;
constexpr uint32_t kIndexRegister = 0x00;
constexpr uint32_t kCommandRegister = 0x04;
constexpr uint32_t kSetupRegister = 0x10;
constexpr uint32_t kDataRegister = 0x20;
constexpr uint32_t kReadBackRegisters = 0x30; // 16 bytes apart, one per word index
constexpr uint32_t kIndexCommand = 0x3E770000u;
constexpr uint32_t kSetupValue = 0x002B5220u;
constexpr uint32_t kStoreCommand = 0x2000u;
constexpr uint32_t kReadCommand = 0x1000u;
constexpr int kLastWordIndex = 39;
constexpr int kDefaultStart = 34;
constexpr int kAprFirst = 16;
constexpr int kAprSecond = 17;
constexpr unsigned kAccessPauseMs = 10;

int capacityFrom(int start)
{
    return (kLastWordIndex + 1 - start) * 4;
}

class RegisterWindow
{
public:
    RegisterWindow(volatile unsigned char *base, const DevMemEnv &env) : m_base(base), m_env(env) {}

    void write(uint32_t offset, uint32_t value)
    {
        *reinterpret_cast<volatile uint32_t *>(m_base + offset) = value;
        m_env.pauseMs(kAccessPauseMs);
    }

    uint32_t read(uint32_t offset)
    {
        const uint32_t value = *reinterpret_cast<volatile uint32_t *>(m_base + offset);
        m_env.pauseMs(kAccessPauseMs);
        return value;
    }

private:
    volatile unsigned char *m_base;
    const DevMemEnv &m_env;
};

void storeWord(RegisterWindow &window, int index, uint32_t word)
{
    window.write(kSetupRegister, kSetupValue);
    window.write(kIndexRegister, kIndexCommand + (uint32_t(index) & 0x3F));
    window.write(kDataRegister, word);
    window.write(kCommandRegister, kStoreCommand);
}

// Four characters per word, the first in the least significant byte.
uint32_t packWord(const unsigned char *bytes, size_t count)
{
    uint32_t word = 0;
    for (size_t i = 0; i < count; ++i)
        word |= uint32_t(bytes[i]) << (8 * i);
    return word;
}

void storeText(RegisterWindow &window, FILE *out, int start, const char *text)
{
    const size_t length = std::strlen(text);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    std::fprintf(out, "len :%d align_len :%d \n", int(length / 4), int(length % 4));
    size_t word = 0;
    for (; word < length / 4; ++word)
        storeWord(window, start + int(word), packWord(bytes + word * 4, 4));
    if (length % 4 != 0)
        storeWord(window, start + int(word), packWord(bytes + word * 4, length % 4));
}

// The text read back, or an empty string after the capacity message.
std::string readText(RegisterWindow &window, FILE *out, int start, int length)
{
    if (length > capacityFrom(start)) {
        std::fprintf(out, " max_len:%d  bytes capability only \n", capacityFrom(start));
        return std::string();
    }
    std::vector<char> buffer(size_t(length) + 4 + 1, 0);
    for (int word = 0; word < (length + 3) / 4; ++word) {
        window.write(kCommandRegister, kReadCommand);
        const uint32_t value = window.read(kReadBackRegisters + 16u * uint32_t(start + word));
        for (int i = 0; i < 4; ++i)
            buffer[size_t(word * 4 + i)] = char((value >> (8 * i)) & 0xFF);
    }
    buffer[size_t(length)] = '\0';
    return std::string(buffer.data());
}

bool fits(FILE *out, int start, const char *text)
{
    if (std::strlen(text) <= size_t(capacityFrom(start)))
        return true;
    std::fprintf(out, "%d capability only \n", capacityFrom(start));
    return false;
}

enum class Mode { ReadAll, Store, AprRead, AprStore, Nothing };

void sleepMs(unsigned ms)
{
    usleep(ms * 1000u);
}

} // namespace

bool DevMem_IsDeviceMachine()
{
    utsname name;
    if (uname(&name) == 0 && (std::strncmp(name.machine, "arm", 3) == 0 || std::strncmp(name.machine, "aarch64", 7) == 0))
        return true;
    // Elsewhere only a region of its own that starts at the block and is no memory:
    // the same address is plain RAM on a PC.
    std::ifstream regions("/proc/iomem");
    for (std::string line; std::getline(regions, line);) {
        uint64_t first = 0;
        uint64_t last = 0;
        char name[64] = {};
        if (std::sscanf(line.c_str(), " %" SCNx64 "-%" SCNx64 " : %63[^\n]", &first, &last, name) == 3 &&
            first == (kDevMemRegisterBase & ~uint32_t(kPageSize - 1)) && last > first &&
            std::strstr(name, "RAM") == nullptr && std::strcmp(name, "Reserved") != 0)
            return true;
    }
    return false;
}

DevMemEnv DevMem_SystemEnv()
{
    return DevMemEnv{QvrDevIo_System(), stdout, sleepMs, DevMem_IsDeviceMachine};
}

int DevMem_Run(int argc, char **argv, const DevMemEnv &env)
{
    Mode mode = Mode::ReadAll;
    if (argc > 1 && argv[1][0] != '-') {
        mode = Mode::Store;
        if (!fits(env.out, kDefaultStart, argv[1]))
            return 0;
    } else if (argc > 1 && std::strcmp(argv[1], "-apr") == 0) {
        if (argc == 2) {
            mode = Mode::AprRead;
        } else if (argc == 4) {
            mode = Mode::AprStore;
            // The word indices end at 39: a longer text would run into other registers.
            if (!fits(env.out, kAprFirst, argv[2]) || !fits(env.out, kAprSecond, argv[3]))
                return 0;
        } else {
            std::fprintf(env.out, "-apr takes no text or two texts \n");
            return 1;
        }
    } else if (argc > 1) {
        mode = Mode::Nothing;
    }
    if (mode == Mode::Nothing)
        return 0;

    // Physical memory of any other machine is not ours to write.
    if (!env.isDeviceMachine()) {
        std::fprintf(env.out, "not the device: no register block at 0x%08" PRIX32 ", %s left alone \n",
                     kDevMemRegisterBase, kDevMemPath);
        return 1;
    }
    const int fd = env.io->open(kDevMemPath, O_RDWR | O_SYNC, 0);
    if (fd < 0) {
        std::fprintf(env.out, "could not open /dev/mem ");
        return 0;
    }
    const uint32_t base = kDevMemRegisterBase & ~uint32_t(3);
    const off_t page = off_t(base & ~uint32_t(kPageSize - 1));
    void *mapped = env.io->mmap(kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, page);
    if (mapped == MAP_FAILED) {
        std::fprintf(env.out, "could not map /dev/mem ");
        env.io->close(fd);
        return 1;
    }
    RegisterWindow window(static_cast<volatile unsigned char *>(mapped) + (base - uint32_t(page)), env);

    switch (mode) {
    case Mode::ReadAll:
        std::fprintf(env.out, "read buf:");
        std::fprintf(env.out, " %s ", readText(window, env.out, kDefaultStart, capacityFrom(kDefaultStart)).c_str());
        std::fprintf(env.out, "\n");
        break;
    case Mode::Store:
        storeText(window, env.out, kDefaultStart, argv[1]);
        break;
    case Mode::AprRead: {
        std::fprintf(env.out, " %s ", readText(window, env.out, kAprFirst, 4).c_str());
        const std::string second = readText(window, env.out, kAprSecond, 8);
        std::fprintf(env.out, " %s ", second.c_str());
        if (!second.empty())
            std::fprintf(env.out, "\n");
        break;
    }
    case Mode::AprStore:
        storeText(window, env.out, kAprFirst, argv[2]);
        storeText(window, env.out, kAprSecond, argv[3]);
        break;
    case Mode::Nothing:
        break;
    }
    env.io->munmap(mapped, kPageSize);
    env.io->close(fd);
    return 0;
}

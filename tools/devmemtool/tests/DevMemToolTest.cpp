#include "DevMemTool.h"
#include "QvrDevIo.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <tuple>
#include <vector>

namespace {

// A fake register block: the pause after every access plays the hardware's part,
// acting on the command register the tool has just written.
struct FakeBlock {
    alignas(4096) unsigned char window[4096];
    uint32_t words[64];
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> stores; // set-up, index, data
    int readCommands = 0;
    int pauses = 0;
    int opens = 0;
    bool openFails = false;
    bool deviceMachine = true;

    uint32_t &reg(uint32_t offset) { return *reinterpret_cast<uint32_t *>(window + offset); }
};

FakeBlock *gBlock = nullptr;

void hardwareStep(unsigned ms)
{
    EXPECT_EQ(ms, 10u);
    FakeBlock &block = *gBlock;
    ++block.pauses;
    if (block.reg(0x04) == 0x2000) {
        block.stores.emplace_back(block.reg(0x10), block.reg(0x00), block.reg(0x20));
        block.words[block.reg(0x00) & 0x3F] = block.reg(0x20);
        block.reg(0x04) = 0;
    } else if (block.reg(0x04) == 0x1000) {
        ++block.readCommands;
        for (uint32_t index = 0; index < 64 && 0x30 + 16 * index < sizeof(block.window); ++index)
            block.reg(0x30 + 16 * index) = block.words[index];
        block.reg(0x04) = 0;
    }
}

int fakeOpen(const char *path, int, mode_t)
{
    EXPECT_STREQ(path, "/dev/mem");
    ++gBlock->opens;
    return gBlock->openFails ? -1 : 1000;
}

void *fakeMmap(size_t length, int, int, int fd, off_t offset)
{
    EXPECT_EQ(fd, 1000);
    EXPECT_EQ(length, 4096u);
    EXPECT_EQ(offset, off_t(0x41002000));
    return gBlock->window;
}

int fakeMunmap(void *, size_t)
{
    return 0;
}

int fakeClose(int)
{
    return 0;
}

bool fakeMachine()
{
    return gBlock->deviceMachine;
}

class DevMemToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        block = new FakeBlock();
        gBlock = block;
        io = *QvrDevIo_System();
        io.open = fakeOpen;
        io.mmap = fakeMmap;
        io.munmap = fakeMunmap;
        io.close = fakeClose;
    }
    void TearDown() override
    {
        delete block;
        gBlock = nullptr;
    }

    int run(std::vector<std::string> arguments)
    {
        const ToolRun result = runTool("devmemtool", arguments, [this](int argc, char **argv, FILE *out, FILE *) {
            return DevMem_Run(argc, argv, DevMemEnv{&io, out, hardwareStep, fakeMachine});
        });
        output = result.out;
        return result.status;
    }

    FakeBlock *block = nullptr;
    QvrDevIo io;
    std::string output;
};

using Store = std::tuple<uint32_t, uint32_t, uint32_t>;

TEST_F(DevMemToolTest, StoresATextFourCharactersAWord)
{
    EXPECT_EQ(run({"ABCDEF"}), 0);
    EXPECT_EQ(output, "len :1 align_len :2 \n");
    const std::vector<Store> expected{{0x002B5220, 0x3E770000 + 34, 0x44434241}, {0x002B5220, 0x3E770000 + 35, 0x4645}};
    EXPECT_EQ(block->stores, expected);
    EXPECT_EQ(block->pauses, 8); // four register writes per word

    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(output, "read buf: ABCDEF \n");
    EXPECT_EQ(block->readCommands, 6); // the whole 24-byte capacity
}

TEST_F(DevMemToolTest, TextBeyondTheCapacityIsRefusedBeforeTouchingMemory)
{
    EXPECT_EQ(run({std::string(25, 'x')}), 0);
    EXPECT_EQ(output, "24 capability only \n");
    EXPECT_EQ(block->opens, 0);
    EXPECT_EQ(run({std::string(24, 'x')}), 0);
    EXPECT_EQ(block->stores.size(), 6u);
}

TEST_F(DevMemToolTest, AprStoresTwoTextsAndReadsThemBack)
{
    EXPECT_EQ(run({"-apr", "abcd", "efghijkl"}), 0);
    EXPECT_EQ(output, "len :1 align_len :0 \nlen :2 align_len :0 \n");
    ASSERT_EQ(block->stores.size(), 3u);
    EXPECT_EQ(std::get<1>(block->stores[0]), 0x3E770000u + 16);
    EXPECT_EQ(std::get<1>(block->stores[1]), 0x3E770000u + 17);
    EXPECT_EQ(run({"-apr"}), 0);
    EXPECT_EQ(output, " abcd  efghijkl \n");

    block->words[17] = 0;
    EXPECT_EQ(run({"-apr"}), 0);
    EXPECT_EQ(output, " abcd   "); // no line end after an empty text
}

TEST_F(DevMemToolTest, ArgumentsThatTouchNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char *output;
    } cases[] = {
        {{"-apr", "only-one"}, 1, "-apr takes no text or two texts \n"},
        {{"-apr", "a", "b", "c"}, 1, "-apr takes no text or two texts \n"},
        {{"-apr", std::string(97, 'y'), "b"}, 0, "96 capability only \n"},
        {{"-x"}, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        EXPECT_EQ(run(c.arguments), c.status);
        EXPECT_EQ(output, c.output);
    }
    EXPECT_EQ(block->opens, 0);
}

TEST_F(DevMemToolTest, OtherMachinesAreRefused)
{
    block->deviceMachine = false;
    EXPECT_EQ(run({"AB"}), 1);
    EXPECT_EQ(output, "not the device: no register block at 0x41002000, /dev/mem left alone \n");
    EXPECT_EQ(block->opens, 0);
}

TEST_F(DevMemToolTest, UnopenedMemoryIsReported)
{
    block->openFails = true;
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(output, "could not open /dev/mem ");
}

TEST(DevMemMachine, ThisBuildMachineIsNoDevice)
{
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_FALSE(DevMem_IsDeviceMachine());
#endif
}

} // namespace

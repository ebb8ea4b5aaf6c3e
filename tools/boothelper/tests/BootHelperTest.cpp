#include "BootHelper.h"
#include "QvrDevIoFake.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fb.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<unsigned> gPauses;
void recordPause(unsigned ms)
{
    gPauses.push_back(ms);
}

std::string gTouch;
std::string touchPath()
{
    return gTouch;
}

void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<unsigned char> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void addEvent(std::vector<unsigned char> &stream, uint16_t type, uint16_t code, int32_t value)
{
    input_event ev{};
    ev.type = type;
    ev.code = code;
    ev.value = value;
    const auto *p = reinterpret_cast<const unsigned char *>(&ev);
    stream.insert(stream.end(), p, p + sizeof(ev));
}

class BootHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/boothelper_XXXXXX";
        root = mkdtemp(pattern);
        QvrFakeDev::Reset(root);
        gPauses.clear();
        gTouch = "/dev/input/event0";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    ToolRun run(std::vector<std::string> arguments, const char *product = "test", int pictureFd = -1)
    {
        return runTool("boothelper", arguments, [&](int argc, char **argv, FILE *out, FILE *) {
            return BootHelper_Run(argc, argv,
                                  BootHelperEnv{QvrFakeDev::Table(), out, product, pictureFd, recordPause, touchPath});
        });
    }

    std::string root;
};

TEST_F(BootHelperTest, ArgumentsAndProduct)
{
    ToolRun r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    r = run({"info"}, nullptr);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "PRODUCT is required\n");
    r = run({"nosuch"});
    EXPECT_EQ(r.out, "");
    // info on a missing device prints zeros, not stack contents.
    r = run({"info"});
    EXPECT_EQ(r.out, "xres=0, yres=0, bpp=0\n");
}

TEST_F(BootHelperTest, BootCounterFollowsItsAlgorithm)
{
    EXPECT_EQ(run({"should-factory-reset"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(root + "/dev/mmcblk0")); // never created

    writeBytes(root + "/dev/mmcblk0", std::vector<unsigned char>(512, 0));
    // The first run only initialises; steps 0-4 follow; the sixth run says yes.
    const int expected[] = {0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(run({"should-factory-reset"}).status, expected[i]) << "run " << i + 1;
    std::vector<unsigned char> sector = readBytes(root + "/dev/mmcblk0");
    EXPECT_EQ(sector[311], 1);

    // A check value that does not match its step resets the counter.
    sector[311] = 4;
    sector[307] ^= 0xFF;
    writeBytes(root + "/dev/mmcblk0", sector);
    EXPECT_EQ(run({"should-factory-reset"}).status, 0);
    sector = readBytes(root + "/dev/mmcblk0");
    EXPECT_EQ(sector[311], 0);
    uint32_t check;
    std::memcpy(&check, sector.data() + 307, 4);
    EXPECT_EQ(check, kBootCounterCheck[0]);
    EXPECT_EQ(sector.size(), 512u);
}

TEST_F(BootHelperTest, UpgradeNeedsAPackageAndTwentyPercent)
{
    EXPECT_EQ(run({"can-upgrade"}).status, 0);
    EXPECT_TRUE(gPauses.empty());
    writeBytes(root + "/mnt/onboard/.pelu/Pelu.tgz", {1});
    const struct {
        const char *capacity;
        int answer;
    } cases[] = {{"19\n", 0}, {"20\n", 1}, {"100", 1}, {"", 0}};
    for (const auto &c : cases) {
        writeBytes(root + "/sys/class/power_supply/bd71827_bat/capacity",
                   std::vector<unsigned char>(c.capacity, c.capacity + std::strlen(c.capacity)));
        gPauses.clear();
        EXPECT_EQ(run({"can-upgrade"}).status, c.answer) << c.capacity;
        EXPECT_EQ(gPauses, std::vector<unsigned>{5000});
    }
}

TEST_F(BootHelperTest, DisplayStartAndPicture)
{
    QvrFakeDev::SetFrameBuffer("/dev/fb0", 1404, 1872, 8);
    EXPECT_EQ(run({"info"}).out, "xres=1404, yres=1872, bpp=8\n");

    EXPECT_EQ(run({"init"}).status, 0);
    std::vector<QvrFakeRequest> log = QvrFakeDev::Requests();
    bool put = false, sent = false;
    for (const QvrFakeRequest &r : log) {
        if (r.request == 0x4601) {
            fb_var_screeninfo var;
            std::memcpy(&var, r.record.data(), sizeof(var));
            EXPECT_EQ(var.rotate, 1u);
            EXPECT_EQ(var.activate, 128u);
            put = true;
        }
        if (r.request == 0x4024462E) {
            EXPECT_EQ(r.word(2), 1404u);
            EXPECT_EQ(r.word(3), 1872u);
            EXPECT_EQ(r.word(4), 0u);
            EXPECT_EQ(r.word(5), 1u);
            sent = true;
        }
    }
    EXPECT_TRUE(put && sent);

    // showpic 1: 32 bpp, rotation 1, waveform 257 partial, rows of the smaller side.
    QvrFakeDev::SetFrameBuffer("/dev/fb0", 4, 6, 8);
    QvrFakeDev::ClearRequests();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::vector<unsigned char> picture(4 * 4 * 6 + 100, 0x5A); // more than fits
    std::thread writer([&] {
        (void)!write(pipeFds[1], picture.data(), picture.size());
        close(pipeFds[1]);
    });
    EXPECT_EQ(run({"showpic", "1"}, "test", pipeFds[0]).status, 0);
    writer.join();
    close(pipeFds[0]);
    bool partial = false;
    for (const QvrFakeRequest &r : QvrFakeDev::Requests()) {
        if (r.request == 0x4601) {
            fb_var_screeninfo var;
            std::memcpy(&var, r.record.data(), sizeof(var));
            EXPECT_EQ(var.bits_per_pixel, 32u);
            EXPECT_EQ(var.rotate, 1u);
        }
        if (r.request == 0x4024462E) {
            EXPECT_EQ(r.word(4), 257u);
            EXPECT_EQ(r.word(5), 0u);
            EXPECT_EQ(r.word(2), 4u);
            EXPECT_EQ(r.word(3), 6u);
            partial = true;
        }
        if (r.request == 0x40044637) {
            EXPECT_EQ(r.word(0), 1u);
        }
    }
    EXPECT_TRUE(partial);
    const std::vector<unsigned char> frame = QvrFakeDev::FrameBytes();
    ASSERT_EQ(frame.size(), 4u * 6 * 4);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x5A), std::ptrdiff_t(frame.size()));

    // Any other argument, and a zev BW product, rotate 3 with GC16 full.
    QvrFakeDev::ClearRequests();
    const int empty = open("/dev/null", O_RDONLY);
    run({"showpic", "2"}, "zev-BW", empty);
    close(empty);
    for (const QvrFakeRequest &r : QvrFakeDev::Requests()) {
        if (r.request == 0x4601) {
            fb_var_screeninfo var;
            std::memcpy(&var, r.record.data(), sizeof(var));
            EXPECT_EQ(var.rotate, 3u);
        }
        if (r.request == 0x4024462E) {
            EXPECT_EQ(r.word(4), 2u);
            EXPECT_EQ(r.word(5), 1u);
        }
    }
}

TEST_F(BootHelperTest, WaitForHitOverAFifo)
{
    ToolRun r = run({"wait-for-hit", "1", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Error: missing arguments\nSyntax: wait-for-hit x1 y1 width height\n"
                     "return value: 1 for button 1, 0 for anything else\n\n");

    std::filesystem::create_directories(root + "/dev/input");
    const std::string fifo = root + "/dev/input/event0";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<unsigned char> events;
    addEvent(events, EV_SYN, SYN_REPORT, 0); // (0, 0) before any coordinate
    addEvent(events, EV_ABS, ABS_MT_POSITION_X, 350);
    addEvent(events, EV_ABS, ABS_MT_POSITION_Y, 120);
    addEvent(events, EV_SYN, SYN_REPORT, 0);
    addEvent(events, EV_ABS, ABS_X, 350);
    addEvent(events, EV_ABS, ABS_Y, 100); // on the line of the top side: collinear, no NaN hit
    addEvent(events, EV_SYN, SYN_REPORT, 0);
    addEvent(events, EV_ABS, ABS_X, 150);
    addEvent(events, EV_ABS, ABS_Y, 120);
    addEvent(events, EV_KEY, BTN_TOUCH, 1);
    addEvent(events, EV_SYN, SYN_REPORT, 0);
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        (void)!write(fd, events.data(), events.size());
        close(fd);
    });
    r = run({"wait-for-hit", "100", "100", "200", "50"});
    writer.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "listening on /dev/input/event0\n(0, 0)\n(350, 120)\n(350, 100)\n(150, 120)\n");

    // End of input without a hit answers 0.
    std::thread quiet([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        std::vector<unsigned char> miss;
        addEvent(miss, EV_ABS, ABS_X, 350);
        addEvent(miss, EV_SYN, SYN_REPORT, 0);
        (void)!write(fd, miss.data(), miss.size());
        close(fd);
    });
    r = run({"wait-for-hit", "100", "100", "200", "50"});
    quiet.join();
    EXPECT_EQ(r.status, 0);

    gTouch.clear();
    r = run({"wait-for-hit", "100", "100", "200", "50"});
    EXPECT_EQ(r.out, "listening on \ncouldn't open touch devnode\n");
}

TEST_F(BootHelperTest, RtcAlarmIsSwitchedOff)
{
    EXPECT_EQ(run({"disable.rtc.alarm"}).status, 0); // no device: nothing happens
    EXPECT_TRUE(QvrFakeDev::Requests().empty());
    writeBytes(root + "/dev/rtc0", {});
    EXPECT_EQ(run({"disable.rtc.alarm"}).status, 0);
    const std::vector<QvrFakeRequest> log = QvrFakeDev::Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].request, 0x80287010ul);
    EXPECT_EQ(log[1].request, 0x4028700Ful);
    ASSERT_EQ(log[1].record.size(), 40u);
    EXPECT_EQ(log[1].record[0], 0); // enabled cleared
    EXPECT_EQ(log[2].request, 0x7002ul);
}

TEST(BootHelperHitTest, CollinearPointsAreNotHits)
{
    EXPECT_TRUE(BootHelper_IsHit(150, 120, 100, 100, 200, 50));
    EXPECT_TRUE(BootHelper_IsHit(100, 100, 100, 100, 200, 50)); // a corner
    EXPECT_FALSE(BootHelper_IsHit(350, 120, 100, 100, 200, 50));
    EXPECT_FALSE(BootHelper_IsHit(1000, 100, 100, 100, 200, 50));
    EXPECT_FALSE(BootHelper_IsHit(100, 1000, 100, 100, 200, 50));
}

} // namespace

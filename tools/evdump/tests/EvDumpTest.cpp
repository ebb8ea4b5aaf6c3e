#include "EvDump.h"
#include "EvDumpNames.h"
#include "QvrDevIo.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The system's table, but a version request answers like an evdev driver, so that
// plain files and pipes can stand for the device.
int fakeVersionIoctl(int, unsigned long request, void *argument)
{
    if (request != EVIOCGVERSION) {
        errno = ENOTTY;
        return -1;
    }
    *static_cast<int *>(argument) = EV_VERSION;
    return 0;
}

QvrDevIo evdevIo()
{
    QvrDevIo io = *QvrDevIo_System();
    io.ioctl = fakeVersionIoctl;
    return io;
}

input_event makeEvent(long seconds, long microseconds, int type, int code, int value)
{
    input_event event;
    std::memset(&event, 0, sizeof(event));
    event.input_event_sec = seconds;
    event.input_event_usec = microseconds;
    event.type = uint16_t(type);
    event.code = uint16_t(code);
    event.value = value;
    return event;
}

ToolRun runOn(const std::string &device, const QvrDevIo &io)
{
    return runTool("evdump", {device}, [&io](int argc, char **argv, FILE *out, FILE *err) {
        return EvDump_Run(argc, argv, &io, out, err);
    });
}

class EvDumpFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/evdump_XXXXXX";
        const int fd = mkstemp(pattern);
        close(fd);
        path = pattern;
    }
    void TearDown() override { unlink(path.c_str()); }

    void write(const std::vector<input_event> &events, size_t cut = 0)
    {
        FILE *file = std::fopen(path.c_str(), "wb");
        std::fwrite(events.data(), sizeof(input_event), events.size(), file);
        if (cut != 0)
            std::fwrite(&events.back(), 1, cut, file); // a torn record at the end
        std::fclose(file);
    }

    std::string path;
};

TEST_F(EvDumpFile, PrintsTheFirstEventWithValueOneAndExitsWithItsCode)
{
    struct Case {
        const char *what;
        input_event event;
        const char *line;
        int status;
    } cases[] = {
        {"power key", makeEvent(12, 34, EV_KEY, KEY_POWER, 1),
         "Event: time 12.000034, type 1 (Key), code 116 (Power), value 1\n", 116},
        {"touch button", makeEvent(1, 0, EV_KEY, BTN_TOUCH, 1),
         "Event: time 1.000000, type 1 (Key), code 330 (Touch), value 1\n", 74},
        {"position of 1", makeEvent(2, 5, EV_ABS, ABS_Y, 1),
         "Event: time 2.000005, type 3 (Absolute), code 1 (Y), value 1\n", 1},
        {"multi-touch code", makeEvent(3, 0, EV_ABS, ABS_MT_POSITION_X, 1),
         "Event: time 3.000000, type 3 (Absolute), code 53 (?), value 1\n", 53},
        {"scan code in hex", makeEvent(4, 0, EV_MSC, MSC_SCAN, 1),
         "Event: time 4.000000, type 4 (Misc), code 4 (ScanCode), value 01\n", 4},
        {"report sync", makeEvent(5, 6, EV_SYN, SYN_REPORT, 1),
         "Event: time 5.000006, -------------- Report Sync ------------\n", 0},
        {"config sync", makeEvent(5, 6, EV_SYN, SYN_CONFIG, 1),
         "Event: time 5.000006, -------------- Config Sync ------------\n", 1},
        {"unnamed type", makeEvent(7, 0, 9, 2, 1), "Event: time 7.000000, type 9 (?), code 2 (?), value 1\n", 2},
        {"code past the table", makeEvent(7, 0, EV_REL, 40, 1),
         "Event: time 7.000000, type 2 (Relative), code 40 (?), value 1\n", 40},
    };
    const QvrDevIo io = evdevIo();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write({makeEvent(1, 0, EV_ABS, ABS_X, 500), makeEvent(1, 0, EV_KEY, KEY_POWER, 0),
               makeEvent(1, 0, EV_KEY, KEY_POWER, 2), c.event, makeEvent(9, 0, EV_KEY, KEY_A, 1)});
        const ToolRun result = runOn(path, io);
        EXPECT_EQ(result.out, c.line);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST_F(EvDumpFile, InputEndingBeforeAPressIsAReadError)
{
    const QvrDevIo io = evdevIo();
    for (size_t cut : {size_t(0), sizeof(input_event) / 2}) {
        SCOPED_TRACE(cut);
        write({makeEvent(1, 0, EV_KEY, KEY_A, 0)}, cut);
        const ToolRun result = runOn(path, io);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("\nget_input_event: error reading: ", 0), 0u) << result.err;
    }
}

TEST_F(EvDumpFile, PlainFileIsNoInputDevice)
{
    write({makeEvent(1, 0, EV_KEY, KEY_A, 1)});
    const ToolRun result = runOn(path, *QvrDevIo_System()); // the real version request
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("get_input_event: can't get version: ", 0), 0u) << result.err;
}

TEST(EvDump, MissingDeviceAndMissingArguments)
{
    const QvrDevIo io = evdevIo();
    const ToolRun result = runOn("/nonexistent/event7", io);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("get_input_event: ", 0), 0u);
    char program[] = "evdump";
    char *argv[] = {program, nullptr};
    EXPECT_EQ(EvDump_Run(1, argv, &io, stdout, stderr), 1);
}

TEST(EvDump, ReadsRecordsThatArriveInPiecesThroughAPipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([fd = fds[1]] {
        const input_event events[] = {makeEvent(1, 0, EV_KEY, KEY_ENTER, 0), makeEvent(8, 9, EV_KEY, KEY_ENTER, 1)};
        const auto *bytes = reinterpret_cast<const char *>(events);
        for (size_t done = 0; done < sizeof(events); done += 5)
            ASSERT_GT(::write(fd, bytes + done, std::min<size_t>(5, sizeof(events) - done)), 0);
        close(fd);
    });
    const ToolRun result = runOn("/dev/fd/" + std::to_string(fds[0]), evdevIo());
    writer.join();
    close(fds[0]);
    EXPECT_EQ(result.out, "Event: time 8.000009, type 1 (Key), code 28 (Enter), value 1\n");
    EXPECT_EQ(result.status, 28);
}

TEST(EvDumpNames, TablesHoldTheDocumentedNames)
{
    int keyNames = 0;
    for (const char *name : gEvDumpKeyNames)
        keyNames += name != nullptr;
    EXPECT_EQ(keyNames, 347);
    struct Case {
        unsigned type, code;
        const char *name;
    } cases[] = {
        {1, 0, "Reserved"}, {1, 85, "Zenkaku/Hankaku"}, {1, 208, "Fast Forward"}, {1, 451, "Delete line"},
        {1, 452, "?"}, {1, 767, "?"}, {1, 768, "?"}, {3, 23, "Hat 3Y"}, {3, 40, "Misc"}, {2, 8, "Wheel"},
        {17, 8, "Misc"}, {20, 1, "Period"}, {18, 2, "Tone"}, {4, 3, "RawData"}, {0, 3, "Absolute"},
        {21, 0, "?"}, {32, 0, "?"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(EvDump_CodeName(c.type, c.code), c.name) << c.type << "/" << c.code;
    EXPECT_STREQ(EvDump_TypeName(23), "ForceFeedbackStatus");
    EXPECT_STREQ(EvDump_TypeName(31), "?");
    EXPECT_STREQ(EvDump_TypeName(99), "?");
}

} // namespace

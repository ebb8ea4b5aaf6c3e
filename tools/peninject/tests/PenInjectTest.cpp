#include "PenInject.h"
#include "QvrDevIo.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/input.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

std::vector<unsigned> gPauses;

void recordPause(unsigned ms)
{
    gPauses.push_back(ms);
}

using Record = std::tuple<int, int, int, bool>; // type, code, value, time stamped

class PenInjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/peninject_XXXXXX";
        close(mkstemp(pattern));
        device = pattern;
        gPauses.clear();
    }
    void TearDown() override { unlink(device.c_str()); }

    int run(std::vector<std::string> arguments)
    {
        const ToolRun result = runTool("peninject", arguments, [this](int argc, char **argv, FILE *out, FILE *) {
            return PenInject_Run(argc, argv, PenInjectEnv{QvrDevIo_System(), device.c_str(), out, recordPause});
        });
        output = result.out;
        return result.status;
    }

    // The records written to the file standing for the device, read with this machine's layout.
    std::vector<Record> written() const
    {
        std::vector<Record> records;
        FILE *file = std::fopen(device.c_str(), "rb");
        input_event event;
        while (std::fread(&event, sizeof(event), 1, file) == 1)
            records.emplace_back(event.type, event.code, event.value,
                                 event.input_event_sec != 0 || event.input_event_usec != 0);
        std::fclose(file);
        return records;
    }

    std::string device;
    std::string output;
};

TEST_F(PenInjectTest, ReportsAsDocumented)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<Record> records;
    } cases[] = {
        {{"-x", "100", "-y", "200", "-p", "1"},
         {{EV_ABS, ABS_X, 100, true}, {EV_ABS, ABS_Y, 200, true}, {EV_ABS, ABS_PRESSURE, 1, false},
          {EV_KEY, BTN_TOUCH, 1, false}, {EV_SYN, SYN_REPORT, 0, false}}},
        {{"-p", "0"}, {{EV_ABS, ABS_PRESSURE, 0, false}, {EV_KEY, BTN_TOUCH, 0, false}, {EV_SYN, SYN_REPORT, 0, false}}},
        {{"-x", "0", "-Y", "7", "-P", "3"},
         {{EV_ABS, ABS_Y, 7, true}, {EV_ABS, ABS_PRESSURE, 3, false}, {EV_KEY, BTN_TOUCH, 3, false},
          {EV_SYN, SYN_REPORT, 0, false}}},
        {{"-x", "-5", "other", "-p"}, // negative positions are not sent; a value-less option is ignored
         {{EV_ABS, ABS_PRESSURE, 0, false}, {EV_KEY, BTN_TOUCH, 0, false}, {EV_SYN, SYN_REPORT, 0, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.front());
        ::truncate(device.c_str(), 0);
        EXPECT_EQ(run(c.arguments), 0);
        EXPECT_EQ(written(), c.records);
        EXPECT_EQ(output, "");
    }
    EXPECT_TRUE(gPauses.empty());
}

TEST_F(PenInjectTest, PressAndReleaseWithAPauseBetween)
{
    for (const char *option : {"-a", "-A"}) {
        SCOPED_TRACE(option);
        ::truncate(device.c_str(), 0);
        gPauses.clear();
        EXPECT_EQ(run({"-x", "10", "-y", "20", "-p", "9", option}), 0);
        const std::vector<Record> expected{
            {EV_ABS, ABS_X, 10, true},          {EV_ABS, ABS_Y, 20, true},       {EV_ABS, ABS_PRESSURE, 1, false},
            {EV_KEY, BTN_TOUCH, 1, false},      {EV_SYN, SYN_REPORT, 0, false},  {EV_ABS, ABS_PRESSURE, 0, false},
            {EV_KEY, BTN_TOUCH, 0, false},      {EV_SYN, SYN_REPORT, 0, false},
        };
        EXPECT_EQ(written(), expected);
        EXPECT_EQ(gPauses, std::vector<unsigned>{300});
    }
}

TEST_F(PenInjectTest, MissingDeviceFails)
{
    unlink(device.c_str());
    device += ".missing";
    EXPECT_EQ(run({"-p", "1"}), 1);
    EXPECT_EQ(output, "Open mouse device [" + device + "]  failed \n");
    EXPECT_NE(access(device.c_str(), F_OK), 0); // never created
}

TEST_F(PenInjectTest, ShortWriteIsReportedAndTheRunGoesOn)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]); // a write into a pipe without reader fails
    signal(SIGPIPE, SIG_IGN);
    unlink(device.c_str());
    device = "/dev/fd/" + std::to_string(fds[1]);
    EXPECT_EQ(run({"-a"}), 0);
    EXPECT_EQ(output, "pressure error~~~:Broken pipe\npressure error~~~:Broken pipe\n");
    close(fds[1]);
    device = "/tmp/peninject-unused";
}

} // namespace

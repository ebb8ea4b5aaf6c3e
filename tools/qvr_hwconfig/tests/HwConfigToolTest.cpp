#include "FieldTable.h"
#include "QvrHwCfg.h"
#include "RecordFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct ToolRun {
    int status = -1; // exit status, 0-255
    std::string out;
    std::string err;
};

// Runs qvr_hwconfig with the arguments, its output collected in files of the folder.
ToolRun runTool(const TempDir &dir, const std::vector<std::string> &arguments)
{
    const std::string outPath = dir.file("stdout");
    const std::string errPath = dir.file("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char *> argv{const_cast<char *>(QVR_HWCONFIG_PROGRAM)};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(QVR_HWCONFIG_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<unsigned char> out = readFile(outPath);
    const std::vector<unsigned char> err = readFile(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

class HwConfigTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        record = makeRecord("v3.8", 77, 1);
        path = dir.file("hwcfg.bin");
        writeRecordFile(path, record);
    }

    ToolRun run(std::vector<std::string> arguments) { return runTool(dir, arguments); }

    TempDir dir;
    QVR_HWCONFIG record;
    std::string path;
};

// The text the listing gives a field whose byte is 1.
std::string expectedLine(int index)
{
    const FieldRow &row = kFieldRows[index];
    std::string line = "[" + std::to_string(index) + "] " + row.name;
    if (row.type == 'N')
        return line + "=0x01";
    if (row.type == 'E')
        return line + "='" + (row.text1 ? row.text1 : QvrHwCfg_FldVal2StrVal(0, 1)) + "'";
    HwConfigField field;
    QvrHwCfg_GetFldVal(index, &field);
    line += "=";
    for (int flag = 0; flag < row.values; ++flag)
        line += std::string(flag ? "," : "") + field.szFieldValueA[flag] + (flag == 0 ? ":ON" : ":OFF");
    return line;
}

TEST_F(HwConfigTool, ListsEveryFieldWithItsValueText)
{
    const ToolRun result = run({path});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> listed = lines(result.out);
    ASSERT_EQ(listed.size(), 78u) << result.out;
    EXPECT_EQ(listed[0], "HW CONFIG v3.8 @0 secno, size=77 bytes : ");
    for (int i = 0; i < 77; ++i) {
        SCOPED_TRACE(kFieldRows[i].name);
        EXPECT_EQ(listed[size_t(i) + 1], expectedLine(i));
    }
}

TEST_F(HwConfigTool, SetByValueTextIsWrittenBackAndReadsTheSame)
{
    const ToolRun set = run({path, "Wifi", "RTL8723DS", "-f"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "Hw config field \"Wifi\" set as \"RTL8723DS\" success !! \n");
    QVR_HWCONFIG expected = record;
    expected.m_val.bWifi = 14;
    const QVR_HWCONFIG written = recordAt(path);
    EXPECT_EQ(std::memcmp(&written, &expected, sizeof(expected)), 0);
    EXPECT_EQ(readFile(path).size(), 110u);

    const ToolRun shown = run({path, "Wifi"});
    EXPECT_EQ(shown.out, "[4] Wifi='RTL8723DS'\n");
    const ToolRun pure = run({"-p", path, "Wifi"});
    EXPECT_EQ(pure.out, "RTL8723DS\n");
}

TEST_F(HwConfigTool, UnknownNameOrValueIsRefusedAndNothingWritten)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char *message;
    } cases[] = {
        {{"NoSuchField", "1"}, 256 - 7, "FieldIndex error (-8) !"},
        {{"Wifi", "NoSuchChip", "-f"}, 256 - 20, "\"NoSuchChip\" is no value of field \"Wifi\""},
        {{"PCB_REV", "abc"}, 256 - 21, "command hwcfg fail !!"},
        {{"EPD_Flags", "ACEP", "MAYBE"}, 256 - 23, "Only accept [ON|OFF|1|0] in flag type field"},
        {{"EPD_Flags", "NoFlag", "ON", "-f"}, 256 - 23, "command hwcfg fail !!"},
    };
    const std::vector<unsigned char> original = readFile(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        std::vector<std::string> arguments{path};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(readFile(path), original);
    }
}

TEST_F(HwConfigTool, HardwareFieldsNeedForce)
{
    const ToolRun refused = run({path, "PCB", "E606B0"});
    EXPECT_EQ(refused.status, 256 - 20);
    EXPECT_NE(refused.err.find("[WARNING] field \"PCB\" is read only !!"), std::string::npos);
    EXPECT_EQ(refused.out, "Hw config field \"PCB\" set as \"E606B0\" fail !! \n");
    EXPECT_EQ(recordAt(path).m_val.bPCB, 1);

    EXPECT_EQ(run({"-f", path, "PCB", "E606B0"}).status, 0);
    EXPECT_EQ(recordAt(path).m_val.bPCB, 2);

    EXPECT_EQ(run({path, "UIConfig", "Normal"}).status, 0); // software-class
    EXPECT_EQ(recordAt(path).m_val.bUIConfig, 0);
}

TEST_F(HwConfigTool, FlagsShowAndSetByName)
{
    const ToolRun shown = run({path, "EPD_Flags", "ACEP"});
    EXPECT_EQ(shown.out, "[64] EPD_Flags.ACEP=OFF\n");
    EXPECT_EQ(run({path, "EPD_Flags", "ACEP", "ON"}).status, 256 - 23);
    const ToolRun set = run({"-f", path, "EPD_Flags", "ACEP", "ON"});
    EXPECT_EQ(set.status, 0);
    EXPECT_EQ(set.out, "Hw config field \"EPD_Flags.ACEP\" set ON success !! \n");
    EXPECT_EQ(recordAt(path).m_val.bEPD_Flags, 0x05);
    EXPECT_EQ(run({path, "EPD_Flags", "ACEP"}).out, "[64] EPD_Flags.ACEP=ON\n");
    EXPECT_EQ(run({path, "EPD_Flags", "NoFlag"}).status, 256 - 4);
}

TEST_F(HwConfigTool, NumbersAndDisplayStyles)
{
    struct Case {
        std::vector<std::string> arguments;
        const char *out;
    } cases[] = {
        {{"-p", "-t", "showint", path, "VCOM_10mV_HiByte"}, "1\n"},
        {{path, "VCOM_10mV_HiByte"}, "[39] VCOM_10mV_HiByte=0x01\n"},
        {{"-t", "noidx", path, "Led"}, "Led='RGB'\n"},
        {{"-d", "-t", "showint", path, "Led"}, "[15] Led=1\n"},
        {{"-l", path, "AudioAmp"}, "[3] AudioAmp='TPA2016' [ No|TPA2016|NC|LM48511 ]\n"},
        {{"-l", "-d", "-t", "showhex", path, "AudioAmp"},
         "[3] AudioAmp=0x01 [ No(0x00)|TPA2016(0x01)|NC(0x02)|LM48511(0x03) ]\n"},
        {{"-t", "nohw", path, "Led"}, "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out == std::string("\n") ? "" : c.out);
    }
}

TEST_F(HwConfigTool, DigitalSetReadsHexOnlyWithPrefix)
{
    EXPECT_EQ(run({"-d", path, "BootPartNo", "0x1F"}).status, 0);
    EXPECT_EQ(recordAt(path).m_val.bBootPartNo, 31);
    EXPECT_EQ(run({"-d", path, "BootPartNo", "1F"}).status, 0);
    EXPECT_EQ(recordAt(path).m_val.bBootPartNo, 1);
    EXPECT_EQ(run({"-d", path, "PCB", "7"}).status, 256 - 22); // still write protected
}

TEST_F(HwConfigTool, SectorOptionsFindTheBlock)
{
    const std::string image = dir.file("mmcblk");
    QVR_HWCONFIG atSystem = makeRecord("v3.8", 77, 2);
    writeRecordFile(image, atSystem, 524288, 800000);

    const ToolRun one = run({"-S", "1024", image, "PCB"});
    EXPECT_EQ(one.out, std::string("[0] PCB='") + QvrHwCfg_FldVal2StrVal(0, 2) + "'\n");
    const ToolRun probed = run({"-s", image});
    ASSERT_EQ(probed.status, 0);
    EXPECT_EQ(lines(probed.out)[0], "HW CONFIG v3.8 @1024 secno, size=77 bytes : ");

    // Only the second location holds a block.
    writeRecordFile(image, atSystem, 780288, 800000);
    EXPECT_EQ(lines(run({"-s", image}).out)[0], "HW CONFIG v3.8 @1524 secno, size=77 bytes : ");

    // Set at the probed location changes only those 110 bytes.
    const std::vector<unsigned char> before = readFile(image);
    EXPECT_EQ(run({"-s", image, "UIConfig", "AD"}).status, 0);
    std::vector<unsigned char> after = readFile(image);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[780288 + 16 + 30], 2);
    after[780288 + 16 + 30] = before[780288 + 16 + 30];
    EXPECT_EQ(after, before);

    // Joined option and value are read the same as separate words.
    EXPECT_EQ(run({"-S1024", dir.file("missing")}).status, 256 - 3);
    EXPECT_EQ(run({"-S", "x12", image}).status, 255);
}

TEST_F(HwConfigTool, OlderRecordIsMarkedAndUpgradedOnRequest)
{
    writeRecordFile(path, makeRecord("v1.8", 41, 1));
    const std::vector<std::string> listed = lines(run({path}).out);
    ASSERT_EQ(listed.size(), 78u);
    EXPECT_EQ(listed[0], "HW CONFIG v1.8 @0 secno, size=41 bytes : ");
    EXPECT_EQ(listed[41], "[40] VCOM_10mV_LoByte=0x01");
    EXPECT_EQ(listed[42], "[41] PCB_REV='[+] 0x01'");
    EXPECT_EQ(listed[77], "[76] EPD_CFA_Rotate='[+] 0x01'");
    EXPECT_EQ(lines(run({"-t", "nonew", path}).out).size(), 42u);
    EXPECT_STREQ(recordAt(path).m_hdr.cVersionNameA, "v1.8");

    const ToolRun upgraded = run({"-u", path});
    EXPECT_EQ(lines(upgraded.out)[0], "HW CONFIG v3.8 @0 secno, size=77 bytes : ");
    const QVR_HWCONFIG stored = recordAt(path);
    EXPECT_STREQ(stored.m_hdr.cVersionNameA, "v3.8");
    EXPECT_EQ(stored.m_hdr.bHWConfigSize, 77);
}

TEST_F(HwConfigTool, SaveCopyAndBadRecords)
{
    const std::string copy = dir.file("copy.bin");
    EXPECT_EQ(run({"-o", copy, path}).status, 0);
    EXPECT_EQ(readFile(copy), readFile(path));

    QVR_HWCONFIG bad = record;
    bad.m_hdr.cMagicNameA[0] = 'X';
    writeRecordFile(path, bad);
    const ToolRun listed = run({path});
    EXPECT_EQ(listed.status, 256 - 5);
    EXPECT_NE(listed.err.find("Hw config header check error (-2)!"), std::string::npos);
    EXPECT_EQ(lines(listed.out).size(), 1u);

    ::truncate(path.c_str(), 50);
    const ToolRun shortRead = run({path});
    EXPECT_EQ(shortRead.status, 256 - 4);
    EXPECT_NE(shortRead.err.find("read size not match"), std::string::npos);

    const ToolRun missing = run({dir.file("none")});
    EXPECT_EQ(missing.status, 256 - 3);
    EXPECT_NE(missing.err.find("open fail !!"), std::string::npos);
    struct stat info;
    EXPECT_NE(stat(dir.file("none").c_str(), &info), 0);
}

TEST_F(HwConfigTool, FieldListUsageAndOtherActions)
{
    const ToolRun listed = run({"-L", "-l", "-t", "showint"});
    const std::vector<std::string> all = lines(listed.out);
    ASSERT_EQ(all.size(), 77u);
    std::string customer = "[13] Customer [ ";
    for (int i = 0; i <= 34; ++i)
        customer += (i ? "|" : "") + std::to_string(i) + "(" + std::to_string(i) + ")";
    EXPECT_EQ(all[13], customer + " ]");
    EXPECT_EQ(all[47], "[47] BootOpt { ESD } ");
    EXPECT_EQ(all[21], "[21] ProgressXHiByte");
    EXPECT_EQ(lines(run({"-L", "-t", "nosw", "-t", "noidx"}).out)[13], "Battery");

    const ToolRun usage = run({"-h"});
    EXPECT_EQ(usage.status, 255);
    EXPECT_NE(usage.out.find("\t-a [Action type] : [hwcfg(default)|cmd2|cmd_test]\n"), std::string::npos);
    EXPECT_EQ(run({"-x"}).status, 255);
    const ToolRun other = run({"-a", "CMD_TEST"});
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.err, "ActionCmdTest\n");
    EXPECT_EQ(run({}).status, 0);
}

} // namespace

#include "FieldTable.h"
#include "QvrHwCfg.h"
#include "RecordFile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint8_t rawByte(const QVR_HWCONFIG &record, int index)
{
    return reinterpret_cast<const uint8_t *>(&record)[16 + index];
}

TEST(HwCfgFields, EveryFieldMatchesTheFormat)
{
    ASSERT_EQ(QvrHwCfg_GetTotalFlds(), 77);
    for (int i = 0; i < 77; ++i) {
        const FieldRow &row = kFieldRows[i];
        SCOPED_TRACE(row.name);
        HwConfigField field;
        ASSERT_EQ(QvrHwCfg_GetFldVal(i, &field), 0);
        EXPECT_STREQ(field.szFieldName, row.name);
        EXPECT_EQ(QvrHwCfg_FldName2Idx(row.name), i);
        EXPECT_STREQ(field.szVersion, row.since);
        EXPECT_EQ(field.wFieldType, row.type == 'E' ? 0 : row.type == 'N' ? 1 : 2);
        EXPECT_EQ(QvrHwCfg_is_SW_Fld(i), row.software ? 1 : 0);
        EXPECT_EQ(QvrHwCfg_is_HW_Fld(i), row.software ? 0 : 1);
        EXPECT_EQ(field.iFieldValueCnt, row.values);
        if (row.type == 'F') {
            EXPECT_STREQ(field.szFieldValueA[0], row.text1);
        } else if (row.type == 'E' && row.text1 != nullptr) {
            EXPECT_STREQ(QvrHwCfg_FldVal2StrVal(i, 1), row.text1);
        }

        // The field's byte sits at offset 16 + index.
        QVR_HWCONFIG record = makeRecord("v3.8", 77, 0);
        ASSERT_EQ(QvrHwCfg_SetCfgFldValEx(&record, i, 0x5A, 0), 0);
        EXPECT_EQ(rawByte(record, i), 0x5A);
        EXPECT_EQ(QvrHwCfg_GetCfgFldVal(&record, i), 0x5A);
    }
}

TEST(HwCfgFields, BoardCodesAreCapitalLettersAndDigits)
{
    for (int value = 0; value < 115; ++value) {
        const std::string code = QvrHwCfg_FldVal2StrVal(0, value);
        EXPECT_TRUE(code.size() == 6 || code.size() == 7) << code;
        for (char c : code)
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)))
                << code;
    }
}

TEST(HwCfgFields, LookUpsByNameAndText)
{
    EXPECT_EQ(QvrHwCfg_FldName2Idx("pcb"), -8);
    EXPECT_EQ(QvrHwCfg_FldName2Idx("NoSuchField"), -8);
    const int resolution = QvrHwCfg_FldName2Idx("DisplayResolution");
    EXPECT_EQ(QvrHwCfg_FldStrVal2Val(resolution, "1920x1440"), 14);
    EXPECT_STREQ(QvrHwCfg_FldVal2StrVal(resolution, 17), "1920x1440");
    EXPECT_EQ(QvrHwCfg_FldStrVal2Val(resolution, "nope"), 255);
    EXPECT_EQ(QvrHwCfg_FldStrVal2Val(QvrHwCfg_FldName2Idx("PCB_REV"), "1"), 255); // not enumerated
    EXPECT_EQ(QvrHwCfg_FldStrVal2Val(77, "1"), 255);
    EXPECT_EQ(QvrHwCfg_FldVal2StrVal(resolution, 18), nullptr);
    EXPECT_EQ(QvrHwCfg_FldVal2StrVal(-1, 0), nullptr);
    HwConfigField field;
    EXPECT_EQ(QvrHwCfg_GetFldVal(77, &field), -7);
    EXPECT_EQ(QvrHwCfg_GetFldVal(-1, &field), -7);
}

TEST(HwCfgHeader, ChecksInOrder)
{
    QVR_HWCONFIG current = makeRecord();
    EXPECT_EQ(QvrHwCfg_ChkCfgHeader(&current), 0);
    EXPECT_EQ(QvrHwCfg_ChkCfgHeader(nullptr), -1);
    EXPECT_EQ(QvrHwCfg_ChkCfgHeaderEx2(&current, 0, nullptr), -1);

    struct Case {
        const char *version;
        int expected;
        int ignoringVersion;
    } cases[] = {
        {"v3.8", 0, 0}, {"v1.8", -3, 0}, {"v3.7", -3, 0}, {"v3.9", -4, 0},
        {"v4.0", -4, 0}, {"V3.8", -6, 0}, {"v3,8", -6, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        QVR_HWCONFIG record = makeRecord(c.version);
        EXPECT_EQ(QvrHwCfg_ChkCfgHeader(&record), c.expected);
        EXPECT_EQ(QvrHwCfg_ChkCfgHeaderEx(&record, 1), c.ignoringVersion);
    }

    QVR_HWCONFIG badMagic = makeRecord();
    badMagic.m_hdr.cMagicNameA[9] = '_';
    EXPECT_EQ(QvrHwCfg_ChkCfgHeaderEx(&badMagic, 1), -2);
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvrHwCfg_GetCfgFldVal(&badMagic, 0), -2);
    EXPECT_EQ(QvrHwCfg_SetCfgFldValEx(&badMagic, 0, 3, 0), -2);
    EXPECT_EQ(QvrHwCfg_GetCfgFldStrVal(&badMagic, 0), nullptr);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("QvrHwCfg_GetCfgFldVal:[WARNING]Config header error !! \n"), std::string::npos);
    EXPECT_NE(warnings.find("QvrHwCfg_GetCfgFldStrVal : error (-2)\n"), std::string::npos);
    EXPECT_EQ(rawByte(badMagic, 0), 1);
}

TEST(HwCfgHeader, OlderRecordIsReadWithWarningsAndUpgraded)
{
    QVR_HWCONFIG old = makeRecord("v1.8", 41, 7);
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvrHwCfg_GetCfgFldVal(&old, 60), 7); // newer field: the byte at its offset
    EXPECT_EQ(QvrHwCfg_GetCfgTotalFlds(&old), 41);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "QvrHwCfg_GetCfgFldVal:[WARNING]Config version too old !! Please update config file !!\n"),
              std::string::npos);

    EXPECT_EQ(QvrHwCfg_CompareHdrFldVersion(&old, QvrHwCfg_FldName2Idx("PCB_LVL")), -2);  // v2.0
    EXPECT_EQ(QvrHwCfg_CompareHdrFldVersion(&old, QvrHwCfg_FldName2Idx("PCB_REV")), -1);  // v1.9
    EXPECT_EQ(QvrHwCfg_CompareHdrFldVersion(&old, QvrHwCfg_FldName2Idx("VCOM_10mV_HiByte")), 0);
    EXPECT_EQ(QvrHwCfg_CompareHdrFldVersion(&old, QvrHwCfg_FldName2Idx("FrontLight_LEDrv")), 1); // v1.7
    EXPECT_EQ(QvrHwCfg_CompareHdrFldVersion(&old, 0), 2);

    const QVR_HWCONFIG before = old;
    EXPECT_EQ(QvrHwCfg_CfgUpgrade(&old), 0);
    EXPECT_STREQ(old.m_hdr.cVersionNameA, "v3.8");
    EXPECT_EQ(old.m_hdr.bHWConfigSize, 77);
    EXPECT_EQ(std::memcmp(&old.m_val, &before.m_val, sizeof(old.m_val)), 0);
    EXPECT_EQ(std::memcmp(old.m_bReserveA, before.m_bReserveA, 17), 0);
    EXPECT_EQ(QvrHwCfg_ChkCfgHeader(&old), 0);
    EXPECT_EQ(QvrHwCfg_CfgUpgrade(&old), 0); // current: nothing to do
}

TEST(HwCfgHeader, NewerRecordIsNotUpgraded)
{
    QVR_HWCONFIG newer = makeRecord("v4.0");
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvrHwCfg_CfgUpgrade(&newer), -4);
    EXPECT_EQ(QvrHwCfg_GetCfgFldVal(&newer, 3), 1);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("config file version newer than this tool"), std::string::npos);
    EXPECT_NE(warnings.find("Config version too new !! Please update hardware config tool !!"), std::string::npos);
    EXPECT_STREQ(newer.m_hdr.cVersionNameA, "v4.0");
}

TEST(HwCfgValues, WriteProtectionAndTypes)
{
    QVR_HWCONFIG record = makeRecord("v3.8", 77, 0);
    const int vcom = QvrHwCfg_FldName2Idx("VCOM_10mV_HiByte");
    const int pcbRev = QvrHwCfg_FldName2Idx("PCB_REV");
    EXPECT_EQ(QvrHwCfg_SetCfgFldVal(&record, vcom, 0x123), 0);
    EXPECT_EQ(rawByte(record, vcom), 0x23); // low 8 bits

    testing::internal::CaptureStderr();
    EXPECT_EQ(QvrHwCfg_SetCfgFldValEx(&record, 0, 4, 1), -12);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "QvrHwCfg_SetCfgFldValEx:[WARNING] field \"PCB\" is read only !! \n"),
              std::string::npos);
    EXPECT_EQ(rawByte(record, 0), 0);
    EXPECT_EQ(QvrHwCfg_SetCfgFldValEx(&record, 0, 4, 0), 0);
    EXPECT_EQ(QvrHwCfg_SetCfgFldValEx(&record, 77, 4, 0), -7);

    EXPECT_EQ(QvrHwCfg_SetCfgFldStrValEx(&record, pcbRev, "A", 1), -11); // type before protection
    EXPECT_EQ(QvrHwCfg_SetCfgFldStrVal(&record, QvrHwCfg_FldName2Idx("UIConfig"), "Normal2"), 0);
    EXPECT_STREQ(QvrHwCfg_GetCfgFldStrVal(&record, QvrHwCfg_FldName2Idx("UIConfig")), "Normal2");
    EXPECT_EQ(QvrHwCfg_SetCfgFldStrValEx(&record, QvrHwCfg_FldName2Idx("UIConfig"), "Abnormal", 1), -8);
    EXPECT_EQ(QvrHwCfg_SetCfgFldStrValEx(&record, QvrHwCfg_FldName2Idx("Wifi"), "RTL8189", 0), 0);
    EXPECT_EQ(rawByte(record, QvrHwCfg_FldName2Idx("Wifi")), 8);
}

TEST(HwCfgValues, Flags)
{
    QVR_HWCONFIG record = makeRecord("v3.8", 77, 0);
    const int frontLight = QvrHwCfg_FldName2Idx("FrontLight_Flags");
    const int bootOpt = QvrHwCfg_FldName2Idx("BootOpt");
    const int epd = QvrHwCfg_FldName2Idx("EPD_Flags");
    const int test = QvrHwCfg_FldName2Idx("Test_Flags");

    QvrHwCfg_SetCfgFldValEx(&record, frontLight, 0x08, 0);
    EXPECT_EQ(QvrHwCfg_GetCfgFldFlagValByName(&record, frontLight, "None"), 1); // first "None" is bit 3
    EXPECT_EQ(QvrHwCfg_GetCfgFldFlagValByName(&record, frontLight, "BootON"), 0);
    EXPECT_EQ(QvrHwCfg_GetCfgFldFlagValByName(&record, frontLight, "bootOn"), -14);
    EXPECT_EQ(QvrHwCfg_GetCfgFldFlagVal(&record, bootOpt, 0), 0);
    EXPECT_EQ(QvrHwCfg_GetCfgFldFlagVal(&record, bootOpt, 1), -13);
    QvrHwCfg_SetCfgFldValEx(&record, epd, 0x80, 0);
    EXPECT_EQ(QvrHwCfg_GetCfgFldFlagVal(&record, epd, 7), 1);
    EXPECT_EQ(QvrHwCfg_GetCfgFldFlagVal(&record, epd, 8), -13);
    EXPECT_EQ(QvrHwCfg_GetCfgFldFlagVal(&record, epd, -1), -13);
    EXPECT_EQ(QvrHwCfg_GetCfgFldFlagVal(&record, 0, 0), -11);

    EXPECT_EQ(QvrHwCfg_SetCfgFldFlagValByName(&record, test, "5", 1, 1), 0);
    EXPECT_EQ(rawByte(record, test), 0x20);
    EXPECT_EQ(QvrHwCfg_SetCfgFldFlagValByName(&record, test, "5", 0, 1), 0);
    EXPECT_EQ(rawByte(record, test), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvrHwCfg_SetCfgFldFlagValByName(&record, epd, "ACEP", 1, 1), -12);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(QvrHwCfg_SetCfgFldFlagValByName(&record, epd, "ACEP", 1, 0), 0);
    EXPECT_EQ(rawByte(record, epd), 0x84);
    EXPECT_EQ(QvrHwCfg_SetCfgFldFlagValByName(&record, epd, "NoFlag", 1, 0), -14);
    // A flag name on an enumerated field would garble its value.
    EXPECT_EQ(QvrHwCfg_SetCfgFldFlagValByName(&record, 0, "E606A0", 1, 0), -11);
}

TEST(HwCfgValues, ValueStringTablesCanBeReplaced)
{
    static const char *const names[] = {"zero", "one"};
    QVR_HWCONFIG record = makeRecord("v3.8", 77, 1);
    const int led = QvrHwCfg_FldName2Idx("Led");
    HwConfigField saved;
    QvrHwCfg_GetFldVal(led, &saved);
    QVR_HWCONFIG bad = makeRecord();
    bad.m_hdr.cMagicNameA[0] = 'X';
    EXPECT_EQ(QvrHwCfg_SetCfgFldValDefs(&bad, led, names, 2), -2);
    EXPECT_EQ(QvrHwCfg_SetCfgFldValDefs(&record, QvrHwCfg_FldName2Idx("PCB_REV"), names, 2), -11);
    EXPECT_EQ(QvrHwCfg_SetCfgFldValDefs(&record, 77, names, 2), -7);
    ASSERT_EQ(QvrHwCfg_SetCfgFldValDefs(&record, led, names, 2), 0);
    EXPECT_STREQ(QvrHwCfg_GetCfgFldStrVal(&record, led), "one");
    QvrHwCfg_SetCfgFldValDefs(&record, led, saved.szFieldValueA, saved.iFieldValueCnt);
    EXPECT_STREQ(QvrHwCfg_GetCfgFldStrVal(&record, led), "RGB");
}

TEST(HwCfgFiles, LoadAndSaveAtAnOffset)
{
    TempDir dir;
    const std::string path = dir.file("image");
    QVR_HWCONFIG record = makeRecord("v3.8", 77, 3);
    writeRecordFile(path, record, 524288, 524288 + 4096);

    EXPECT_EQ(QvrHwCfg_Load(path.c_str(), 0), nullptr); // zeros at offset 0
    QVR_HWCONFIG *loaded = QvrHwCfg_Load(path.c_str(), 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded, QvrHwCfg_Get());
    EXPECT_EQ(std::memcmp(loaded, &record, sizeof(record)), 0);

    ASSERT_EQ(QvrHwCfg_SetCfgFldVal(loaded, QvrHwCfg_FldName2Idx("BootPartNo"), 2), 0);
    ASSERT_EQ(QvrHwCfg_Save(path.c_str(), 1), 0);
    const std::vector<unsigned char> bytes = readFile(path);
    ASSERT_EQ(bytes.size(), size_t(524288 + 4096)); // the bytes around the record are kept
    EXPECT_EQ(bytes[524288 + 16 + 75], 2);
    EXPECT_EQ(bytes[524288 + 16 + 74], 3);

    EXPECT_EQ(QvrHwCfg_LoadEx(dir.file("short").c_str(), 0), nullptr);
    writeRecordFile(dir.file("short"), record);
    ::truncate(dir.file("short").c_str(), 100);
    EXPECT_EQ(QvrHwCfg_LoadEx(dir.file("short").c_str(), 0), nullptr);
}

TEST(HwCfgFiles, SavingCreatesOnlyRecordFiles)
{
    TempDir dir;
    QVR_HWCONFIG record = makeRecord();
    writeRecordFile(dir.file("source"), record);
    ASSERT_NE(QvrHwCfg_LoadEx(dir.file("source").c_str(), 0), nullptr);

    EXPECT_EQ(QvrHwCfg_SaveEx(dir.file("copy").c_str(), 0), 0);
    EXPECT_EQ(readFile(dir.file("copy")), readFile(dir.file("source")));

    testing::internal::CaptureStderr();
    EXPECT_EQ(QvrHwCfg_SaveEx(dir.file("mmcblk9").c_str(), 524288), -9);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("QvrHwCfg_SaveEx : File \""), std::string::npos);
    struct stat info;
    EXPECT_NE(stat(dir.file("mmcblk9").c_str(), &info), 0);
}

} // namespace

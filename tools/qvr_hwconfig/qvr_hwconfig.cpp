// qvr_hwconfig: shows, lists and sets the fields of the hardware-configuration
// block on a device node or in a record file.
#include "QvrDevIo.h"
#include "QvrHwCfg.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <strings.h>
#include <string>
#include <unistd.h>

#define QVR_HWCONFIG_TOOL_VERSION "qvr_hwconfig 3.8"
#define SAVE_NAME_MAX 512

struct tagAP_VARS {
    int iActionType;
    volatile sig_atomic_t iIsSigInt;
    long iHwConfigStructOffset; // -1: probe the two system locations
    int iUpgradeHwCfgFmt;
    int iIsListValues;
    int iIsListFields;
    int iIsForceDigitalValue;
    int iIsGetPureValue;
    int iIsDenySW;
    int iIsDenyHW;
    int iIsDenyNewfld;
    int iIsDenyIdx;
    int iIsShowHEX; // -1 and 1: hexadecimal; 0: decimal
    int iIsHWWriteProtect;
    char cHwCfgSaveFNameA[SAVE_NAME_MAX + 1];
};

typedef int (*ActionFunc)(int argc, char **argv);

struct tagACTION {
    const char *pszActName;
    int iActID;
    ActionFunc fnActFunc;
    void *pvFuncData;
    const char *szHelpMsg;
};

static tagAP_VARS gApVars;
static QVR_HWCONFIG gHwCfg;
static QVR_HWCONFIG *gpHwCfg = &gHwCfg;
static long gRecordOffset = -1; // where the record was read, -1 when unknown
static const QvrDevIo *gIo = QvrDevIo_System();

// Customer names of the tool; there is no "26".
static const char *const gszCustomerNameA[] = {
    "No Brand", "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
    "12",       "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23",
    "24",       "25", "27", "28", "29", "30", "31", "32", "33", "34",
};

static int ActionHwConfig(int argc, char **argv);
static int ActionCmd2(int argc, char **argv);
static int ActionCmdTest(int argc, char **argv);

static const tagACTION gActionsA[] = {
    {"hwcfg", 0, ActionHwConfig, nullptr, "<config file name> [field name] [field string val] "},
    {"cmd2", 2, ActionCmd2, nullptr, ""},
    {"cmd_test", 3, ActionCmdTest, nullptr, ""},
};

static void _init_ApVars(tagAP_VARS *vars)
{
    std::memset(vars, 0, sizeof(*vars));
    vars->iIsShowHEX = -1;
    vars->iIsHWWriteProtect = 1;
}

static void show_usage(const char *program)
{
    static const char stars[] = "***********************************************";
    std::printf("%s\n", stars);
    std::printf("%s\n", QVR_HWCONFIG_TOOL_VERSION);
    std::printf("USAGE : \n\t%s [OPTIONS]\n", program);
    std::printf("\n\tOPTIONS :\n");
    std::printf("\t-a [Action type] : [");
    for (size_t i = 0; i < sizeof(gActionsA) / sizeof(gActionsA[0]); ++i)
        std::printf("%s%s%s", i ? "|" : "", gActionsA[i].pszActName, gActionsA[i].iActID == 0 ? "(default)" : "");
    std::printf("]\n");
    for (const tagACTION &action : gActionsA) {
        std::printf("\t %s : \n", action.pszActName);
        std::printf("\t  %s\n", action.szHelpMsg);
    }
    std::printf("\t-o <file>: save config to file .\n");
    std::printf("\t-d : force set/get field value as digital .\n");
    std::printf("\t-s : file name is system device node (seeksize=%u) .\n", unsigned(QVR_HWCONFIG_SYSTEM_OFFSET));
    std::printf("\t-S <sector no.> : file name is system device node (seeksize=%u) .\n",
                unsigned(gApVars.iHwConfigStructOffset));
    std::printf("\t-t <nosw|nohw|nonew|noidx|showint|showhex>: show type .\n");
    std::printf("\t   nosw : do not show fields with software type .\n");
    std::printf("\t   nohw : do not show fields with hardware type .\n");
    std::printf("\t   nonew : do not show new fields that tool can recognize .\n");
    std::printf("\t   noidx : show fields without index number .\n");
    std::printf("\t   showhex : show fields with hex code .\n");
    std::printf("\t   showint : show fields with integer .\n");
    std::printf("\t-p : get pure value when get field value .\n");
    std::printf("\t-f : force write hardware setting without protection .\n");
    std::printf("\t-u : upgrade config format .\n");
    std::printf("\t-l : list all hwconfig value strings .\n");
    std::printf("\t-L : list all hwconfig all fields can recognized of this tool .\n");
    std::printf("\t-h : show this help message \n");
    std::printf("\t-v : show verbose message \n");
    std::printf("%s\n", stars);
}

static bool hidden(int index)
{
    return (gApVars.iIsDenySW && QvrHwCfg_is_SW_Fld(index)) || (gApVars.iIsDenyHW && QvrHwCfg_is_HW_Fld(index));
}

// One entry of a value list: "%s", "%s(%d)" or "%s(0x%02X)" by the number style.
static void print_value_entry(const char *text, int value, bool styled)
{
    if (!styled || gApVars.iIsShowHEX < 0)
        std::printf("%s", text ? text : "");
    else if (gApVars.iIsShowHEX)
        std::printf("%s(0x%02X)", text ? text : "", value);
    else
        std::printf("%s(%d)", text ? text : "", value);
}

static void print_value_list(const HwConfigField &field, bool styled)
{
    std::printf(" [ ");
    for (int value = 0; value < field.iFieldValueCnt; ++value) {
        if (value)
            std::printf("|");
        print_value_entry(field.szFieldValueA[value], value, styled);
    }
    std::printf(" ]");
}

// "[%d] %s" prefix of a shown field, or "%s" under noidx.
static void print_name(int index, const char *name)
{
    if (gApVars.iIsDenyIdx)
        std::printf("%s", name);
    else
        std::printf("[%d] %s", index, name);
}

static void print_number(int index, const char *name, int value, bool newer)
{
    const bool hex = gApVars.iIsShowHEX != 0;
    const char *mark = newer ? "[+] " : "";
    if (gApVars.iIsGetPureValue) {
        std::printf(hex ? "%s0x%02X" : "%s%d", mark, value);
        return;
    }
    print_name(index, name);
    if (newer)
        std::printf(hex ? "='%s0x%02X'" : "='%s%d'", mark, value);
    else
        std::printf(hex ? "=%s0x%02X" : "=%s%d", mark, value);
}

static int Show_QvrHwCfg_Field(int index, const char *flagName)
{
    const bool newer = QvrHwCfg_CompareHdrFldVersion(gpHwCfg, index) < 0;
    HwConfigField field;
    const int code = QvrHwCfg_GetFldVal(index, &field);
    if (code < 0) {
        std::fprintf(stderr, "%s(%d):%d =QvrHwCfg_GetFldVal(%d) fail !\n", __FILE__, __LINE__, code, index);
        return -1;
    }
    if (hidden(index) || (gApVars.iIsDenyNewfld && newer))
        return 0;

    if (newer) {
        print_number(index, field.szFieldName, reinterpret_cast<unsigned char *>(gpHwCfg)[16 + index], true);
        std::printf("\n");
        return 0;
    }
    const int value = QvrHwCfg_GetCfgFldVal(gpHwCfg, index);
    if (value < 0)
        return -1;
    const char *text = field.wFieldType == QVR_HWCFG_FIELD_ENUM ? QvrHwCfg_FldVal2StrVal(index, value) : nullptr;

    if (gApVars.iIsForceDigitalValue || field.wFieldType == QVR_HWCFG_FIELD_NUMBER ||
        (field.wFieldType == QVR_HWCFG_FIELD_ENUM && text == nullptr)) {
        print_number(index, field.szFieldName, value, false);
        if (gApVars.iIsListValues && field.wFieldType == QVR_HWCFG_FIELD_ENUM)
            print_value_list(field, gApVars.iIsForceDigitalValue != 0);
    } else if (field.wFieldType == QVR_HWCFG_FIELD_FLAGS && flagName != nullptr) {
        const int on = QvrHwCfg_GetCfgFldFlagValByName(gpHwCfg, index, flagName);
        if (on < 0) {
            std::fprintf(stderr, "%s(%d):%d =QvrHwCfg_GetFldFlagValByName(%d,%s) fail !\n", __FILE__, __LINE__, on,
                         index, flagName);
            return -4;
        }
        const char *state = on == 1 ? "ON" : "OFF";
        if (gApVars.iIsGetPureValue)
            std::printf("%s", state);
        else {
            print_name(index, field.szFieldName);
            std::printf(".%s=%s", flagName, state);
        }
    } else if (field.wFieldType == QVR_HWCFG_FIELD_FLAGS) {
        if (!gApVars.iIsGetPureValue) {
            print_name(index, field.szFieldName);
            std::printf("=");
            for (int flag = 0; flag < field.iFieldValueCnt; ++flag) {
                const int on = QvrHwCfg_GetCfgFldFlagVal(gpHwCfg, index, flag);
                std::printf("%s%s:%s", flag ? "," : "", field.szFieldValueA[flag] ? field.szFieldValueA[flag] : "",
                            on < 0 ? "?" : on ? "ON" : "OFF");
            }
        }
    } else {
        if (gApVars.iIsGetPureValue)
            std::printf("%s", text);
        else {
            print_name(index, field.szFieldName);
            std::printf("='%s'", text);
        }
        if (gApVars.iIsListValues)
            print_value_list(field, false);
    }
    std::printf("\n");
    return 0;
}

static void list_fields()
{
    for (int index = 0; index < QvrHwCfg_GetTotalFlds(); ++index) {
        if (hidden(index))
            continue;
        HwConfigField field;
        QvrHwCfg_GetFldVal(index, &field);
        if (!gApVars.iIsDenyIdx)
            std::printf("[%d] ", index);
        std::printf("%s", field.szFieldName);
        if (gApVars.iIsListValues && field.wFieldType == QVR_HWCFG_FIELD_ENUM) {
            print_value_list(field, true);
        } else if (gApVars.iIsListValues && field.wFieldType == QVR_HWCFG_FIELD_FLAGS) {
            std::printf(" { ");
            for (int flag = 0; flag < field.iFieldValueCnt; ++flag)
                std::printf("%s%s", flag ? "," : "", field.szFieldValueA[flag] ? field.szFieldValueA[flag] : "");
            std::printf(" } ");
        }
        std::printf("\n");
    }
}

// Reads the block at the chosen offset, or probes the two system locations.
static bool read_record(int fd)
{
    if (gApVars.iHwConfigStructOffset == -1) {
        bool loaded = false;
        for (long offset : {QVR_HWCONFIG_SYSTEM_OFFSET, QVR_HWCONFIG_SYSTEM_OFFSET2}) {
            loaded = QvrDevIo_ReadAt(gIo, fd, off_t(offset), gpHwCfg, sizeof(*gpHwCfg)) == ssize_t(sizeof(*gpHwCfg));
            if (loaded && QvrHwCfg_ChkCfgHeaderEx(gpHwCfg, 1) == 0) {
                gRecordOffset = offset;
                break;
            }
        }
        return loaded;
    }
    const long offset = gApVars.iHwConfigStructOffset;
    const ssize_t got = offset == 0 ? QvrDevIo_ReadFull(gIo, fd, gpHwCfg, sizeof(*gpHwCfg))
                                    : QvrDevIo_ReadAt(gIo, fd, off_t(offset), gpHwCfg, sizeof(*gpHwCfg));
    if (got != ssize_t(sizeof(*gpHwCfg)))
        return false;
    gRecordOffset = offset;
    return true;
}

// Writes the 110 bytes back where they were read; nothing else of the file changes.
static bool write_record(int fd)
{
    if (gRecordOffset < 0)
        return false;
    return QvrDevIo_WriteAt(gIo, fd, off_t(gRecordOffset), gpHwCfg, sizeof(*gpHwCfg)) == ssize_t(sizeof(*gpHwCfg));
}

// Numbers given on the command line: "0x" prefix for hexadecimal, else decimal.
static bool parse_number(const char *text, long *value)
{
    const bool hex = std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0;
    errno = 0;
    char *end = nullptr;
    *value = std::strtol(hex ? text + 2 : text, &end, hex ? 16 : 10);
    return end != (hex ? text + 2 : text) && errno == 0;
}

static int set_field(int fd, int index, int argc, char **argv)
{
    if (index < 0 || index >= QvrHwCfg_GetTotalFlds()) {
        std::fprintf(stderr, "%s(%d):FieldIndex error (%d) !\n", __FILE__, __LINE__, index);
        return -7;
    }
    HwConfigField field;
    QvrHwCfg_GetFldVal(index, &field);
    const char *valueText = argv[2];
    const int protect = gApVars.iIsHWWriteProtect;
    int result = 0;
    if (field.wFieldType == QVR_HWCFG_FIELD_FLAGS && !gApVars.iIsForceDigitalValue) {
        const char *state = argc > 3 ? argv[3] : "";
        int code = -1;
        if (std::strcmp(state, "ON") == 0 || std::strcmp(state, "1") == 0)
            code = QvrHwCfg_SetCfgFldFlagValByName(gpHwCfg, index, valueText, 1, protect);
        else if (std::strcmp(state, "OFF") == 0 || std::strcmp(state, "0") == 0)
            code = QvrHwCfg_SetCfgFldFlagValByName(gpHwCfg, index, valueText, 0, protect);
        else
            std::fprintf(stderr, "Only accept [ON|OFF|1|0] in flag type field \n");
        std::printf("Hw config field \"%s.%s\" set %s %s !! \n", field.szFieldName, valueText, state,
                    code == 0 ? "success" : "fail");
        result = code == 0 ? 0 : -23;
    } else {
        int code;
        long number = 0;
        if (gApVars.iIsForceDigitalValue || field.wFieldType == QVR_HWCFG_FIELD_NUMBER) {
            // A value that is no number is refused, not stored as 0.
            code = parse_number(valueText, &number)
                       ? QvrHwCfg_SetCfgFldValEx(gpHwCfg, index, int(number & 0xFF), protect)
                       : QVR_HWCFG_ERR_NOT_FOUND;
            result = code == 0 ? 0 : gApVars.iIsForceDigitalValue ? -22 : -21;
        } else {
            code = QvrHwCfg_SetCfgFldStrValEx(gpHwCfg, index, valueText, protect);
            result = code == 0 ? 0 : -20;
            if (code == QVR_HWCFG_ERR_NOT_FOUND)
                std::fprintf(stderr, "\"%s\" is no value of field \"%s\" (see -l)\n", valueText, field.szFieldName);
        }
        std::printf("Hw config field \"%s\" set as \"%s\" %s !! \n", field.szFieldName, valueText,
                    code == 0 ? "success" : "fail");
    }
    // A refused set leaves the block as it was: nothing is written.
    if (result == 0 && !write_record(fd)) {
        std::fprintf(stderr, "%s(%d):write hw config fail !\n", __FILE__, __LINE__);
        result = -6;
    }
    return result;
}

static int save_copy(const char *path)
{
    const int fd = gIo->open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    const bool written = QvrDevIo_WriteFull(gIo, fd, gpHwCfg, sizeof(*gpHwCfg)) == ssize_t(sizeof(*gpHwCfg));
    gIo->close(fd);
    return written ? 0 : -1;
}

static int show_all_fields(int fd)
{
    int result = 0;
    const int code = QvrHwCfg_ChkCfgHeader(gpHwCfg);
    if (code == QVR_HWCFG_ERR_OLDER && gApVars.iUpgradeHwCfgFmt) {
        QvrHwCfg_CfgUpgrade(gpHwCfg);
        if (!write_record(fd))
            std::fprintf(stderr, "%s(%d):write hw config fail !\n", __FILE__, __LINE__);
    } else if (code < 0 && code != QVR_HWCFG_ERR_OLDER) {
        std::fprintf(stderr, "%s(%d):Hw config header check error (%d)!\n", __FILE__, __LINE__, code);
        result = -5;
    }
    char title[16] = {};
    std::memcpy(title, gpHwCfg, 15);
    std::printf("%s @%d secno, size=%d bytes : \n", title, int(gRecordOffset / 512), gpHwCfg->m_hdr.bHWConfigSize);
    for (int index = 0; index < QvrHwCfg_GetTotalFlds(); ++index) {
        if (QvrHwCfg_ChkCfgHeaderEx(gpHwCfg, 1) != 0)
            break;
        if (Show_QvrHwCfg_Field(index, nullptr) < 0)
            break;
    }
    if (gApVars.cHwCfgSaveFNameA[0] != '\0')
        save_copy(gApVars.cHwCfgSaveFNameA);
    return result;
}

static int ActionHwConfig(int argc, char **argv)
{
    if (argc < 0) {
        std::printf("qvr_hwconfig %s\n", gActionsA[0].szHelpMsg);
        return -2;
    }
    if (argc == 0) {
        if (gApVars.iIsListFields)
            list_fields();
        return 0;
    }
    // Never created: a mistyped device path must not become a new file.
    const int fd = gIo->open(argv[0], O_RDWR, 0);
    if (fd < 0) {
        std::fprintf(stderr, "file \"%s\" open fail !!\n", argv[0]);
        return -3;
    }
    if (!read_record(fd)) {
        std::fprintf(stderr, "read size not match: %s\n", std::strerror(errno ? errno : EIO));
        gIo->close(fd);
        return -4;
    }
    int result = 0;
    int index = -1;
    HwConfigField field = {};
    if (argc >= 2) {
        index = QvrHwCfg_FldName2Idx(argv[1]);
        const int code = QvrHwCfg_GetFldVal(index, &field);
        if (code < 0) {
            std::fprintf(stderr, "%s(%d):%d =QvrHwCfg_GetFldVal(%d) fail !\n", __FILE__, __LINE__, code, index);
            result = -7;
        }
    }
    const int customer = QvrHwCfg_FldName2Idx("Customer");
    QvrHwCfg_SetCfgFldValDefs(gpHwCfg, customer, gszCustomerNameA,
                              int(sizeof(gszCustomerNameA) / sizeof(gszCustomerNameA[0])));

    const bool flagField = index >= 0 && field.wFieldType == QVR_HWCFG_FIELD_FLAGS;
    if (argc == 2 || (argc == 3 && flagField)) {
        if (index < 0) {
            std::fprintf(stderr, "%s(%d):%d = QvrHwCfg_FldName2Idx(%s) fail !\n", __FILE__, __LINE__, index, argv[1]);
            result = -6;
        } else if (Show_QvrHwCfg_Field(index, argc == 3 ? argv[2] : nullptr) < 0) {
            result = argc == 3 ? -4 : -5;
        } else {
            result = 0;
        }
    } else if (argc == 3 || (argc == 4 && flagField)) {
        result = set_field(fd, index, argc, argv);
    } else {
        const int shown = show_all_fields(fd);
        if (shown != 0)
            result = shown;
    }
    gIo->close(fd);
    return result;
}

static int ActionCmd2(int, char **)
{
    std::fprintf(stderr, "ActionCmd2\n");
    return 0;
}

static int ActionCmdTest(int, char **)
{
    std::fprintf(stderr, "ActionCmdTest\n");
    return 0;
}

static void SigHandle(int)
{
    gApVars.iIsSigInt = 1;
}

static bool parse_sector(const char *text)
{
    long sector = 0;
    if (!parse_number(text, &sector) || sector < 0 || sector > (0x7FFFFFFFL / 512)) {
        std::fprintf(stderr, "%s(%d):[ERROR] bad sector number \"%s\" .\n", __FILE__, __LINE__, text);
        return false;
    }
    gApVars.iHwConfigStructOffset = sector * 512;
    return true;
}

int main(int argc, char **argv)
{
    _init_ApVars(&gApVars);
    int verbose = 0;
    int opt;
    while ((opt = getopt(argc, argv, "a:o:S:t:hdlfpusvL")) != -1) {
        switch (opt) {
        case 'a':
            gApVars.iActionType = 0;
            for (const tagACTION &action : gActionsA) {
                if (strcasecmp(optarg, action.pszActName) == 0)
                    gApVars.iActionType = action.iActID;
            }
            break;
        case 'o':
            if (std::strlen(optarg) > SAVE_NAME_MAX) {
                std::fprintf(stderr, "%s(%d):[ERROR] save file name longer than %d .\n", __FILE__, __LINE__,
                             SAVE_NAME_MAX);
                return -1;
            }
            std::strcpy(gApVars.cHwCfgSaveFNameA, optarg);
            break;
        case 'S':
            if (!parse_sector(optarg))
                return -1;
            break;
        case 's':
            gApVars.iHwConfigStructOffset = -1;
            break;
        case 't':
            if (std::strcmp(optarg, "nosw") == 0)
                gApVars.iIsDenySW = 1;
            else if (std::strcmp(optarg, "nohw") == 0)
                gApVars.iIsDenyHW = 1;
            else if (std::strcmp(optarg, "nonew") == 0)
                gApVars.iIsDenyNewfld = 1;
            else if (std::strcmp(optarg, "noidx") == 0)
                gApVars.iIsDenyIdx = 1;
            else if (std::strcmp(optarg, "showint") == 0)
                gApVars.iIsShowHEX = 0;
            else if (std::strcmp(optarg, "showhex") == 0)
                gApVars.iIsShowHEX = 1;
            break;
        case 'd':
            gApVars.iIsForceDigitalValue = 1;
            break;
        case 'l':
            gApVars.iIsListValues = 1;
            break;
        case 'L':
            gApVars.iIsListFields = 1;
            break;
        case 'f':
            gApVars.iIsHWWriteProtect = 0;
            break;
        case 'p':
            gApVars.iIsGetPureValue = 1;
            break;
        case 'u':
            gApVars.iUpgradeHwCfgFmt = 1;
            break;
        case 'v':
            ++verbose;
            std::printf("%s(%d):vserbose level %d . \n", __FILE__, __LINE__, verbose);
            break;
        case 'h':
            show_usage(argv[0]);
            return -1;
        default:
            std::printf("%s(%d):unkown option . \n", __FILE__, __LINE__);
            show_usage(argv[0]);
            return -1;
        }
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SigHandle;
    action.sa_flags = SA_NODEFER;
    if (sigaction(SIGINT, &action, nullptr) != 0)
        std::printf("%s(%d): sigaction SIGINT failed\n", __FILE__, __LINE__);

    // The words that getopt left over, however options and values were written.
    const int positional = argc - optind;
    for (const tagACTION &handler : gActionsA) {
        if (handler.iActID != gApVars.iActionType)
            continue;
        const int result = handler.fnActFunc(positional, argv + optind);
        if (result != 0)
            std::fprintf(stderr, "command %s fail !!\n", handler.pszActName);
        return result;
    }
    return 0;
}

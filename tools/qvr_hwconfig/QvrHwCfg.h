#pragma once
// The hardware-configuration block: a 110-byte record on the device's storage that
// names the board, panel, controllers and a few software settings, and the library
// that loads, checks, upgrades, reads, sets and saves it.
#include <cstddef>
#include <cstdint>

struct QvrDevIo;

#define QVR_HWCONFIG_MAGIC "HW CONFIG "
#define QVR_HWCONFIG_VERSION "v3.8"
#define QVR_HWCONFIG_FIELDS 77
#define QVR_HWCONFIG_SIZE 110
#define QVR_HWCONFIG_SYSTEM_DEVICE "/dev/mmcblk0"
#define QVR_HWCONFIG_SYSTEM_OFFSET 524288L  // sector 1024
#define QVR_HWCONFIG_SYSTEM_OFFSET2 780288L // sector 1524

struct tagQVRHWCFG_HDR {
    char cMagicNameA[10];   // "HW CONFIG ", no terminator
    char cVersionNameA[5];  // "vM.m" and a zero byte
    uint8_t bHWConfigSize;  // value fields of the record's version
};

struct tagQVRHWCFG_VAL {
    uint8_t bPCB, bKeyPad, bAudioCodec, bAudioAmp, bWifi, bBT, bMobile, bTouchCtrl, bTouchType, bDisplayCtrl,
        bDisplayPanel, bRSensor, bMicroP, bCustomer, bBattery, bLed, bRamSize, bIFlash, bExternalMem, bRootFsType,
        bSysPartType, bProgressXHiByte, bProgressXLoByte, bProgressYHiByte, bProgressYLoByte, bProgressCnts,
        bContentType, bCPU, bUIStyle, bRamType, bUIConfig, bDisplayResolution, bFrontLight, bCPUFreq, bHallSensor,
        bDisplayBusWidth, bFrontLight_Flags, bPCB_Flags, bFrontLight_LED_Driver, bVCOM_10mV_HiByte,
        bVCOM_10mV_LoByte, bPCB_REV, bPCB_LVL, bHOME_LED_PWM, bPMIC, bFL_PWM, bRTC, bBootOpt, bTouch2Ctrl,
        bTouch2Type, bGPS, bFM, bRSensor2, bLightSensor, bTPFWIDByte0, bTPFWIDByte1, bTPFWIDByte2, bTPFWIDByte3,
        bTPFWIDByte4, bTPFWIDByte5, bTPFWIDByte6, bTPFWIDByte7, bGPU, bPCB_Flags2, bEPD_Flags, bLAN, bMobileIF,
        bPIR, bPanelLaminationSrc, bFL_Channels, bTTS, bTestFlags, bEPD_CFA_REV, bPanelModel, bACEP_PWR,
        bBootPartNo, bEPD_CFA_Rotate;
};

struct tagQVR_HWCONFG {
    tagQVRHWCFG_HDR m_hdr;
    tagQVRHWCFG_VAL m_val;
    uint8_t m_bReserveA[17]; // carried along unchanged
};
typedef tagQVR_HWCONFG QVR_HWCONFIG;

// Every member is a byte: the layout is the on-media format on every ABI.
static_assert(sizeof(tagQVRHWCFG_HDR) == 16);
static_assert(sizeof(tagQVRHWCFG_VAL) == QVR_HWCONFIG_FIELDS);
static_assert(sizeof(QVR_HWCONFIG) == QVR_HWCONFIG_SIZE);
static_assert(offsetof(QVR_HWCONFIG, m_val) == 16);
static_assert(offsetof(QVR_HWCONFIG, m_bReserveA) == 93);

enum {
    QVR_HWCFG_FIELD_ENUM = 0,   // the byte indexes the value strings
    QVR_HWCFG_FIELD_NUMBER = 1, // a plain number
    QVR_HWCFG_FIELD_FLAGS = 2,  // bit k is the flag named by entry k
};
enum { QVR_HWCFG_FIELD_SW = 1 }; // may be written under hardware write protection

struct HwConfigField {
    const char *szVersion;   // format version that introduced the field
    const char *szFieldName; // display name
    int iFieldValueCnt;
    const char *const *szFieldValueA;
    uint16_t wFieldType;
    uint16_t wFieldFlags;
};

// Result codes.
enum {
    QVR_HWCFG_ERR_NULL = -1,
    QVR_HWCFG_ERR_MAGIC = -2,
    QVR_HWCFG_ERR_OLDER = -3,
    QVR_HWCFG_ERR_NEWER = -4,
    QVR_HWCFG_ERR_VERSION_TEXT = -6,
    QVR_HWCFG_ERR_INDEX = -7,
    QVR_HWCFG_ERR_NOT_FOUND = -8,
    QVR_HWCFG_ERR_OPEN = -9,
    QVR_HWCFG_ERR_SHORT_WRITE = -10,
    QVR_HWCFG_ERR_TYPE = -11,
    QVR_HWCFG_ERR_READ_ONLY = -12,
    QVR_HWCFG_ERR_FLAG_INDEX = -13,
    QVR_HWCFG_ERR_FLAG_NAME = -14,
};

// The value 255 stands for "no value" in QvrHwCfg_FldStrVal2Val.
#define QVR_HWCFG_NO_VALUE 255

// Device access of the load and save operations (the system's by default).
void QvrHwCfg_SetDevIo(const QvrDevIo *io);
// The older library level printed nothing when the load could not open its path.
void QvrHwCfg_SetQuietLoadOpen(int quiet);

// Loading and saving the library's own buffer.
QVR_HWCONFIG *QvrHwCfg_LoadEx(const char *path, long offset);
QVR_HWCONFIG *QvrHwCfg_Load(const char *path, int systemOffset);
int QvrHwCfg_SaveEx(const char *path, long offset);
int QvrHwCfg_Save(const char *path, int systemOffset);
QVR_HWCONFIG *QvrHwCfg_Get();

// Field descriptors.
int QvrHwCfg_GetTotalFlds();
int QvrHwCfg_FldName2Idx(const char *name);
int QvrHwCfg_GetFldVal(int index, HwConfigField *field);
int QvrHwCfg_FldStrVal2Val(int index, const char *text);
const char *QvrHwCfg_FldVal2StrVal(int index, int value);
int QvrHwCfg_is_HW_Fld(int index);
int QvrHwCfg_is_SW_Fld(int index);
int QvrHwCfg_SetCfgFldValDefs(QVR_HWCONFIG *record, int index, const char *const *values, int count);

// Header and version.
int QvrHwCfg_ChkCfgHeaderEx2(const QVR_HWCONFIG *record, int ignoreVersion, const char *version);
int QvrHwCfg_ChkCfgHeaderEx(const QVR_HWCONFIG *record, int ignoreVersion);
int QvrHwCfg_ChkCfgHeader(const QVR_HWCONFIG *record);
int QvrHwCfg_CompareHdrFldVersion(const QVR_HWCONFIG *record, int index);
int QvrHwCfg_CfgUpgrade(QVR_HWCONFIG *record);
int QvrHwCfg_GetCfgTotalFlds(const QVR_HWCONFIG *record);

// Reading and setting the values of a record.
int QvrHwCfg_GetCfgFldVal(const QVR_HWCONFIG *record, int index);
const char *QvrHwCfg_GetCfgFldStrVal(const QVR_HWCONFIG *record, int index);
int QvrHwCfg_GetCfgFldFlagVal(const QVR_HWCONFIG *record, int index, int flag);
int QvrHwCfg_GetCfgFldFlagValByName(const QVR_HWCONFIG *record, int index, const char *flagName);
int QvrHwCfg_SetCfgFldValEx(QVR_HWCONFIG *record, int index, int value, int writeProtect);
int QvrHwCfg_SetCfgFldVal(QVR_HWCONFIG *record, int index, int value);
int QvrHwCfg_SetCfgFldStrValEx(QVR_HWCONFIG *record, int index, const char *text, int writeProtect);
int QvrHwCfg_SetCfgFldStrVal(QVR_HWCONFIG *record, int index, const char *text);
int QvrHwCfg_SetCfgFldFlagValByName(QVR_HWCONFIG *record, int index, const char *flagName, int on,
                                    int writeProtect);

#include "QvrHwCfg.h"

#include "QvrDevIo.h"
#include "QvrHwCfgTables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace {

const QvrDevIo *gIo = nullptr;
QVR_HWCONFIG gBuffer;

const QvrDevIo *io()
{
    return gIo != nullptr ? gIo : QvrDevIo_System();
}

bool gQuietLoadOpen = false;

int openBlock(const char *path, int flags, const char *operation, bool quiet = false)
{
    const int fd = io()->open(path, flags, 0644);
    if (fd < 0 && !quiet)
        std::fprintf(stderr, "%s : File \"%s\" open fail !\n", operation, path);
    return fd;
}

// No path means the system device, at the system offset.
const char *blockPath(const char *path)
{
    return path != nullptr ? path : QVR_HWCONFIG_SYSTEM_DEVICE;
}

long blockOffset(const char *path, int systemOffset)
{
    return path == nullptr || systemOffset != 0 ? QVR_HWCONFIG_SYSTEM_OFFSET : 0;
}

bool validIndex(int index)
{
    return index >= 0 && index < QVR_HWCONFIG_FIELDS;
}

unsigned char *bytesOf(QVR_HWCONFIG *record)
{
    return reinterpret_cast<unsigned char *>(record);
}

const unsigned char *bytesOf(const QVR_HWCONFIG *record)
{
    return reinterpret_cast<const unsigned char *>(record);
}

int compareDigits(unsigned char mine, unsigned char theirs, int step)
{
    if (mine > theirs)
        return step;
    if (mine < theirs)
        return -step;
    return 0;
}

// The header step of the record operations: older and newer records are used with
// a warning, a bad magic is refused.
int headerStep(const QVR_HWCONFIG *record, const char *operation)
{
    const int code = QvrHwCfg_ChkCfgHeader(record);
    switch (code) {
    case 0:
        return 0;
    case QVR_HWCFG_ERR_OLDER:
        std::fprintf(stderr, "%s:[WARNING]Config version too old !! Please update config file !!\n", operation);
        return 0;
    case QVR_HWCFG_ERR_NEWER:
        std::fprintf(stderr, "%s:[WARNING]Config version too new !! Please update hardware config tool !!\n",
                     operation);
        return 0;
    case QVR_HWCFG_ERR_MAGIC:
        std::fprintf(stderr, "%s:[WARNING]Config header error !! \n", operation);
        return code;
    default:
        return code;
    }
}

bool writeProtected(int index, int writeProtect, const char *operation)
{
    if (writeProtect == 0 || QvrHwCfg_is_SW_Fld(index))
        return false;
    std::fprintf(stderr, "%s:[WARNING] field \"%s\" is read only !! \n", operation,
                 gQvrHwCfgFields[index].szFieldName);
    return true;
}

int flagIndexByName(int index, const char *flagName)
{
    const HwConfigField &field = gQvrHwCfgFields[index];
    if (flagName == nullptr || field.szFieldValueA == nullptr)
        return -1;
    for (int k = 0; k < field.iFieldValueCnt; ++k) {
        const char *name = field.szFieldValueA[k];
        if (name != nullptr && std::strcmp(name, flagName) == 0)
            return k;
    }
    return -1;
}

} // namespace

void QvrHwCfg_SetDevIo(const QvrDevIo *devIo)
{
    gIo = devIo;
}

void QvrHwCfg_SetQuietLoadOpen(int quiet)
{
    gQuietLoadOpen = quiet != 0;
}

QVR_HWCONFIG *QvrHwCfg_LoadEx(const char *path, long offset)
{
    const int fd = openBlock(path, O_RDONLY, __func__, gQuietLoadOpen);
    if (fd < 0)
        return nullptr;
    const ssize_t got = QvrDevIo_ReadAt(io(), fd, off_t(offset), &gBuffer, sizeof(gBuffer));
    io()->close(fd);
    if (got != ssize_t(sizeof(gBuffer)) || QvrHwCfg_ChkCfgHeaderEx(&gBuffer, 1) != 0)
        return nullptr;
    return &gBuffer;
}

QVR_HWCONFIG *QvrHwCfg_Load(const char *path, int systemOffset)
{
    return QvrHwCfg_LoadEx(blockPath(path), blockOffset(path, systemOffset));
}

int QvrHwCfg_SaveEx(const char *path, long offset)
{
    // Only a record file (block at offset 0) may be created; a device path that
    // does not exist must not turn into a plain file.
    const int fd = openBlock(path, O_RDWR | (offset == 0 ? O_CREAT : 0), __func__);
    if (fd < 0)
        return QVR_HWCFG_ERR_OPEN;
    const ssize_t written = QvrDevIo_WriteAt(io(), fd, off_t(offset), &gBuffer, sizeof(gBuffer));
    io()->close(fd);
    return written == ssize_t(sizeof(gBuffer)) ? 0 : QVR_HWCFG_ERR_SHORT_WRITE;
}

int QvrHwCfg_Save(const char *path, int systemOffset)
{
    return QvrHwCfg_SaveEx(blockPath(path), blockOffset(path, systemOffset));
}

QVR_HWCONFIG *QvrHwCfg_Get()
{
    return QvrHwCfg_ChkCfgHeaderEx(&gBuffer, 1) == 0 ? &gBuffer : nullptr;
}

int QvrHwCfg_GetTotalFlds()
{
    return QVR_HWCONFIG_FIELDS;
}

int QvrHwCfg_FldName2Idx(const char *name)
{
    if (name == nullptr)
        return QVR_HWCFG_ERR_NOT_FOUND;
    for (int i = 0; i < QVR_HWCONFIG_FIELDS; ++i) {
        if (std::strcmp(gQvrHwCfgFields[i].szFieldName, name) == 0)
            return i;
    }
    return QVR_HWCFG_ERR_NOT_FOUND;
}

int QvrHwCfg_GetFldVal(int index, HwConfigField *field)
{
    if (!validIndex(index))
        return QVR_HWCFG_ERR_INDEX;
    if (field != nullptr)
        *field = gQvrHwCfgFields[index];
    return 0;
}

int QvrHwCfg_FldStrVal2Val(int index, const char *text)
{
    if (!validIndex(index) || text == nullptr || gQvrHwCfgFields[index].wFieldType != QVR_HWCFG_FIELD_ENUM)
        return QVR_HWCFG_NO_VALUE;
    const HwConfigField &field = gQvrHwCfgFields[index];
    for (int value = 0; value < field.iFieldValueCnt && value < QVR_HWCFG_NO_VALUE; ++value) {
        if (field.szFieldValueA[value] != nullptr && std::strcmp(field.szFieldValueA[value], text) == 0)
            return value;
    }
    return QVR_HWCFG_NO_VALUE;
}

const char *QvrHwCfg_FldVal2StrVal(int index, int value)
{
    if (!validIndex(index) || gQvrHwCfgFields[index].wFieldType != QVR_HWCFG_FIELD_ENUM)
        return nullptr;
    const HwConfigField &field = gQvrHwCfgFields[index];
    if (value < 0 || value >= field.iFieldValueCnt)
        return nullptr;
    return field.szFieldValueA[value];
}

int QvrHwCfg_is_HW_Fld(int index)
{
    return validIndex(index) && (gQvrHwCfgFields[index].wFieldFlags & QVR_HWCFG_FIELD_SW) == 0 ? 1 : 0;
}

int QvrHwCfg_is_SW_Fld(int index)
{
    return validIndex(index) && (gQvrHwCfgFields[index].wFieldFlags & QVR_HWCFG_FIELD_SW) != 0 ? 1 : 0;
}

int QvrHwCfg_SetCfgFldValDefs(QVR_HWCONFIG *record, int index, const char *const *values, int count)
{
    const int code = QvrHwCfg_ChkCfgHeaderEx(record, 1);
    if (code != 0)
        return code;
    if (!validIndex(index))
        return QVR_HWCFG_ERR_INDEX;
    if (gQvrHwCfgFields[index].wFieldType != QVR_HWCFG_FIELD_ENUM)
        return QVR_HWCFG_ERR_TYPE;
    gQvrHwCfgFields[index].szFieldValueA = values;
    gQvrHwCfgFields[index].iFieldValueCnt = count;
    return 0;
}

int QvrHwCfg_ChkCfgHeaderEx2(const QVR_HWCONFIG *record, int ignoreVersion, const char *version)
{
    if (record == nullptr)
        return QVR_HWCFG_ERR_NULL;
    if (std::memcmp(record->m_hdr.cMagicNameA, QVR_HWCONFIG_MAGIC, sizeof(record->m_hdr.cMagicNameA)) != 0)
        return QVR_HWCFG_ERR_MAGIC;
    if (ignoreVersion != 0)
        return 0;
    if (version == nullptr)
        return QVR_HWCFG_ERR_NULL;
    const auto *mine = reinterpret_cast<const unsigned char *>(record->m_hdr.cVersionNameA);
    const auto *theirs = reinterpret_cast<const unsigned char *>(version);
    // The fixed characters of "vM.m": the v, the point and the terminating zero.
    if (mine[0] != theirs[0] || mine[2] != theirs[2] || mine[4] != theirs[4])
        return QVR_HWCFG_ERR_VERSION_TEXT;
    for (int digit : {1, 3}) {
        if (mine[digit] > theirs[digit])
            return QVR_HWCFG_ERR_NEWER;
        if (mine[digit] < theirs[digit])
            return QVR_HWCFG_ERR_OLDER;
    }
    return 0;
}

int QvrHwCfg_ChkCfgHeaderEx(const QVR_HWCONFIG *record, int ignoreVersion)
{
    return QvrHwCfg_ChkCfgHeaderEx2(record, ignoreVersion, QVR_HWCONFIG_VERSION);
}

int QvrHwCfg_ChkCfgHeader(const QVR_HWCONFIG *record)
{
    return QvrHwCfg_ChkCfgHeaderEx(record, 0);
}

int QvrHwCfg_CompareHdrFldVersion(const QVR_HWCONFIG *record, int index)
{
    const int code = QvrHwCfg_ChkCfgHeaderEx(record, 1);
    if (code != 0)
        return code;
    if (!validIndex(index))
        return QVR_HWCFG_ERR_INDEX;
    const auto *mine = reinterpret_cast<const unsigned char *>(record->m_hdr.cVersionNameA);
    const auto *field = reinterpret_cast<const unsigned char *>(gQvrHwCfgFields[index].szVersion);
    if (const int major = compareDigits(mine[1], field[1], 2))
        return major;
    return compareDigits(mine[3], field[3], 1);
}

int QvrHwCfg_CfgUpgrade(QVR_HWCONFIG *record)
{
    const int code = QvrHwCfg_ChkCfgHeader(record);
    if (code == QVR_HWCFG_ERR_NEWER) {
        std::fprintf(stderr, "%s:[WARNING]config file version newer than this tool !! please update this tool .\n",
                     __func__);
        return code;
    }
    if (code != QVR_HWCFG_ERR_OLDER)
        return code;
    // Fields new to the record keep whatever bytes they hold: no defaults are written.
    record->m_hdr.cVersionNameA[1] = QVR_HWCONFIG_VERSION[1];
    record->m_hdr.cVersionNameA[3] = QVR_HWCONFIG_VERSION[3];
    record->m_hdr.bHWConfigSize = QVR_HWCONFIG_FIELDS;
    return 0;
}

int QvrHwCfg_GetCfgTotalFlds(const QVR_HWCONFIG *record)
{
    const int code = headerStep(record, __func__);
    if (code != 0)
        return code;
    return record->m_hdr.bHWConfigSize;
}

int QvrHwCfg_GetCfgFldVal(const QVR_HWCONFIG *record, int index)
{
    const int code = headerStep(record, __func__);
    if (code != 0)
        return code;
    if (!validIndex(index))
        return QVR_HWCFG_ERR_INDEX;
    return bytesOf(record)[offsetof(QVR_HWCONFIG, m_val) + size_t(index)];
}

const char *QvrHwCfg_GetCfgFldStrVal(const QVR_HWCONFIG *record, int index)
{
    const int code = headerStep(record, __func__);
    if (code != 0) {
        std::fprintf(stderr, "%s : error (%d)\n", __func__, code);
        return nullptr;
    }
    if (!validIndex(index))
        return nullptr;
    return QvrHwCfg_FldVal2StrVal(index, bytesOf(record)[offsetof(QVR_HWCONFIG, m_val) + size_t(index)]);
}

int QvrHwCfg_GetCfgFldFlagVal(const QVR_HWCONFIG *record, int index, int flag)
{
    const int value = QvrHwCfg_GetCfgFldVal(record, index);
    if (value < 0)
        return value;
    const HwConfigField &field = gQvrHwCfgFields[index];
    if (field.wFieldType != QVR_HWCFG_FIELD_FLAGS)
        return QVR_HWCFG_ERR_TYPE;
    if (flag < 0 || flag >= field.iFieldValueCnt || flag > 7)
        return QVR_HWCFG_ERR_FLAG_INDEX;
    return (value >> flag) & 1;
}

int QvrHwCfg_GetCfgFldFlagValByName(const QVR_HWCONFIG *record, int index, const char *flagName)
{
    if (!validIndex(index))
        return QVR_HWCFG_ERR_INDEX;
    const int flag = flagIndexByName(index, flagName);
    if (flag < 0)
        return QVR_HWCFG_ERR_FLAG_NAME;
    return QvrHwCfg_GetCfgFldFlagVal(record, index, flag);
}

int QvrHwCfg_SetCfgFldValEx(QVR_HWCONFIG *record, int index, int value, int writeProtect)
{
    const int code = headerStep(record, __func__);
    if (code != 0)
        return code;
    if (!validIndex(index))
        return QVR_HWCFG_ERR_INDEX;
    if (writeProtected(index, writeProtect, __func__))
        return QVR_HWCFG_ERR_READ_ONLY;
    bytesOf(record)[offsetof(QVR_HWCONFIG, m_val) + size_t(index)] = uint8_t(value & 0xFF);
    return 0;
}

int QvrHwCfg_SetCfgFldVal(QVR_HWCONFIG *record, int index, int value)
{
    return QvrHwCfg_SetCfgFldValEx(record, index, value, 1);
}

int QvrHwCfg_SetCfgFldStrValEx(QVR_HWCONFIG *record, int index, const char *text, int writeProtect)
{
    const int code = headerStep(record, __func__);
    if (code != 0)
        return code;
    if (!validIndex(index))
        return QVR_HWCFG_ERR_INDEX;
    if (gQvrHwCfgFields[index].wFieldType != QVR_HWCFG_FIELD_ENUM)
        return QVR_HWCFG_ERR_TYPE;
    if (writeProtected(index, writeProtect, __func__))
        return QVR_HWCFG_ERR_READ_ONLY;
    const int value = QvrHwCfg_FldStrVal2Val(index, text);
    if (value == QVR_HWCFG_NO_VALUE)
        return QVR_HWCFG_ERR_NOT_FOUND;
    bytesOf(record)[offsetof(QVR_HWCONFIG, m_val) + size_t(index)] = uint8_t(value);
    return 0;
}

int QvrHwCfg_SetCfgFldStrVal(QVR_HWCONFIG *record, int index, const char *text)
{
    return QvrHwCfg_SetCfgFldStrValEx(record, index, text, 1);
}

int QvrHwCfg_SetCfgFldFlagValByName(QVR_HWCONFIG *record, int index, const char *flagName, int on,
                                    int writeProtect)
{
    const int value = QvrHwCfg_GetCfgFldVal(record, index);
    if (value < 0)
        return value;
    // Only a flag field holds one flag per bit; any other field would have its value garbled.
    if (gQvrHwCfgFields[index].wFieldType != QVR_HWCFG_FIELD_FLAGS)
        return QVR_HWCFG_ERR_TYPE;
    if (writeProtected(index, writeProtect, __func__))
        return QVR_HWCFG_ERR_READ_ONLY;
    const int flag = flagIndexByName(index, flagName);
    if (flag < 0 || flag > 7)
        return QVR_HWCFG_ERR_FLAG_NAME;
    const int bit = 1 << flag;
    bytesOf(record)[offsetof(QVR_HWCONFIG, m_val) + size_t(index)] = uint8_t(on ? (value | bit) : (value & ~bit));
    return 0;
}

#include "RecordFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

QVR_HWCONFIG makeRecord(const char *version, int fields, unsigned char value)
{
    QVR_HWCONFIG record;
    std::memcpy(record.m_hdr.cMagicNameA, "HW CONFIG ", 10);
    std::memset(record.m_hdr.cVersionNameA, 0, 5);
    std::memcpy(record.m_hdr.cVersionNameA, version, std::strlen(version));
    record.m_hdr.bHWConfigSize = uint8_t(fields);
    std::memset(&record.m_val, value, sizeof(record.m_val));
    for (int i = 0; i < 17; ++i)
        record.m_bReserveA[i] = uint8_t(0xA0 + i);
    return record;
}

TempDir::TempDir()
{
    char pattern[] = "/tmp/qvr_hwcfg_XXXXXX";
    m_path = mkdtemp(pattern);
}

TempDir::~TempDir()
{
    std::filesystem::remove_all(m_path);
}

std::string TempDir::file(const std::string &name) const
{
    return m_path + "/" + name;
}

std::vector<unsigned char> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeRecordFile(const std::string &path, const QVR_HWCONFIG &record, long offset, long size)
{
    std::vector<unsigned char> bytes(size_t(std::max(size, offset + long(sizeof(record)))), 0);
    std::memcpy(bytes.data() + offset, &record, sizeof(record));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

QVR_HWCONFIG recordAt(const std::string &path, long offset)
{
    QVR_HWCONFIG record;
    std::memset(&record, 0, sizeof(record));
    const std::vector<unsigned char> bytes = readFile(path);
    if (bytes.size() >= size_t(offset) + sizeof(record))
        std::memcpy(&record, bytes.data() + offset, sizeof(record));
    return record;
}

#pragma once
// Records and record files for the tests of the hardware-configuration block.
#include "QvrHwCfg.h"

#include <string>
#include <vector>

// A record with the given version and field count, every value byte set to value,
// the reserved bytes numbered 0xA0, 0xA1, ...
QVR_HWCONFIG makeRecord(const char *version = "v3.8", int fields = 77, unsigned char value = 1);

// A temporary folder removed with its files when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    std::string file(const std::string &name) const;

private:
    std::string m_path;
};

std::vector<unsigned char> readFile(const std::string &path);
// Writes size zero bytes, then the record at offset.
void writeRecordFile(const std::string &path, const QVR_HWCONFIG &record, long offset = 0, long size = 0);
QVR_HWCONFIG recordAt(const std::string &path, long offset = 0);

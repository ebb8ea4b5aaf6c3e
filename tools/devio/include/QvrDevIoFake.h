#pragma once
// Device files for tests and the tools' test variants: every absolute path is
// taken under a test root, and one path can be a frame buffer whose memory is a
// file there, whose screen information is configurable and whose controller
// requests are logged with the bytes of their records. Nothing here touches a
// real device.
#include "QvrDevIo.h"

#include <cstdint>
#include <string>
#include <vector>

struct QvrFakeRequest {
    bool onFrameBuffer = false;
    unsigned long request = 0;
    // The record the request carried (as many bytes as its size field or the
    // known record says); a request whose argument is a plain value carries it
    // as four little-endian bytes.
    std::vector<unsigned char> record;

    uint32_t word(size_t index) const; // little-endian 32-bit field at index × 4
};

namespace QvrFakeDev {

// Starts afresh under root (an existing folder): no frame buffer, empty log.
void Reset(const std::string &root);
const std::string &Root();
// The file a device path stands for: root + path for an absolute path.
std::string MapPath(const char *path);

// Makes path a frame buffer of xres × yres pixels at bpp bits (virtual size the same).
void SetFrameBuffer(const char *path, unsigned xres, unsigned yres, unsigned bpp);
// "/dev/disp", "/dev/sunxi-eink" and "/dev/ion" answer every request with 0 (the
// panel temperature request 0x404 with 25); ION allocations are files under
// root/dev/ion-buffers that the returned descriptors map.
// A request on the frame buffer or those devices that answers -1 with this errno.
void FailRequest(unsigned long request, int error);
// Values the fake controller keeps.
int Vcom();
int PowerDownDelay();

const QvrDevIo *Table();
std::vector<QvrFakeRequest> Requests();
void ClearRequests();

// The frame buffer's current bytes, and a binary PGM of its first yres rows.
std::vector<unsigned char> FrameBytes();
bool DumpPgm(const std::string &path);

// Reads the test-variant settings: QVR_TEST_ROOT (required), QVR_TEST_FB as
// "WxHxBPP" and QVR_TEST_FB_PATH (default "/dev/fb0"). False when no root is set.
bool ConfigureFromEnvironment();

} // namespace QvrFakeDev

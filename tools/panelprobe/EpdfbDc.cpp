#include "EpdfbDc.h"
#include "PanelIo.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr DWORD kMagic = 0x15A815A8;

const uint16_t gwGray4toRGB565_TableA[16] = {0x0000, 0x1082, 0x2104, 0x3186, 0x4208, 0x528A, 0x630C, 0x738E,
                                             0x8410, 0x9492, 0xA514, 0xB596, 0xC618, 0xD69A, 0xE71C, 0xF79E};
const uint16_t gwGray2toRGB565_TableA[4] = {0x0000, 0x528A, 0xA514, 0xF79E};

const int giDither8[16][16] = {
    {1, 235, 59, 219, 15, 231, 55, 215, 2, 232, 56, 216, 12, 228, 52, 212},
    {129, 65, 187, 123, 143, 79, 183, 119, 130, 66, 184, 120, 140, 76, 180, 116},
    {33, 193, 17, 251, 47, 207, 31, 247, 34, 194, 18, 248, 44, 204, 28, 244},
    {161, 97, 145, 81, 175, 111, 159, 95, 162, 98, 146, 82, 172, 108, 156, 92},
    {9, 225, 49, 209, 5, 239, 63, 223, 10, 226, 50, 210, 6, 236, 60, 220},
    {137, 73, 177, 113, 133, 69, 191, 127, 138, 74, 178, 114, 134, 70, 188, 124},
    {41, 201, 25, 241, 37, 197, 21, 255, 42, 202, 26, 242, 38, 198, 22, 252},
    {169, 105, 153, 89, 165, 101, 149, 85, 170, 106, 154, 90, 166, 102, 150, 86},
    {3, 233, 57, 217, 13, 229, 53, 213, 0, 234, 58, 218, 14, 230, 54, 214},
    {131, 67, 185, 121, 141, 77, 181, 117, 128, 64, 186, 122, 142, 78, 182, 118},
    {35, 195, 19, 249, 45, 205, 29, 245, 32, 192, 16, 250, 46, 206, 30, 246},
    {163, 99, 147, 83, 173, 109, 157, 93, 160, 96, 144, 80, 174, 110, 158, 94},
    {11, 227, 51, 211, 7, 237, 61, 221, 8, 224, 48, 208, 4, 238, 62, 222},
    {139, 75, 179, 115, 135, 71, 189, 125, 136, 72, 176, 112, 132, 68, 190, 126},
    {43, 203, 27, 243, 39, 199, 23, 253, 40, 200, 24, 240, 36, 196, 20, 254},
    {171, 107, 155, 91, 167, 103, 151, 87, 168, 104, 152, 88, 164, 100, 148, 84},
};

const unsigned char dither_tresshold_r[64] = {
    1, 7, 3, 5, 0, 8, 2, 6, 7, 1, 5, 3, 8, 0, 6, 2, 3, 5, 0, 8, 2, 6, 1, 7, 5, 3, 8, 0, 6, 2, 7, 1,
    0, 8, 2, 6, 1, 7, 3, 5, 8, 0, 6, 2, 7, 1, 5, 3, 2, 6, 1, 7, 3, 5, 0, 8, 6, 2, 7, 1, 5, 3, 8, 0};
const unsigned char dither_tresshold_g[64] = {
    1, 3, 2, 2, 3, 1, 2, 2, 2, 2, 0, 4, 2, 2, 4, 0, 3, 1, 2, 2, 1, 3, 2, 2, 2, 2, 4, 0, 2, 2, 0, 4,
    1, 3, 2, 2, 3, 1, 2, 2, 2, 2, 0, 4, 2, 2, 4, 0, 3, 1, 2, 2, 1, 3, 2, 2, 2, 2, 4, 0, 2, 2, 0, 4};
const unsigned char dither_tresshold_b[64] = {
    5, 3, 8, 0, 6, 2, 7, 1, 3, 5, 0, 8, 2, 6, 1, 7, 8, 0, 6, 2, 7, 1, 5, 3, 0, 8, 2, 6, 1, 7, 3, 5,
    6, 2, 7, 1, 5, 3, 8, 0, 2, 6, 1, 7, 3, 5, 0, 8, 7, 1, 5, 3, 8, 0, 6, 2, 1, 7, 3, 5, 0, 8, 2, 6};

const unsigned char gcCFA_gen4_rgba_maskA[3][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
const unsigned char gcCFA_gen4_2_rgba_maskA[3][3] = {{2, 0, 1}, {0, 1, 2}, {1, 2, 0}};
const unsigned char gcCFA_gen4_argb_maskA[3][3] = {{1, 3, 2}, {2, 1, 3}, {1, 2, 1}};

bool handleOk(const EPDFB_DC *dc)
{
    return dc != nullptr && dc->dwMagicPrivateBegin == kMagic && dc->dwMagicPrivateEnd == kMagic;
}

#define CHECK_DC(dc)                                                                                                \
    do {                                                                                                            \
        if (!handleOk(dc)) {                                                                                        \
            std::fprintf(PP_Err(), "%s(%d): object handle error !\n", __func__, __LINE__);                           \
            return EPDFB_DC_OBJECTERR;                                                                              \
        }                                                                                                           \
    } while (0)

// Bytes per row and pixel-area size: a partial trailing byte adds one per row.
void geometry(DWORD fbW, DWORD fbH, unsigned bits, DWORD *rowBytes, DWORD *size)
{
    const uint64_t rowBits = uint64_t(fbW) * bits;
    uint64_t row = rowBits / 8;
    uint64_t total = rowBits * fbH / 8;
    if (rowBits % 8 != 0) {
        row += 1;
        total += fbH;
    }
    *rowBytes = DWORD(row);
    *size = DWORD(total);
}

DWORD frameW(const EPDFB_DC *dc) { return dc->dwWidth + dc->dwFBWExtra; }
DWORD frameH(const EPDFB_DC *dc) { return dc->dwHeight + dc->dwFBHExtra; }

DWORD pixel_value_convert(const EPDFB_DC *dc, DWORD v, unsigned src, unsigned dst, DWORD srcFlags)
{
    if (src == 1)
        return v != 0 ? 0 : 0xFFFFFFFF;
    switch (src) {
    case 2:
        switch (dst) {
        case 1: return v >> 1;
        case 2: return v;
        case 4: return v * 4;
        case 8: return v * 64;
        case 16: return gwGray2toRGB565_TableA[v & 3];
        case 24: return v << 6 | v << 14 | v << 22;
        case 32: return v << 6 | v << 14 | v << 22 | v << 30;
        default: return v;
        }
    case 4:
        switch (dst) {
        case 1: return v >> 3;
        case 2: return v >> 2;
        case 4: return v;
        case 8: return v * 16;
        case 16: return gwGray4toRGB565_TableA[v & 15];
        case 24: return v << 4 | v << 12 | v << 20;
        case 32: return v << 4 | v << 12 | v << 20 | v << 28;
        default: return v;
        }
    case 8:
        switch (dst) {
        case 1: return v >> 7;
        case 2: return v >> 6;
        case 4: return v >> 4;
        case 8: return v;
        case 16: return gwGray4toRGB565_TableA[(v >> 4) & 15];
        case 24: return v | v << 8 | v << 16;
        case 32: return v | v << 8 | v << 16 | v << 24;
        default: return v;
        }
    case 16:
        switch (dst) {
        case 1: return v >> 31;
        case 2: return v >> 30;
        case 4: return (v & 31) >> 1;
        case 8: return ((v & 31) << 3) & 255;
        case 16: return v;
        case 24: return ((v >> 11) & 31) << 16 | ((v >> 6) & 63) << 8 | (v & 31);
        case 32: return ((v >> 11) & 31) << 24 | ((v >> 6) & 63) << 16 | (v & 31) << 8;
        default: return v;
        }
    case 24:
        switch (dst) {
        case 1: return v >> 23;
        case 2: return v >> 22;
        case 4: return v >> 20;
        case 8: return v >> 18;
        case 16: return (((v >> 16) & 0xFF) >> 3) << 11 | (((v >> 8) & 0xFF) >> 2) << 5 | ((v & 0xFF) >> 3);
        case 24: return v & 0xFFFFFF;
        case 32: return v;
        default: return v;
        }
    case 32:
        switch (dst) {
        case 1: return v >> 23;
        case 2: return v >> 22;
        case 4: return v >> 20;
        case 8: return v;
        case 16: return v >> 8;
        case 24: return v;
        case 32: {
            DWORD r, g, b;
            if (srcFlags & EPDFB_DC_FLAG_ARGB) {
                r = (v >> 16) & 0xFF; g = (v >> 8) & 0xFF; b = v & 0xFF;
            } else {
                r = (v >> 24) & 0xFF; g = (v >> 16) & 0xFF; b = (v >> 8) & 0xFF;
            }
            if (dc->dwFlags & EPDFB_DC_FLAG_ARGB)
                return r << 16 | g << 8 | b;
            return r << 24 | g << 16 | b << 8;
        }
        default: return v;
        }
    default:
        std::fprintf(PP_Err(), "convert %d -> %d not supported \n", int(src), int(dst));
        return v;
    }
}

void set_pixel(EPDFB_DC *dc, DWORD x, DWORD y, DWORD value, unsigned srcBits, DWORD srcFlags)
{
    if (x >= frameW(dc) || y >= frameH(dc))
        return;
    const DWORD c = pixel_value_convert(dc, value, srcBits, dc->bPixelBits, srcFlags);
    volatile unsigned char *row = dc->pbDCbuf + size_t(y) * dc->dwDCWidthBytes;
    const DWORD flags = dc->dwFlags;
    switch (dc->bPixelBits) {
    case 1: {
        volatile unsigned char *p = row + x / 8;
        const unsigned char bit = (unsigned char)(0x80 >> (x % 8));
        *p = (c & 1) ? (unsigned char)(*p | bit) : (unsigned char)(*p & ~bit);
        break;
    }
    case 2: {
        volatile unsigned char *p = row + x / 4;
        const unsigned shift = 2 * (x % 4);
        *p = (unsigned char)((*p & ~(3u << shift)) | ((c & 3) << shift));
        break;
    }
    case 4: {
        volatile unsigned char *p = row + x / 2;
        const bool low = (flags & EPDFB_DC_FLAG_DRIVE_DATASWAP) ? (x % 2 == 0) : (x % 2 == 1);
        if (low)
            *p = (unsigned char)((*p & 0xF0) | (c & 15));
        else
            *p = (unsigned char)((*p & 0x0F) | ((c & 15) << 4));
        break;
    }
    case 8: {
        volatile unsigned char *p = row + x;
        if (srcBits == 8) {
            *p = (unsigned char)c;
        } else if (srcBits == 32) {
            const unsigned char bytes[4] = {(unsigned char)(c >> 24), (unsigned char)(c >> 16),
                                            (unsigned char)(c >> 8), (unsigned char)c};
            if (flags & EPDFB_DC_FLAG_ARGB) {
                if (flags & EPDFB_DC_FLAG_CFA1)
                    *p = bytes[gcCFA_gen4_argb_maskA[y % 3][x % 3]];
                else
                    *p = (unsigned char)((bytes[1] + bytes[2] + bytes[3]) / 3);
            } else if ((flags & EPDFB_DC_FLAG_CFA_MASK) == EPDFB_DC_FLAG_CFA1) {
                if ((flags & EPDFB_DC_FLAG_CFA_ROT) == EPDFB_DC_FLAG_CFA_ROT)
                    *p = bytes[gcCFA_gen4_rgba_maskA[x % 3][(dc->dwHeight - y - 1) % 3]];
                else
                    *p = bytes[gcCFA_gen4_rgba_maskA[y % 3][x % 3]];
            } else if ((flags & EPDFB_DC_FLAG_CFA_MASK) == EPDFB_DC_FLAG_CFA2) {
                if ((flags & EPDFB_DC_FLAG_CFA_ROT) == EPDFB_DC_FLAG_CFA_ROT)
                    *p = bytes[gcCFA_gen4_2_rgba_maskA[x % 3][(dc->dwHeight - y - 1) % 3]];
                else
                    *p = bytes[gcCFA_gen4_2_rgba_maskA[y % 3][x % 3]];
            } else {
                *p = (unsigned char)((bytes[0] + bytes[1] + bytes[2]) / 3);
            }
        }
        // Other source depths into 8 bits store nothing, as the device tool does.
        break;
    }
    case 16: {
        volatile unsigned char *p = row + 2 * size_t(x);
        if (flags & EPDFB_DC_FLAG_RGB565_HIFIRST) {
            p[0] = (unsigned char)(c >> 8);
            p[1] = (unsigned char)c;
        } else {
            p[0] = (unsigned char)c;
            p[1] = (unsigned char)(c >> 8);
        }
        break;
    }
    case 24: {
        volatile unsigned char *p = row + 3 * size_t(x);
        const unsigned char b0 = (unsigned char)c, b1 = (unsigned char)(c >> 8), b2 = (unsigned char)(c >> 16);
        if ((flags & EPDFB_DC_FLAG_CFA1) && y % 3 == 1) {
            p[2] = b0; p[0] = b1; p[1] = b2;
        } else if ((flags & EPDFB_DC_FLAG_CFA1) && y % 3 == 2) {
            p[1] = b0; p[2] = b1; p[0] = b2;
        } else {
            p[0] = b0; p[1] = b1; p[2] = b2;
        }
        break;
    }
    case 32: {
        volatile unsigned char *p = row + 4 * size_t(x);
        const unsigned char c3 = (unsigned char)(c >> 24), c2 = (unsigned char)(c >> 16),
                            c1 = (unsigned char)(c >> 8), c0 = (unsigned char)c;
        if (srcBits == 8) {
            p[0] = c0; p[1] = c0; p[2] = c0; p[3] = c0;
        } else {
            const int at = (flags & EPDFB_DC_FLAG_ARGB) ? 1 : 0;
            p[at] = c3; p[at + 1] = c2; p[at + 2] = c1;
        }
        break;
    }
    default:
        break;
    }
}

// Reads a pixel of an image of `size` bytes; anything past the end reads as 0.
DWORD get_img_pixelvalue(const EPDFB_DC *dc, const volatile unsigned char *img, size_t size, unsigned bits, DWORD x,
                         DWORD y, DWORD widthBytes)
{
    const size_t row = size_t(y) * widthBytes;
    auto at = [&](size_t offset) -> DWORD { return offset < size ? img[offset] : 0; };
    switch (bits) {
    case 4: {
        const DWORD b = at(row + x / 2);
        const bool high = (dc->dwFlags & EPDFB_DC_FLAG_HOST_DATASWAP) ? (x % 2 == 0) : (x % 2 == 1);
        return high ? (b >> 4) & 15 : b & 15;
    }
    case 2: return (at(row + x / 4) >> (2 * (x % 4))) & 3;
    case 1: return at(row + x / 8) & (0x80u >> (x % 8));
    case 8: return at(row + x);
    case 16: return at(row + 2 * size_t(x)) | at(row + 2 * size_t(x) + 1) << 8;
    case 24: {
        const size_t p = row + 3 * size_t(x);
        return at(p) << 24 | at(p + 1) << 16 | at(p + 2) << 8 | at(p + 3);
    }
    case 32: {
        const size_t p = row + 4 * size_t(x);
        return at(p) << 24 | at(p + 1) << 16 | at(p + 2) << 8 | at(p + 3);
    }
    default:
        std::fprintf(PP_Err(), "%s : pixel bits %d not supported !\n", __func__, int(bits));
        return 0;
    }
}

DWORD ordered_dither_rgb888_xy(DWORD x, DWORD y, DWORD r, DWORD g, DWORD b, unsigned bits)
{
    const unsigned t = (y % 8) * 8 + (x % 8);
    r = r + dither_tresshold_r[t] > 255 ? 255 : r + dither_tresshold_r[t];
    g = g + dither_tresshold_g[t] > 255 ? 255 : g + dither_tresshold_g[t];
    b = b + dither_tresshold_b[t] > 255 ? 255 : b + dither_tresshold_b[t];
    r &= 0xF8;
    g &= 0xFC;
    b &= 0xF8;
    if (bits == 16)
        return (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
    if (bits == 24)
        return g << 8 | b;
    return b << 8;
}

DWORD pixel_dither(const EPDFB_DC *dc, unsigned srcBits, DWORD value, DWORD x, DWORD y)
{
    if (dc->dwFlags & EPDFB_DC_FLAG_DITHER) {
        DWORD v;
        switch (srcBits) {
        case 2: v = value & 3; break;
        case 4: v = value & 15; break;
        case 8: case 24: case 32: v = value & 255; break;
        case 16: v = value & 31; break;
        default: v = 0; break;
        }
        return int(v) < dc->dither8[y % 16][x % 16] ? 0 : 0xFFFFFFFF;
    }
    if ((dc->dwFlags & EPDFB_DC_FLAG_RGB_DITHER) && srcBits == 24)
        return ordered_dither_rgb888_xy(x, y, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, dc->bPixelBits);
    return value;
}

void stamp(EPDFB_DC *dc, int x, int y, DWORD color, int r)
{
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            set_pixel(dc, DWORD(x + dx), DWORD(y + dy), color, dc->bPixelBits, dc->dwFlags);
}

int clampTo(int v, int hi)
{
    return v < 0 ? 0 : (v > hi ? hi : v);
}

void FB_vline(EPDFB_DC *dc, int x, int sy, int ey, DWORD color, int width)
{
    x = clampTo(x, int(frameW(dc)));
    sy = clampTo(sy, int(frameH(dc)));
    ey = clampTo(ey, int(frameH(dc)));
    if (sy > ey)
        std::swap(sy, ey);
    for (int y = sy; y <= ey; ++y)
        stamp(dc, x, y, color, width / 2);
}

void FB_hline(EPDFB_DC *dc, int sx, int ex, int y, DWORD color, int width)
{
    y = clampTo(y, int(frameH(dc)));
    sx = clampTo(sx, int(frameW(dc)));
    ex = clampTo(ex, int(frameW(dc)));
    if (sx > ex)
        std::swap(sx, ex);
    for (int x = sx; x <= ex; ++x)
        stamp(dc, x, y, color, width / 2);
}

void FB_line(EPDFB_DC *dc, int sx, int sy, int ex, int ey, DWORD color, int width)
{
    if (sx == ex)
        FB_vline(dc, sx, sy, ey, color, width);
    if (sy == ey)
        FB_hline(dc, sx, ex, sy, color, width);
    const int r = width / 2;
    int dx = std::abs(ex - sx), dy = std::abs(ey - sy);
    const int stepX = ex >= sx ? 1 : -1, stepY = ey >= sy ? 1 : -1;
    int x = sx, y = sy;
    if (dx < dy) {
        int balance = 2 * dx - dy;
        while (y != ey) {
            stamp(dc, x, y, color, r);
            if (balance >= 0) {
                x += stepX;
                balance -= 2 * dy;
            }
            balance += 2 * dx;
            y += stepY;
        }
    } else {
        int balance = 2 * dy - dx;
        while (x != ex) {
            stamp(dc, x, y, color, r);
            if (balance >= 0) {
                y += stepY;
                balance -= 2 * dx;
            }
            balance += 2 * dy;
            x += stepX;
        }
    }
    stamp(dc, ex, ey, color, r);
}

} // namespace

EPDFB_DC *epdfbdc_create_ex2(DWORD dwFBW, DWORD dwFBH, DWORD dwW, DWORD dwH, unsigned char bPixelBits,
                             unsigned char *pbDCbuf, DWORD dwCreateFlag)
{
    if (dwFBW < dwW || dwFBH < dwH)
        return nullptr;
    DWORD rowBytes, size;
    geometry(dwFBW, dwFBH, bPixelBits, &rowBytes, &size);
    EPDFB_DC *dc = static_cast<EPDFB_DC *>(std::calloc(1, sizeof(EPDFB_DC)));
    if (dc == nullptr)
        return nullptr;
    if (pbDCbuf == nullptr) {
        pbDCbuf = static_cast<unsigned char *>(std::calloc(size == 0 ? 1 : size, 1));
        if (pbDCbuf == nullptr) {
            std::free(dc);
            return nullptr;
        }
        dc->dwBufSize = size == 0 ? 1 : size;
    }
    dc->dwWidth = dwW;
    dc->dwHeight = dwH;
    dc->dwFBWExtra = dwFBW - dwW;
    dc->dwFBHExtra = dwFBH - dwH;
    dc->bPixelBits = bPixelBits;
    dc->pbDCbuf = pbDCbuf;
    dc->dwDCSize = size;
    dc->dwDCWidthBytes = rowBytes;
    dc->dwDirtyOffsetStart = 0;
    dc->dwDirtyOffsetEnd = size;
    dc->dwMagicPrivateBegin = dc->dwMagicPrivateEnd = kMagic;
    dc->dwFlags = dwCreateFlag;
    dc->iIsForceWaitUpdateFinished = 1;
    dc->iWFMode = dc->iLastWFMode = -1;
    int maxval;
    switch (bPixelBits) {
    case 1: maxval = 1; break;
    case 2: maxval = 3; break;
    case 4: maxval = 15; break;
    case 16: maxval = 31; break;
    default: maxval = 255; break;
    }
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            dc->dither8[r][c] = (maxval + 1) * giDither8[r][c] / 256;
    return dc;
}

EPDFB_DC *epdfbdc_create_ex(DWORD dwW, DWORD dwH, unsigned char bPixelBits, unsigned char *pbDCbuf,
                            DWORD dwCreateFlag)
{
    return epdfbdc_create_ex2(dwW, dwH, dwW, dwH, bPixelBits, pbDCbuf, dwCreateFlag);
}

EPDFB_DC *epdfbdc_create(DWORD dwW, DWORD dwH, unsigned char bPixelBits, unsigned char *pbDCbuf)
{
    return epdfbdc_create_ex(dwW, dwH, bPixelBits, pbDCbuf, 0);
}

EPDFB_DC_RET epdfbdc_delete(EPDFB_DC *dc)
{
    CHECK_DC(dc);
    if (dc->dwBufSize != 0)
        std::free(const_cast<unsigned char *>(dc->pbDCbuf));
    dc->dwMagicPrivateBegin = dc->dwMagicPrivateEnd = 0;
    std::free(dc);
    return EPDFB_DC_SUCCESS;
}

EPDFB_DC_RET epdfbdc_set_pixel(EPDFB_DC *dc, DWORD x, DWORD y, DWORD value)
{
    CHECK_DC(dc);
    set_pixel(dc, x, y, value, dc->bPixelBits, dc->dwFlags);
    return EPDFB_DC_SUCCESS;
}

EPDFB_DC_RET epdfbdc_draw_line(EPDFB_DC *dc, int x1, int y1, int x2, int y2, DWORD color, uint16_t width)
{
    // A missing object draws nothing rather than write through a null buffer.
    if (!handleOk(dc))
        return EPDFB_DC_OBJECTERR;
    FB_line(dc, x1, y1, x2, y2, color, width);
    return EPDFB_DC_SUCCESS;
}

EPDFB_DC_RET epdfbdc_put_dcimg(EPDFB_DC *dc, EPDFB_DC *src, EPDFB_ROTATE_T rotate, DWORD imgX, DWORD imgY,
                               DWORD imgW, DWORD imgH, DWORD putX, DWORD putY)
{
    CHECK_DC(dc);
    CHECK_DC(src);
    const DWORD W = frameW(dc), H = frameH(dc), Wx = dc->dwFBWExtra, Hx = dc->dwFBHExtra;
    const DWORD ox = dc->dwFBXOffset, oy = dc->dwFBYOffset;
    const DWORD srcW = frameW(src), srcH = frameH(src);
    switch (rotate) {
    case EPDFB_R_90: dc->dwDirtyOffsetStart = imgX * dc->dwDCWidthBytes; dc->dwDirtyOffsetEnd = (imgX + imgW) * dc->dwDCWidthBytes; break;
    case EPDFB_R_180: dc->dwDirtyOffsetStart = (H - imgY - imgH) * dc->dwDCWidthBytes; dc->dwDirtyOffsetEnd = (H - imgY) * dc->dwDCWidthBytes; break;
    case EPDFB_R_270: dc->dwDirtyOffsetStart = (H - imgX - imgW) * dc->dwDCWidthBytes; dc->dwDirtyOffsetEnd = (H - imgX) * dc->dwDCWidthBytes; break;
    default: dc->dwDirtyOffsetStart = imgY * dc->dwDCWidthBytes; dc->dwDirtyOffsetEnd = (imgY + imgH) * dc->dwDCWidthBytes; break;
    }
    for (DWORD h = 0; h < imgH; ++h) {
        for (DWORD w = 0; w < imgW; ++w) {
            if ((dc->dwFlags & EPDFB_DC_FLAG_SKIP_LEFTPIXEL) && w == 0)
                continue;
            if ((dc->dwFlags & EPDFB_DC_FLAG_SKIP_RIGHTPIXEL) && w + 1 == imgW)
                continue;
            const DWORD sx = imgX + w, sy = imgY + h;
            DWORD x, y;
            switch (rotate) {
            case EPDFB_R_90: x = W - h - putY - Wx + ox - 1; y = putX + w + oy; break;
            case EPDFB_R_180: x = W - w - putX - Wx + ox - 1; y = H - h - putY - Hx + oy - 1; break;
            case EPDFB_R_270: x = h + putY + ox; y = H - w - putX - Hx + oy - 1; break;
            default: x = putX + w + ox; y = putY + h + oy; break;
            }
            if (x >= W || y >= H)
                continue;
            const DWORD readX = (dc->dwFlags & EPDFB_DC_FLAG_REVERSEINPDATA) ? W - sx - 1 : sx;
            // Never read outside the source's own frame.
            if (readX >= srcW || sy >= srcH)
                continue;
            DWORD value = get_img_pixelvalue(dc, src->pbDCbuf, src->dwDCSize, src->bPixelBits, readX, sy,
                                             src->dwDCWidthBytes);
            value = pixel_dither(dc, src->bPixelBits, value, sx, sy);
            set_pixel(dc, x, y, value, src->bPixelBits, src->dwFlags);
        }
    }
    return EPDFB_DC_SUCCESS;
}

EPDFB_DC_RET epdfbdc_put_fbimg(EPDFB_DC *dc, EPDFB_IMG *img, EPDFB_ROTATE_T rotate)
{
    CHECK_DC(dc);
    if (img == nullptr || img->pbImgBuf == nullptr)
        return EPDFB_DC_PARAMERR;
    EPDFB_DC *tmp = epdfbdc_create_ex(img->dwW, img->dwH, img->bPixelBits, img->pbImgBuf, dc->dwFlags);
    if (tmp == nullptr)
        return EPDFB_DC_MEMMALLOCFAIL;
    const EPDFB_DC_RET result = epdfbdc_put_dcimg(dc, tmp, rotate, 0, 0, img->dwW, img->dwH, img->dwX, img->dwY);
    epdfbdc_delete(tmp);
    return result;
}

EPDFB_DC_RET epdfbdc_rotate(EPDFB_DC *dc, EPDFB_ROTATE_T rotate)
{
    CHECK_DC(dc);
    if (rotate == EPDFB_R_0)
        return EPDFB_DC_SUCCESS;
    unsigned char *copy = static_cast<unsigned char *>(std::malloc(dc->dwDCSize == 0 ? 1 : dc->dwDCSize));
    if (copy == nullptr) {
        std::fprintf(PP_Err(), "%s(%d): memory not enough !\n", __func__, __LINE__);
        return EPDFB_DC_MEMMALLOCFAIL;
    }
    for (DWORD i = 0; i < dc->dwDCSize; ++i)
        copy[i] = dc->pbDCbuf[i];
    EPDFB_IMG img{0, 0, dc->dwWidth, dc->dwHeight, dc->bPixelBits, 0, copy};
    const EPDFB_DC_RET result = epdfbdc_put_fbimg(dc, &img, rotate);
    std::free(copy);
    return result;
}

EPDFB_DC_RET epdfbdc_get_rotate_active(EPDFB_DC *dc, DWORD *x, DWORD *y, DWORD *w, DWORD *h, EPDFB_ROTATE_T rotate)
{
    CHECK_DC(dc);
    if (x == nullptr || y == nullptr || w == nullptr || h == nullptr)
        return EPDFB_DC_PARAMERR;
    const DWORD W = frameW(dc), H = frameH(dc), Wx = dc->dwFBWExtra, Hx = dc->dwFBHExtra;
    const DWORD X = *x, Y = *y, Wd = *w, Ht = *h;
    switch (rotate) {
    case EPDFB_R_180: *x = W - X - Wd - Wx; *y = H - Y - Ht - Hx; break;
    case EPDFB_R_270: *x = Y; *y = H - Wd - X - Hx; *w = Ht; *h = Wd; break;
    case EPDFB_R_90: *x = W - Y - Ht - Wx; *y = X; *w = Ht; *h = Wd; break;
    default: break;
    }
    return EPDFB_DC_SUCCESS;
}

EPDFB_DC_RET epdfbdc_set_fbxyoffset(EPDFB_DC *dc, DWORD x, DWORD y)
{
    CHECK_DC(dc);
    if (x > frameW(dc)) {
        std::fprintf(PP_Err(), "%s(%d): FBW(%d)<X(%d) !\n", __func__, __LINE__, int(frameW(dc)), int(x));
        return EPDFB_DC_PARAMERR;
    }
    if (y > frameH(dc)) {
        std::fprintf(PP_Err(), "%s(%d): FBH(%d)<Y(%d) !\n", __func__, __LINE__, int(frameH(dc)), int(y));
        return EPDFB_DC_PARAMERR;
    }
    dc->dwFBXOffset = x;
    dc->dwFBYOffset = y;
    return EPDFB_DC_SUCCESS;
}

EPDFB_DC_RET epdfbdc_set_width_height(EPDFB_DC *dc, DWORD fbW, DWORD fbH, DWORD w, DWORD h)
{
    CHECK_DC(dc);
    if (fbW < w) {
        std::fprintf(PP_Err(), "%s(%d): FBW(%d)<W(%d) !\n", __func__, __LINE__, int(fbW), int(w));
        return EPDFB_DC_PARAMERR;
    }
    if (fbH < h) {
        std::fprintf(PP_Err(), "%s(%d): FBH(%d)<H(%d) !\n", __func__, __LINE__, int(fbH), int(h));
        return EPDFB_DC_PARAMERR;
    }
    DWORD rowBytes, size;
    geometry(fbW, fbH, dc->bPixelBits, &rowBytes, &size);
    // A caller's buffer is only known to hold the size it was created with, too.
    if (size > dc->dwDCSize) {
        std::fprintf(PP_Err(), "%s(%d): new DCSize(%d)>original DCSize(%d) !\n", __func__, __LINE__, int(size),
                     int(dc->dwDCSize));
        return EPDFB_DC_PARAMERR;
    }
    dc->dwDCWidthBytes = rowBytes;
    dc->dwDCSize = size;
    dc->dwDirtyOffsetEnd = size;
    dc->dwFBWExtra = fbW - w;
    dc->dwFBHExtra = fbH - h;
    dc->dwWidth = w;
    dc->dwHeight = h;
    return EPDFB_DC_SUCCESS;
}

EPDFB_DC_RET epdfbdc_get_dirty_region(EPDFB_DC *dc, DWORD *start, DWORD *end)
{
    if (!handleOk(dc))
        return EPDFB_DC_OBJECTERR;
    if (start != nullptr)
        *start = dc->dwDirtyOffsetStart;
    if (end != nullptr)
        *end = dc->dwDirtyOffsetEnd;
    dc->dwDirtyOffsetStart = 0;
    dc->dwDirtyOffsetEnd = dc->dwDCSize;
    return EPDFB_DC_SUCCESS;
}

static EPDFB_DC_RET setFlag(EPDFB_DC *dc, DWORD flag, int on)
{
    if (on)
        dc->dwFlags |= flag;
    else
        dc->dwFlags &= ~flag;
    return EPDFB_DC_SUCCESS;
}

EPDFB_DC_RET epdfbdc_set_host_dataswap(EPDFB_DC *dc, int on)
{
    CHECK_DC(dc);
    return setFlag(dc, EPDFB_DC_FLAG_HOST_DATASWAP, on);
}

EPDFB_DC_RET epdfbdc_set_drive_dataswap(EPDFB_DC *dc, int on)
{
    CHECK_DC(dc);
    return setFlag(dc, EPDFB_DC_FLAG_DRIVE_DATASWAP, on);
}

EPDFB_DC_RET epdfbdc_set_skip_pixel(EPDFB_DC *dc, int on, int right)
{
    CHECK_DC(dc);
    return setFlag(dc, right ? EPDFB_DC_FLAG_SKIP_RIGHTPIXEL : EPDFB_DC_FLAG_SKIP_LEFTPIXEL, on);
}

EPDFB_DC_RET epdfbdc_set_flags(EPDFB_DC *dc, DWORD *flags)
{
    CHECK_DC(dc);
    if (flags == nullptr)
        return EPDFB_DC_PARAMERR;
    const DWORD old = dc->dwFlags;
    dc->dwFlags = *flags;
    *flags = old;
    return EPDFB_DC_SUCCESS;
}

EPDFB_DC_RET epdfbdc_get_flags(EPDFB_DC *dc, DWORD *flags)
{
    CHECK_DC(dc);
    if (flags == nullptr)
        return EPDFB_DC_PARAMERR;
    *flags = dc->dwFlags;
    return EPDFB_DC_SUCCESS;
}

// ---- buffer converters ----

static bool fits(size_t need, size_t outSize, const char *function, int line)
{
    if (need > outSize) {
        std::fprintf(PP_Err(), "%s(%d):write buffer too small \n", function, line);
        return false;
    }
    return true;
}

int _fb_gray_8to4(unsigned char *buf, size_t len)
{
    for (size_t k = 0; 2 * k + 1 < len; ++k)
        buf[k] = (unsigned char)((buf[2 * k] & 0xF0) | (buf[2 * k + 1] >> 4));
    return 0;
}

int _fb_gray_4to8(unsigned char *out, size_t outSize, const unsigned char *in, size_t inSize, int swap)
{
    for (size_t i = 0; i < inSize; ++i) {
        if (!fits(2 * i + 2, outSize, __func__, __LINE__))
            return -1;
        const unsigned char hi = in[i] & 0xF0, lo = (unsigned char)((in[i] << 4) & 0xFF);
        out[2 * i] = swap ? lo : hi;
        out[2 * i + 1] = swap ? hi : lo;
    }
    return 0;
}

int _fb_Gray4toRGB565(uint16_t *out, size_t outSize, const unsigned char *in, size_t inSize, int swap)
{
    // outSize counts 16-bit pixels; checked, unlike the device tool.
    for (size_t i = 0; i < inSize; ++i) {
        if (!fits(2 * i + 2, outSize, __func__, __LINE__))
            return -1;
        const uint16_t a = gwGray4toRGB565_TableA[in[i] & 15], b = gwGray4toRGB565_TableA[in[i] >> 4];
        out[2 * i] = swap ? b : a;
        out[2 * i + 1] = swap ? a : b;
    }
    return 0;
}

int _fb_Gray8toRGB565(uint16_t *out, size_t outSize, const unsigned char *in, size_t inSize)
{
    for (size_t i = 0; i < inSize; ++i) {
        if (!fits(i + 1, outSize, __func__, __LINE__))
            return -1;
        out[i] = uint16_t(in[i] << 8);
    }
    return 0;
}

// One 4-bit grey byte per 5-6-5 pixel, by the usual luma weights.
int _fb_RGB565toGray4(unsigned char *out, size_t outSize, const uint16_t *in, size_t inPixels)
{
    for (size_t i = 0; i < inPixels; ++i) {
        if (!fits(i + 1, outSize, __func__, __LINE__))
            return -1;
        const unsigned r = ((in[i] >> 11) & 31) * 255 / 31, g = ((in[i] >> 5) & 63) * 255 / 63, b = (in[i] & 31) * 255 / 31;
        out[i] = (unsigned char)(((r * 299 + g * 587 + b * 114) / 1000) >> 4);
    }
    return 0;
}

EPDFB_DC_RET epdfbdc_dcbuf_to_RGB565(EPDFB_DC *dc, uint16_t *out, size_t outPixels)
{
    if (!handleOk(dc))
        return EPDFB_DC_OBJECTERR;
    if (out == nullptr)
        return EPDFB_DC_PARAMERR;
    return _fb_Gray4toRGB565(out, outPixels, const_cast<const unsigned char *>(dc->pbDCbuf), dc->dwDCSize,
                             int(dc->dwFlags & EPDFB_DC_FLAG_HOST_DATASWAP)) == 0
               ? EPDFB_DC_SUCCESS
               : EPDFB_DC_PARAMERR;
}

EPDFB_DC_RET epdfbdc_fbimg_normallize(EPDFB_DC *dc, EPDFB_IMG *img)
{
    if (!handleOk(dc))
        return EPDFB_DC_OBJECTERR;
    if (img == nullptr || img->pbImgBuf == nullptr)
        return EPDFB_DC_PARAMERR;
    const size_t pixels = size_t(img->dwW) * img->dwH;
    if (img->bPixelBits == 8 && dc->bPixelBits == 4) {
        _fb_gray_8to4(img->pbImgBuf, pixels);
        img->bPixelBits = 4;
        return EPDFB_DC_SUCCESS;
    }
    if (img->bPixelBits == 16 && dc->bPixelBits == 4) {
        uint16_t *copy = static_cast<uint16_t *>(std::malloc(pixels * 2 + 2));
        if (copy == nullptr)
            return EPDFB_DC_MEMMALLOCFAIL;
        std::memcpy(copy, img->pbImgBuf, pixels * 2);
        _fb_RGB565toGray4(img->pbImgBuf, pixels * 2, copy, pixels);
        std::free(copy);
        return EPDFB_DC_SUCCESS;
    }
    // Expanding would write past an image buffer of the current size.
    return EPDFB_DC_PIXELBITSNOTSUPPORT;
}

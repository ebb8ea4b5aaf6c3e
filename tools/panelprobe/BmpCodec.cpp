#include "BmpCodec.h"
#include "PanelIo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Largest pixel area taken from a file: far beyond any panel, well within memory.
constexpr uint64_t kMaxImageBytes = 64ull * 1024 * 1024;
constexpr uint32_t kMaxColorTable = 1024 * 1024;

struct FileHeader {
    unsigned char type[2];
    uint32_t size;
    uint32_t offBits;
};

struct InfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compress;
    uint32_t sizeImage;
};

uint32_t le32(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }
void put32(unsigned char *p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i)); }
void put16(unsigned char *p, uint16_t v) { p[0] = (unsigned char)v; p[1] = (unsigned char)(v >> 8); }

int get_bmp_header(FILE *file, FileHeader *fh, InfoHeader *ih)
{
    if (file == nullptr || fh == nullptr || ih == nullptr) {
        std::fprintf(PP_Out(), "%s: input param is null\n", __func__);
        return -1;
    }
    unsigned char bytes[54] = {};
    std::fseek(file, 0, SEEK_SET);
    size_t got = std::fread(bytes, 14, 1, file);
    if (got == 0) {
        std::fprintf(PP_Out(), "%s: fail to read bmp file header, ret=%lu, size=%ld\n", __func__, (unsigned long)got, 14L);
        return -2;
    }
    got = std::fread(bytes + 14, 40, 1, file);
    if (got == 0) {
        // A truncated header is not taken half-read.
        std::fprintf(PP_Out(), "%s: fail to read bmp info header, ret=%lu, size=%ld\n", __func__, (unsigned long)got, 40L);
        return -3;
    }
    fh->type[0] = bytes[0];
    fh->type[1] = bytes[1];
    fh->size = le32(bytes + 2);
    fh->offBits = le32(bytes + 10);
    ih->size = le32(bytes + 14);
    ih->width = int32_t(le32(bytes + 18));
    ih->height = int32_t(le32(bytes + 22));
    ih->planes = le16(bytes + 26);
    ih->bitCount = le16(bytes + 28);
    ih->compress = le32(bytes + 30);
    ih->sizeImage = le32(bytes + 34);
    if (ih->sizeImage == 0)
        ih->sizeImage = uint32_t(uint32_t(ih->width) * uint32_t(ih->height) * ih->bitCount) >> 3;
    std::fprintf(PP_Out(), "[BMP] read bmp header successfully\n");
    return 0;
}

// Refuses what the unsigned reader would misread: top-down or negative sizes, a
// data offset inside the headers, pixel areas beyond reason or larger than the
// stated image size.
bool headersUsable(const FileHeader &fh, const InfoHeader &ih)
{
    if (ih.width <= 0 || ih.height <= 0 || fh.offBits < 54 || fh.offBits - 54 > kMaxColorTable)
        return false;
    const uint64_t needed = uint64_t(uint32_t(ih.width)) * uint32_t(ih.height) * ih.bitCount / 8;
    if (needed > kMaxImageBytes || ih.sizeImage > kMaxImageBytes)
        return false;
    if ((ih.bitCount == 8 || ih.bitCount == 16 || ih.bitCount == 24 || ih.bitCount == 32) && ih.sizeImage < needed)
        return false;
    return true;
}

void fillInfo(const FileHeader &fh, const InfoHeader &ih, BMP_INFO *info)
{
    info->width = uint32_t(ih.width);
    info->height = uint32_t(ih.height);
    info->bit_count = ih.bitCount;
    info->image_size = ih.sizeImage;
    info->color_tbl_size = fh.offBits - 54;
}

int convert(const unsigned char *src, const BMP_INFO *si, const unsigned char *table, uint32_t tableSize,
            unsigned char *out, const BMP_INFO *oi)
{
    std::fprintf(PP_Out(), "%s: source image width=%lu, height=%lu, bpp=%u\n", __func__, (unsigned long)si->width,
                 (unsigned long)si->height, unsigned(si->bit_count));
    std::fprintf(PP_Out(), "%s: dest image width=%lu, height=%lu, bpp=%u\n", __func__, (unsigned long)oi->width,
                 (unsigned long)oi->height, unsigned(oi->bit_count));
    if (oi->width != si->width || oi->height != si->height) {
        std::fprintf(PP_Out(), "src and dest config error, maybe you need to scaler image\n \n");
        return -2;
    }
    const unsigned outBits = oi->bit_count;
    if (outBits != 32 && outBits != 8 && outBits != 16) {
        std::fprintf(PP_Out(), "this program no support %d-bit output format\n", int(outBits));
        return -7;
    }
    const unsigned srcBits = si->bit_count;
    const int col = outBits == 32 ? 0 : (outBits == 8 ? 1 : 2);
    switch (srcBits) {
    case 8:
        if (outBits == 16) {
            std::fprintf(PP_Out(), "this program no support 8bpp to 16bpp\n");
            return -7;
        }
        if (table == nullptr) {
            std::fprintf(PP_Out(), "%s: 8-bit bmp picture, no color table, maybe error\n", __func__);
            return col == 0 ? -3 : -5;
        }
        break;
    case 16: {
        static const int codes[3] = {-4, -6, -8};
        std::fprintf(PP_Out(), col == 2 ? "this program no support 16bpp to 16bpp\n" : "this program no support 16-bit bmp\n");
        return codes[col];
    }
    case 24:
        break;
    case 32:
        if (outBits == 16) {
            std::fprintf(PP_Out(), "this program no support 32bpp to 16bpp\n");
            return -32;
        }
        break;
    default:
        return -1;
    }
    const uint32_t w = si->width, h = si->height, bpp = srcBits / 8;
    if (srcBits == 24 && outBits != 8)
        std::fprintf(PP_Out(), "%s: height=%lu, width=%lu\n", outBits == 32 ? "conver_24bit_bmp_to_argb" : "conver_24bit_bmp_to_rgb565",
                     (unsigned long)h, (unsigned long)w);
    if (srcBits == 24 && outBits == 16)
        std::memset(out, 0xFF, size_t(w) * h * 2);
    const uint32_t entries = tableSize / 4;
    size_t o = 0;
    for (uint32_t r = h; r-- > 0;) {
        const unsigned char *row = src + size_t(r) * w * bpp;
        for (uint32_t x = 0; x < w; ++x) {
            const unsigned char *p = row + size_t(x) * bpp;
            unsigned b, g, rd, a;
            if (srcBits == 8) {
                if (p[0] >= entries) {
                    std::fprintf(PP_Out(), "%s: palette index %u beyond %u entries\n", __func__, unsigned(p[0]), unsigned(entries));
                    return kBmpBadIndex;
                }
                const unsigned char *e = table + 4 * size_t(p[0]);
                b = e[0]; g = e[1]; rd = e[2]; a = e[3];
            } else {
                b = p[0]; g = p[1]; rd = p[2]; a = srcBits == 32 ? p[3] : 255;
            }
            if (outBits == 32) {
                out[o++] = (unsigned char)b; out[o++] = (unsigned char)g; out[o++] = (unsigned char)rd; out[o++] = (unsigned char)a;
            } else if (outBits == 8) {
                out[o++] = (unsigned char)((b + g + rd) / 3);
            } else {
                const uint16_t v = uint16_t((rd >> 3) | (g >> 2) << 5 | (b >> 3) << 11);
                out[o++] = (unsigned char)v;
                out[o++] = (unsigned char)(v >> 8);
            }
        }
    }
    return 0;
}

} // namespace

int get_bmp_data_info(const char *path, BMP_INFO *info)
{
    if (path == nullptr || info == nullptr) {
        std::fprintf(PP_Out(), "%s: input param is null\n", __func__);
        return -1;
    }
    FILE *file = std::fopen(path, "rb");
    FileHeader fh;
    InfoHeader ih;
    if (get_bmp_header(file, &fh, &ih) != 0 || !headersUsable(fh, ih)) {
        std::fprintf(PP_Out(), "%s: fail to get bmp file(%s) header\n", __func__, path);
        if (file != nullptr)
            std::fclose(file);
        return -3;
    }
    fillInfo(fh, ih, info);
    std::fclose(file);
    return 0;
}

int decode_bmp_picture(const char *path, unsigned char *image_data, BMP_INFO *img_info)
{
    if (path == nullptr || image_data == nullptr || img_info == nullptr) {
        std::fprintf(PP_Out(), "%s: input param is null\n", __func__);
        return -1;
    }
    FILE *file = std::fopen(path, "rb");
    FileHeader fh;
    InfoHeader ih;
    if (get_bmp_header(file, &fh, &ih) != 0 || !headersUsable(fh, ih)) {
        std::fprintf(PP_Out(), "%s: fail to get bmp file(%s) header\n", __func__, path);
        if (file != nullptr)
            std::fclose(file);
        return -3;
    }
    BMP_INFO si;
    fillInfo(fh, ih, &si);
    std::vector<unsigned char> table;
    if (si.color_tbl_size != 0) {
        table.resize(si.color_tbl_size);
        std::fseek(file, 54, SEEK_SET);
        if (std::fread(table.data(), 1, table.size(), file) != table.size()) {
            std::fprintf(PP_Out(), "%s: fail to get bmp file(%s) color table\n", __func__, path);
            std::fclose(file);
            return -5;
        }
        std::fprintf(PP_Out(), "[BMP] read bmp file color table successfully\n");
    } else {
        std::fprintf(PP_Out(), "there is no color table\n");
    }
    std::vector<unsigned char> pixels(si.image_size);
    std::fprintf(PP_Out(), "bmp_get_image_data: offset=%lu, size=%lu\n", (unsigned long)fh.offBits, (unsigned long)si.image_size);
    // A file shorter than its stated pixel data is refused, not read past.
    if (std::fseek(file, long(fh.offBits), SEEK_SET) != 0 ||
        std::fread(pixels.data(), 1, pixels.size(), file) != pixels.size()) {
        std::fprintf(PP_Out(), "%s: fail to get image data, offset=%lu, size=%lu\n", __func__, (unsigned long)fh.offBits,
                     (unsigned long)si.image_size);
        std::fclose(file);
        return -7;
    }
    std::fclose(file);
    std::fprintf(PP_Out(), "[BMP] read bmp file image data successfully\n");
    std::fprintf(PP_Out(), "%s: get image data ok, size = 0x%x\n", __func__, unsigned(si.image_size));
    const int result = convert(pixels.data(), &si, table.empty() ? nullptr : table.data(), uint32_t(table.size()),
                               image_data, img_info);
    if (result != 0)
        std::fprintf(PP_Out(), "%s: convert bmp data to argb format error(ret=%d)\n", __func__, result);
    return result;
}

int save_as_bmp(const char *path, const unsigned char *src_buf, BMP_INFO src_info)
{
    if (path == nullptr || src_buf == nullptr) {
        std::fprintf(PP_Out(), "%s: input param is null\n", __func__);
        return -1;
    }
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(PP_Out(), "%s: cannot create %s\n", __func__, path);
        return kBmpCannotCreate;
    }
    if (src_info.bit_count != 8) {
        std::fprintf(PP_Out(), "this program not support other bit count(%lu), but support 8-bit\n", (unsigned long)src_info.bit_count);
        std::fclose(file);
        return -3;
    }
    const uint64_t imageSize = uint64_t(src_info.width) * src_info.height * 3;
    if (imageSize > kMaxImageBytes) {
        std::fprintf(PP_Out(), "%s: alloc memory fail\n", __func__);
        std::fclose(file);
        return -4;
    }
    unsigned char header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    put32(header + 2, uint32_t(54 + imageSize));
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, src_info.width);
    put32(header + 22, src_info.height);
    put16(header + 26, 1);
    put16(header + 28, 24);
    put32(header + 34, uint32_t(imageSize));
    std::vector<unsigned char> data(static_cast<size_t>(imageSize));
    const uint32_t w = src_info.width, h = src_info.height;
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t x = 0; x < w; ++x) {
            const unsigned char g = src_buf[size_t(r) * w + x];
            unsigned char *p = data.data() + (size_t(h - 1 - r) * w + x) * 3;
            p[0] = p[1] = p[2] = g;
        }
    std::fwrite(header, 1, sizeof(header), file);
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
    return 0;
}

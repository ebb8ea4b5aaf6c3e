#pragma once
// Uncompressed BMP pictures: reading into 32-bit, 8-bit grey or 5-6-5 buffers and
// writing grey buffers as 24-bit files. Rows are unpadded, as this codec writes them.
#include <cstdint>

typedef struct {
    uint32_t width;
    uint32_t height;
    uint16_t bit_count;
    uint32_t image_size;
    uint32_t color_tbl_size;
} BMP_INFO;

// A rectangle by its first and last column and row.
typedef struct {
    uint32_t x0, y0, x1, y1;
} RECT;

int get_bmp_data_info(const char *path, BMP_INFO *info);
int decode_bmp_picture(const char *path, unsigned char *image_data, BMP_INFO *img_info);
int save_as_bmp(const char *path, const unsigned char *src_buf, BMP_INFO src_info);

// Result of a decode whose headers describe more pixels than this codec will take.
constexpr int kBmpRefused = -3;
// Result of a conversion that met a palette index past the colour table.
constexpr int kBmpBadIndex = -9;
// Result of save_as_bmp when the file cannot be created.
constexpr int kBmpCannotCreate = -6;

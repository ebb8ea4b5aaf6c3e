#pragma once
// The panel's standard test pictures as 8-bit grey buffers and BMP files, and
// rectangles of a picture buffer set to one grey level.
#include "BmpCodec.h"

#include <cstdint>

typedef int (*IMG_FUNC)(unsigned char *buf, uint32_t height, uint32_t width);


int create_gray_16level_row_image_func(unsigned char *buf, uint32_t height, uint32_t width);
int create_gray_16level_col_image_func(unsigned char *buf, uint32_t height, uint32_t width);
int create_black_white_interphase_image_func(unsigned char *buf, uint32_t height, uint32_t width);
int create_white_black_interphase_image_func(unsigned char *buf, uint32_t height, uint32_t width);
int create_white_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width);
int create_black_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width);
int create_four_point_image_func(unsigned char *buf, uint32_t height, uint32_t width);
int create_G29_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width);
int create_G30_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width);
int create_G31_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width);
void full_in_rectangle(unsigned char *buf, uint32_t height, uint32_t width, uint32_t x_top, uint32_t y_top,
                       uint32_t x_bot, uint32_t y_bot, unsigned char color);
int create_bmp_picture(const char *path, IMG_FUNC func, BMP_INFO src_info);
int init_all_bmp_file();
int clear_image_data(unsigned char *image, unsigned char bpp, uint32_t image_data, uint32_t screen_width,
                     uint32_t screen_height);
int init_rect_image_data(unsigned char *image, unsigned char bpp, uint32_t image_data, RECT img_rect,
                         uint32_t screen_width, uint32_t screen_height);

#include "TestImages.h"
#include "PanelProbe.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#define CHECK_BUF(buf)                                                                                              \
    do {                                                                                                            \
        if ((buf) == nullptr) {                                                                                     \
            std::fprintf(PP_Out(), "%s: input param is null\n", __func__);                                          \
            return -1;                                                                                              \
        }                                                                                                           \
    } while (0)

namespace {

int fill(unsigned char *buf, uint32_t height, uint32_t width, unsigned char value)
{
    std::memset(buf, value, size_t(height) * width);
    return 0;
}

void chequer(unsigned char *buf, uint32_t height, uint32_t width, bool blackFirst)
{
    std::memset(buf, 255, size_t(height) * width);
    const uint32_t squares = width / 50;
    for (uint32_t y = 0; y < height; ++y) {
        unsigned char value = ((y / 50) % 2 == 0) == blackFirst ? 0 : 255;
        for (uint32_t s = 0; s < squares; ++s) {
            std::memset(buf + size_t(y) * width + size_t(s) * 50, value, 50);
            value = (unsigned char)(255 - value);
        }
    }
}

} // namespace

int create_gray_16level_row_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    fill(buf, height, width, 255);
    const uint32_t band = height / 16;
    for (uint32_t k = 0; k < 16; ++k)
        std::memset(buf + size_t(k) * band * width, int(16 * k), size_t(band) * width);
    return 0;
}

int create_gray_16level_col_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    fill(buf, height, width, 255);
    const uint32_t band = width / 16;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t k = 0; k < 16; ++k)
            std::memset(buf + size_t(y) * width + size_t(k) * band, int(16 * k), band);
    return 0;
}

int create_black_white_interphase_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    chequer(buf, height, width, true);
    return 0;
}

int create_white_black_interphase_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    chequer(buf, height, width, false);
    return 0;
}

int create_white_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    return fill(buf, height, width, 255);
}

int create_black_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    return fill(buf, height, width, 0);
}

void full_in_rectangle(unsigned char *buf, uint32_t height, uint32_t width, uint32_t x_top, uint32_t y_top,
                       uint32_t x_bot, uint32_t y_bot, unsigned char color)
{
    // Kept inside the buffer: corners of a screen smaller than a square are cut.
    if (x_bot > width) x_bot = width;
    if (y_bot > height) y_bot = height;
    for (uint32_t y = y_top; y < y_bot; ++y)
        for (uint32_t x = x_top; x < x_bot; ++x)
            buf[size_t(y) * width + x] = color;
}

int create_four_point_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    fill(buf, height, width, 255);
    const uint32_t right = width >= 50 ? width - 50 : 0, bottom = height >= 50 ? height - 50 : 0;
    full_in_rectangle(buf, height, width, 0, 0, 50, 50, 0);
    full_in_rectangle(buf, height, width, right, 0, width, 50, 0);
    full_in_rectangle(buf, height, width, 0, bottom, 50, height, 0);
    full_in_rectangle(buf, height, width, right, bottom, width, height, 0);
    return 0;
}

int create_G29_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    return fill(buf, height, width, 232);
}

int create_G30_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    return fill(buf, height, width, 240);
}

int create_G31_screen_image_func(unsigned char *buf, uint32_t height, uint32_t width)
{
    CHECK_BUF(buf);
    return fill(buf, height, width, 248);
}

int create_bmp_picture(const char *path, IMG_FUNC func, BMP_INFO src_info)
{
    if (path == nullptr || func == nullptr) {
        std::fprintf(PP_Out(), "%s: input param is null\n", __func__);
        return -1;
    }
    if (FILE *existing = std::fopen(path, "rb")) {
        std::fclose(existing);
        std::fprintf(PP_Out(), "%s is exist\n", path);
        return 0;
    }
    src_info.bit_count = 8;
    const size_t size = size_t(src_info.height) * src_info.width;
    unsigned char *buffer = static_cast<unsigned char *>(std::malloc(size == 0 ? 1 : size));
    if (buffer == nullptr) {
        std::fprintf(PP_Out(), "%s: fail to alloc memory, size=%lu\n", __func__, (unsigned long)size);
        return -2;
    }
    int ret = func(buffer, src_info.height, src_info.width);
    if (ret != 0) {
        std::fprintf(PP_Out(), "%s: create image data error, ret=%d\n", __func__, ret);
        std::free(buffer);
        return -3;
    }
    ret = save_as_bmp(path, buffer, src_info);
    std::free(buffer);
    if (ret != 0) {
        std::fprintf(PP_Out(), "%s: save as bmp file error, ret=%d\n", __func__, ret);
        return -4;
    }
    return 0;
}

int init_all_bmp_file()
{
    static const struct {
        const char *name;
        IMG_FUNC func;
    } kPictures[] = {
        {"gray_16level_row.bmp", create_gray_16level_row_image_func},
        {"gray_16level_col.bmp", create_gray_16level_col_image_func},
        {"black_white_inter.bmp", create_black_white_interphase_image_func},
        {"white_black_inter.bmp", create_white_black_interphase_image_func},
        {"white_screen.bmp", create_white_screen_image_func},
        {"black_screen.bmp", create_black_screen_image_func},
        {"four_point.bmp", create_four_point_image_func},
        {"g29.bmp", create_G29_screen_image_func},
        {"g30.bmp", create_G30_screen_image_func},
        {"g31.bmp", create_G31_screen_image_func},
    };
    unsigned w = 0, h = 0;
    get_screen_info(&w, &h);
    const BMP_INFO info{w, h, 8, 0, 0};
    std::fprintf(PP_Out(), "Initial BMP file, please wait\n");
    int ret = 0;
    for (const auto &p : kPictures) {
        char path[256];
        std::snprintf(path, sizeof(path), "%s%s", PP_TestPath("/data/bmp/").c_str(), p.name);
        std::fprintf(PP_Out(), "create %s picture\n", path);
        ret = create_bmp_picture(path, p.func, info);
        if (ret != 0) {
            std::fprintf(PP_Out(), "%s: create %s file fail\n", __func__, path);
            break;
        }
    }
    std::fprintf(PP_Out(), "\nInitial BMP file done\n");
    return ret;
}

int clear_image_data(unsigned char *image, unsigned char bpp, uint32_t image_data, uint32_t screen_width,
                     uint32_t screen_height)
{
    const unsigned char v = (unsigned char)image_data;
    const size_t pixels = size_t(screen_width) * screen_height;
    if (image == nullptr)
        return 0;
    if (bpp == 8) {
        std::memset(image, v, pixels);
    } else if (bpp == 32) {
        const uint32_t value = 0xFF000000u + v * 0x10000u + v * 0x100u + v;
        for (size_t i = 0; i < pixels; ++i)
            std::memcpy(image + 4 * i, &value, 4);
    } else {
        std::fprintf(PP_Out(), "unkown bpp(=%d)\n", int(bpp));
    }
    return 0;
}

int init_rect_image_data(unsigned char *image, unsigned char bpp, uint32_t image_data, RECT r, uint32_t screen_width,
                         uint32_t screen_height)
{
    unsigned W = 0, H = 0;
    get_screen_info(&W, &H);
    if (image == nullptr) {
        std::fprintf(PP_Out(), "%s: input param is null\n", __func__);
        return -1;
    }
    if (screen_width != W || screen_height != H) {
        std::fprintf(PP_Out(), "%s: sorry! this program just support %d x %d image size\n", __func__, int(W), int(H));
        std::fprintf(PP_Out(), "%s: width=%lu, height=%lu\n", __func__, (unsigned long)screen_width,
                     (unsigned long)screen_height);
        return -2;
    }
    if (r.x0 >= W || r.x1 >= W || r.y0 >= H || r.y1 >= H) {
        std::fprintf(PP_Out(), "%s: pos is large than screen size\n", __func__);
        return -3;
    }
    // A reversed rectangle names the same area.
    if (r.x0 > r.x1) std::swap(r.x0, r.x1);
    if (r.y0 > r.y1) std::swap(r.y0, r.y1);
    const unsigned char v = (unsigned char)image_data;
    if (bpp == 8) {
        for (uint32_t y = r.y0; y <= r.y1; ++y)
            std::memset(image + size_t(y) * W + r.x0, v, r.x1 - r.x0 + 1);
    } else if (bpp == 32) {
        const uint32_t value = 0xFF000000u + v * 0x10000u + v * 0x100u + v;
        for (uint32_t y = r.y0; y <= r.y1; ++y)
            for (uint32_t x = r.x0; x <= r.x1; ++x)
                std::memcpy(image + 4 * (size_t(y) * screen_width + x), &value, 4);
    } else {
        std::fprintf(PP_Out(), "%s: this bpp(%d) is not support\n", __func__, int(bpp));
        return -4;
    }
    return 0;
}

#pragma once
// Allwinner e-ink path: ION frame buffers, display layers, the B810 image
// configuration, flush requests, panel temperature and a background picture
// kept across runs in System V shared memory.
#include "BmpCodec.h"

#include <cstddef>
#include <cstdint>

// The record stored in the shared info segment: 28 bytes on every ABI, the
// buffer address kept as the 32-bit word the device stores.
struct bgshm_record {
    int32_t iInfoSize;
    int32_t iInfoVer;
    int32_t iWidth, iHeight, iBitsPerPixel;
    uint32_t dwBufferSize;
    uint32_t dwBufferAddr;
};
static_assert(sizeof(bgshm_record) == 28);

struct bgshm_info {
    int iInfoSize, iInfoVer, iWidth, iHeight, iBitsPerPixel;
    uint32_t dwBufferSize;
    unsigned char *pbBuffer;
};

#if UINTPTR_MAX == 0xFFFFFFFF
// On the device the in-memory description has the stored record's layout.
static_assert(sizeof(bgshm_info) == 28 && offsetof(bgshm_info, pbBuffer) == offsetof(bgshm_record, dwBufferAddr));
#endif

struct ion_allocation_data {
    uint32_t len, align, heap_id_mask, flags, handle;
};
struct ion_allocation_data_b810 {
    uint64_t len;
    uint32_t heap_id_mask, flags;
    int32_t fd;
    uint32_t handle;
};
struct ion_handle_data {
    uint32_t handle;
};
struct ion_fd_data {
    uint32_t handle;
    int32_t fd;
};
static_assert(sizeof(ion_allocation_data) == 20);
static_assert(sizeof(ion_allocation_data_b810) == 24);
static_assert(sizeof(ion_fd_data) == 8);

struct disp_rect {
    int32_t x, y;
    uint32_t width, height;
};
struct disp_rect64 {
    int64_t x, y, width, height;
};
struct disp_rectsz {
    uint32_t width, height;
};
struct disp_fb_info2 {
    int32_t fd;
    int32_t y8_fd;
    disp_rectsz size[3];
    uint32_t align[3];
    int32_t format;
    int32_t color_space;
    int32_t trd_right_fd;
    int32_t pre_multiply;
    disp_rect64 crop;
    int32_t flags;
    int32_t scan;
    int32_t eotf;
    int32_t depth;
    uint32_t fbd_en;
    int32_t metadata_fd;
    uint32_t metadata_size;
    uint32_t metadata_flag;
};
struct disp_atw_info {
    int32_t used, mode;
    uint32_t b_row, b_col;
    int32_t cof_fd;
};
struct disp_layer_info2 {
    int32_t mode;
    unsigned char zorder, alpha_mode, alpha_value;
    disp_rect screen_win;
    bool b_trd_out;
    int32_t out_trd_mode;
    union {
        uint32_t color;
        disp_fb_info2 fb;
    };
    uint32_t id;
    disp_atw_info atw;
};
struct disp_layer_config2 {
    disp_layer_info2 info;
    bool enable;
    uint32_t channel;
    uint32_t layer_id;
};

enum upd_pixel_fmt { EINK_RGB888 = 0, EINK_Y8 = 9, EINK_Y5 = 10, EINK_Y4 = 11, EINK_Y3 = 14 };
enum eink_dither_mode { QUANTIZATION = 0, FLOYD_STEINBERG = 1, ATKINSON = 2, ORDERED = 3, SIERRA_LITE = 4, BURKES = 5 };

struct upd_win {
    uint32_t left, top, right, bottom;
};
struct eink_img {
    int32_t fd;
    uint32_t paddr; // a device address: 32-bit on the device
    uint32_t pitch;
    bool win_calc_en;
    bool upd_all_en;
    uint32_t upd_mode;
    upd_win win;
    struct {
        uint32_t width, height, align;
    } size;
    upd_pixel_fmt out_fmt;
    eink_dither_mode dither_mode;
    uint32_t eink_hist[32];
};
struct eink_upd_cfg {
    uint32_t order;
    eink_img img;
    bool force_fresh;
};

int bgshm_info_get(bgshm_info *info);
int bgshm_info_set(bgshm_info *info);
int bgshm_info_release(bgshm_info *info);
// Removes both background segments (tests start from none).
void bgshm_remove_all();

unsigned char *ion_memory_request(int *fd, uint32_t size);
unsigned char *ion_memory_request_b810(int *fd, uint32_t size);
int ion_memory_release(int fd);
int ion_memory_release_b810(int fd);

unsigned long disp_mem_creat(unsigned long mem_size, int disp_hd, unsigned long mem_id);
unsigned long disp_mem_get(int disp_hd, unsigned long mem_id);
int disp_mem_del(unsigned long mem_size, int disp_hd, unsigned long mem_id);
int disp_init_layer_config(uint32_t scn_w, uint32_t scn_h);
int disp_layer_set_fb_fd(int layer, int fd);
int disp_layer_set_fb_y8fd(int layer, int fd);
const disp_layer_config2 *disp_layer_config_table();
int eink_init_config();
int flush_framebuffer_to_eink_ex2(uint32_t mode, RECT rect, int disp_hd, int wait, int *frameId, int rotate);
int flush_framebuffer_to_eink_ex(uint32_t mode, RECT rect, int disp_hd, int wait, int *frameId);
int flush_framebuffer_to_eink(uint32_t mode, RECT rect, int disp_hd);
int flush_framebuffer_to_eink_ex_b810(uint32_t mode, RECT rect, int disp_hd, int wait, int *frameId);
int eink_skip_overlap(int skip, int disp_hd);
int set_eink_temperature(int temp);
int get_eink_temperature(int *temp);
int update_image_to_framebuffer(unsigned long fb_id, const unsigned char *image_data, unsigned long data_size);
int show_bmp_picture(uint32_t mode, const char *path, int disp_hd);
void dump_memory(const unsigned char *mem, unsigned long size, const char *name);
// Frees the B810 image configuration (process end).
void eink_release_config();

#include "AwEink.h"
#include "PanelProbe.h"
#include "QvrDevIo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {

struct test_info_t {
    ion_allocation_data alloc_data;
    ion_allocation_data_b810 alloc_data_b810;
    ion_handle_data handle_data;
    ion_fd_data fd_data;
    unsigned char *virt_addr;
    int ion_fd;
    int fb_shmid;
    int info_type;
    unsigned char *pbMMap;
    size_t mapLength;
};

test_info_t gInfo{{}, {}, {}, {0, -1}, nullptr, -1, -1, 0, nullptr, 0};
test_info_t *gptGInfo = &gInfo;
disp_layer_config2 layer_config[16];
eink_img *cur_img = nullptr;
eink_upd_cfg *eink_cfg = nullptr;
uint32_t iFrameID = 1;
bgshm_record *gInfoSegment = nullptr;

// The device's segment keys; a test variant keys its segments by its test root.
key_t infoKey()
{
    const char *root = PP_Env().testRoot;
    return root != nullptr ? ftok(root, 0x09) : key_t(0x309);
}

key_t bufferKey()
{
    const char *root = PP_Env().testRoot;
    return root != nullptr ? ftok(root, 0x9A) : key_t(0x29A);
}

int ioctlArgs(int fd, unsigned long request, unsigned long *args)
{
    return PP_Io()->ioctl(fd, request, args);
}

int _bgshm_info(bgshm_info *info, int iSet)
{
    const int infoId = shmget(infoKey(), 4096, 0644 | (iSet ? IPC_CREAT : 0));
    if (infoId < 0) {
        std::fprintf(PP_Err(), "shmget info failed !\n: %s\n", std::strerror(errno));
        return -1;
    }
    void *infoAddr = shmat(infoId, nullptr, 0);
    if (infoAddr == reinterpret_cast<void *>(-1)) {
        std::fprintf(PP_Err(), "bg buffer shm info get failed !\n");
        return -1;
    }
    bgshm_record *stored = static_cast<bgshm_record *>(infoAddr);
    int result = 0;
    if (iSet) {
        info->iInfoSize = 28;
        info->iInfoVer = 1;
        stored->iInfoSize = 28;
        stored->iInfoVer = 1;
        stored->iWidth = info->iWidth;
        stored->iHeight = info->iHeight;
        stored->iBitsPerPixel = info->iBitsPerPixel;
        stored->dwBufferSize = info->dwBufferSize;
    } else {
        if (stored->iInfoSize != 28) {
            std::fprintf(PP_Err(), "bg shm struct size not match !\n");
            shmdt(infoAddr);
            return -2;
        }
        if (stored->iInfoVer != 1) {
            std::fprintf(PP_Err(), "bg shm format version not match !\n");
            shmdt(infoAddr);
            return -3;
        }
        result = info->iBitsPerPixel != stored->iBitsPerPixel ? 1 : 0;
        info->iInfoSize = stored->iInfoSize;
        info->iInfoVer = stored->iInfoVer;
        info->iWidth = stored->iWidth;
        info->iHeight = stored->iHeight;
        info->iBitsPerPixel = stored->iBitsPerPixel;
        info->dwBufferSize = stored->dwBufferSize;
    }
    const uint32_t pages = stored->dwBufferSize / 4096 + 1;
    std::fprintf(PP_Out(), "%s(%d),buffer PagesSize=%d,pages=%d\n", __func__, __LINE__, int(pages * 4096), int(pages));
    const int bufferId = shmget(bufferKey(), size_t(pages) * 4096, 0644 | (iSet ? IPC_CREAT : 0));
    if (bufferId < 0) {
        std::fprintf(PP_Err(), "shmget buffer failed !\n: %s\n", std::strerror(errno));
        shmdt(infoAddr);
        return -1;
    }
    void *bufferAddr = shmat(bufferId, nullptr, 0);
    if (bufferAddr == reinterpret_cast<void *>(-1)) {
        std::fprintf(PP_Err(), "bg shm(%d) buffer get failed !\n", bufferId);
        shmdt(infoAddr);
        return -1;
    }
    stored->dwBufferAddr = uint32_t(reinterpret_cast<uintptr_t>(bufferAddr));
    std::fprintf(PP_Err(), "%s %s(id=%d): BW w=%d,h=%d,bits=%d,shm addr@%p , info addr@%p\n", iSet ? "Set" : "Get",
                 __func__, bufferId, stored->iWidth, stored->iHeight, stored->iBitsPerPixel, bufferAddr,
                 static_cast<void *>(info->pbBuffer));
    info->pbBuffer = static_cast<unsigned char *>(bufferAddr);
    // The info segment stays attached until the process ends (one attachment kept).
    if (gInfoSegment != nullptr)
        shmdt(gInfoSegment);
    gInfoSegment = stored;
    return result;
}

unsigned char *ionRequest(int *fd, uint32_t size, bool b810)
{
    test_info_t &g = *gptGInfo;
    const int ionFd = PP_Io()->open("/dev/ion", O_RDWR, 0);
    if (ionFd < 0) {
        std::fprintf(PP_Out(), "%s(%d) err: open %s dev failed\n", __func__, __LINE__, "/dev/ion");
        return nullptr;
    }
    std::fprintf(PP_Out(), "%s(%d): ion_fd %d\n", __func__, __LINE__, ionFd);
    int bufferFd = -1;
    if (b810) {
        ion_allocation_data_b810 alloc{size, 1, 1, -1, 0};
        std::fprintf(PP_Out(), "%s(%d): ION_HEAP_TYPE %x, alloc_data.heap_id_mask 0x%x\n", __func__, __LINE__, 1, 1);
        const int r = PP_Io()->ioctl(ionFd, 0xC0184900, &alloc);
        if (r < 0) {
            std::fprintf(PP_Out(), "%s(%d): ION_IOC_ALLOC_B810 err, ret %d, handle %p\n", __func__, __LINE__, r,
                         reinterpret_cast<void *>(uintptr_t(alloc.handle)));
            PP_Io()->close(ionFd);
            return g.pbMMap;
        }
        std::fprintf(PP_Out(), "%s(%d): ION_IOC_ALLOC_B810 succes, handle %p\n", __func__, __LINE__,
                     reinterpret_cast<void *>(uintptr_t(alloc.handle)));
        g.alloc_data_b810 = alloc;
        bufferFd = alloc.fd;
    } else {
        ion_allocation_data alloc{size, 4096, 0x14, 0, 0};
        std::fprintf(PP_Out(), "%s(%d): ION_HEAP_TYPE %x, alloc_data.heap_id_mask 0x%x\n", __func__, __LINE__, 0x10, 0x14);
        int r = PP_Io()->ioctl(ionFd, 0xC0144900, &alloc);
        if (r < 0) {
            std::fprintf(PP_Out(), "%s(%d): ION_IOC_ALLOC err, ret %d, handle %p\n", __func__, __LINE__, r,
                         reinterpret_cast<void *>(uintptr_t(alloc.handle)));
            PP_Io()->close(ionFd);
            return g.pbMMap;
        }
        std::fprintf(PP_Out(), "%s(%d): ION_IOC_ALLOC succes, handle %p\n", __func__, __LINE__,
                     reinterpret_cast<void *>(uintptr_t(alloc.handle)));
        ion_fd_data fdData{alloc.handle, -1};
        r = PP_Io()->ioctl(ionFd, 0xC0084902, &fdData);
        if (r < 0) {
            std::fprintf(PP_Out(), "%s(%d): ION_IOC_MAP err, ret %d, dmabuf fd 0x%08x\n", __func__, __LINE__, r,
                         unsigned(fdData.fd));
            PP_Io()->close(ionFd);
            return g.pbMMap;
        }
        std::fprintf(PP_Out(), "%s(%d): ION_IOC_MAP succes, get dmabuf fd 0x%08x\n", __func__, __LINE__, unsigned(fdData.fd));
        g.alloc_data = alloc;
        g.handle_data.handle = alloc.handle;
        g.fd_data = fdData;
        bufferFd = fdData.fd;
    }
    void *map = PP_Io()->mmap(size, PROT_READ | PROT_WRITE, MAP_SHARED, bufferFd, 0);
    if (map == MAP_FAILED) {
        std::fprintf(PP_Out(), "%s(%d): mmap err, ret %p\n", __func__, __LINE__, map);
        PP_Io()->close(bufferFd);
        PP_Io()->close(ionFd);
        return g.pbMMap;
    }
    *fd = bufferFd;
    g.fd_data.fd = bufferFd;
    g.ion_fd = ionFd;
    g.pbMMap = static_cast<unsigned char *>(map);
    g.mapLength = size;
    std::fprintf(PP_Out(), "gptGInfo@0x%p,fd=%d,ion_fd=%d,mmap=0x%p\n", static_cast<void *>(gptGInfo), bufferFd, ionFd, map);
    return g.pbMMap;
}

int ionRelease(int fd)
{
    test_info_t &g = *gptGInfo;
    if (fd >= 0 && PP_Io()->close(fd) == 0)
        std::fprintf(PP_Out(), "%s(%d): close dmabuf fd succes\n", __func__, __LINE__);
    if (g.pbMMap != nullptr) {
        PP_Io()->munmap(g.pbMMap, g.mapLength);
        g.pbMMap = nullptr;
        g.mapLength = 0;
    }
    if (g.ion_fd >= 0) {
        ion_handle_data handle{g.alloc_data.handle};
        PP_Io()->ioctl(g.ion_fd, 0xC0044901, &handle);
        PP_Io()->close(g.ion_fd);
        g.ion_fd = -1;
    }
    g.fd_data.fd = -1;
    return 0;
}

} // namespace

int bgshm_info_get(bgshm_info *info)
{
    return _bgshm_info(info, 0);
}

int bgshm_info_set(bgshm_info *info)
{
    return _bgshm_info(info, 1);
}

int bgshm_info_release(bgshm_info *info)
{
    if (info->pbBuffer != nullptr)
        shmdt(info->pbBuffer);
    info->pbBuffer = nullptr;
    return 0;
}

void bgshm_remove_all()
{
    if (gInfoSegment != nullptr) {
        shmdt(gInfoSegment);
        gInfoSegment = nullptr;
    }
    for (const key_t key : {infoKey(), bufferKey()}) {
        const int id = shmget(key, 0, 0);
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr);
    }
}

unsigned char *ion_memory_request(int *fd, uint32_t size)
{
    return ionRequest(fd, size, false);
}

unsigned char *ion_memory_request_b810(int *fd, uint32_t size)
{
    return ionRequest(fd, size, true);
}

int ion_memory_release(int fd)
{
    return ionRelease(fd);
}

int ion_memory_release_b810(int fd)
{
    return ionRelease(fd);
}

unsigned long disp_mem_creat(unsigned long mem_size, int disp_hd, unsigned long mem_id)
{
    std::fprintf(PP_Out(), "-----in_size:%d\n", int(mem_size));
    unsigned long args[8] = {mem_id, mem_size, 0, 0};
    if (ioctlArgs(disp_hd, 0x2C0, args) < 0) {
        std::fprintf(PP_Out(), "DISP_MEM_REQUEST fail\n");
        return 0;
    }
    unsigned long query[8] = {mem_id};
    return (unsigned long)ioctlArgs(disp_hd, 0x2C2, query);
}

unsigned long disp_mem_get(int disp_hd, unsigned long mem_id)
{
    unsigned long args[8] = {mem_id};
    return (unsigned long)ioctlArgs(disp_hd, 0x2C2, args);
}

int disp_mem_del(unsigned long mem_size, int disp_hd, unsigned long mem_id)
{
    unsigned long args[8] = {mem_id, mem_size, 0, 0};
    if (ioctlArgs(disp_hd, 0x2C1, args) < 0) {
        std::fprintf(PP_Out(), "DISP_MEM_REQUEST fail\n");
        return -1;
    }
    return 0;
}

int disp_init_layer_config(uint32_t scn_w, uint32_t scn_h)
{
    std::memset(layer_config, 0, sizeof(layer_config));
    int total = 0;
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t l = 0; l < 4; ++l) {
            disp_layer_config2 &k = layer_config[4 * c + l];
            k.enable = false;
            k.channel = c;
            k.layer_id = l;
            k.info.zorder = (unsigned char)c;
            k.info.alpha_mode = 1;
            k.info.alpha_value = 0xFF;
            k.info.mode = 0;
            k.info.fb.format = 0;
            k.info.fb.crop = disp_rect64{0, 0, int64_t(scn_w) << 32, int64_t(scn_h) << 32};
            for (int i = 0; i < 3; ++i) {
                k.info.fb.align[i] = 2;
                k.info.fb.size[i] = disp_rectsz{scn_w, scn_h};
            }
            k.info.screen_win = disp_rect{0, 0, scn_w, scn_h};
            ++total;
        }
    std::fprintf(PP_Out(), "win,width=%u height =%u\n", layer_config[2].info.screen_win.width,
                 layer_config[2].info.screen_win.height);
    std::fprintf(PP_Out(), "total i = %d\n", total);
    return 0;
}

static int setLayerFd(int layer, int fd, bool y8)
{
    if (layer < 0) {
        std::fprintf(PP_Out(), "DISP layer index cannot <0 \n");
        return -1;
    }
    if (layer >= 16) {
        std::fprintf(PP_Out(), "DISP layer index must < %d \n", 16);
        return -1;
    }
    layer_config[layer].enable = true;
    if (y8)
        layer_config[layer].info.fb.y8_fd = fd;
    else
        layer_config[layer].info.fb.fd = fd;
    return 0;
}

int disp_layer_set_fb_fd(int layer, int fd)
{
    return setLayerFd(layer, fd, false);
}

int disp_layer_set_fb_y8fd(int layer, int fd)
{
    return setLayerFd(layer, fd, true);
}

const disp_layer_config2 *disp_layer_config_table()
{
    return layer_config;
}

int eink_init_config()
{
    eink_release_config();
    cur_img = static_cast<eink_img *>(std::calloc(1, sizeof(eink_img)));
    if (cur_img == nullptr) {
        std::fprintf(PP_Out(), "cur img malloc failed\n");
        return -1;
    }
    eink_cfg = static_cast<eink_upd_cfg *>(std::calloc(1, sizeof(eink_upd_cfg)));
    if (eink_cfg == nullptr) {
        std::fprintf(PP_Out(), "eink config malloc failed\n");
        std::free(cur_img);
        cur_img = nullptr;
        return -1;
    }
    cur_img->size.width = 1872;
    cur_img->size.height = 1404;
    cur_img->size.align = 4;
    cur_img->pitch = (cur_img->size.width + cur_img->size.align - 1) / cur_img->size.align * cur_img->size.align;
    cur_img->upd_mode = 1;
    cur_img->out_fmt = EINK_Y8;
    cur_img->upd_all_en = false;
    cur_img->win_calc_en = false;
    cur_img->dither_mode = QUANTIZATION;
    cur_img->fd = gptGInfo->fd_data.fd;
    return 0;
}

void eink_release_config()
{
    std::free(cur_img);
    std::free(eink_cfg);
    cur_img = nullptr;
    eink_cfg = nullptr;
    iFrameID = 1;
}

int flush_framebuffer_to_eink_ex2(uint32_t mode, RECT rect, int disp_hd, int wait, int *O_piFrameID, int rotate)
{
    RECT copy = rect;
    int frameId = 0;
    unsigned long args[8] = {(unsigned long)(uintptr_t)&copy, 16, mode, (unsigned long)(uintptr_t)layer_config,
                             (unsigned long)(uintptr_t)&frameId, (unsigned long)rotate, 0, 0};
    const int r = ioctlArgs(disp_hd, 0x406, args);
    if (r < 0) {
        std::fprintf(PP_Err(), "%s: fail to ioctl disp, ret=%d\n", __func__, r);
        return -2;
    }
    if (O_piFrameID != nullptr)
        *O_piFrameID = frameId;
    if (wait) {
        std::fprintf(PP_Err(), "%s: wait frame id=%d update compelete \n", __func__, frameId);
        const int w = PP_Io()->ioctl(disp_hd, 0x4014, &frameId);
        if (w < 0)
            std::fprintf(PP_Err(), "%s: fail to ioctl DISP_EINK_WAIT_FRAME_SYNC_COMPLETE, ret=%d\n", __func__, w);
    }
    std::fprintf(PP_Err(), "%s: flush framebuffer to eink panel OK\n", __func__);
    return 0;
}

int flush_framebuffer_to_eink_ex(uint32_t mode, RECT rect, int disp_hd, int wait, int *frameId)
{
    return flush_framebuffer_to_eink_ex2(mode, rect, disp_hd, wait, frameId, 0);
}

int flush_framebuffer_to_eink(uint32_t mode, RECT rect, int disp_hd)
{
    return flush_framebuffer_to_eink_ex(mode, rect, disp_hd, 0, nullptr);
}

int flush_framebuffer_to_eink_ex_b810(uint32_t mode, RECT rect, int disp_hd, int, int *)
{
    if (cur_img == nullptr || eink_cfg == nullptr) {
        std::fprintf(PP_Err(), "%s: eink config not initialised\n", __func__);
        return -2;
    }
    cur_img->upd_mode = mode;
    cur_img->win = upd_win{rect.x0, rect.y0, rect.x1, rect.y1};
    eink_cfg->img = *cur_img;
    eink_cfg->order = iFrameID++;
    unsigned long args[8] = {(unsigned long)(uintptr_t)eink_cfg};
    const int r = ioctlArgs(disp_hd, 0, args);
    if (r < 0) {
        std::fprintf(PP_Err(), "%s: fail to ioctl disp, ret=%d\n", __func__, r);
        return -2;
    }
    std::fprintf(PP_Err(), "%s: flush framebuffer to eink panel OK\n", __func__);
    return r;
}

int eink_skip_overlap(int skip, int disp_hd)
{
    unsigned long args[8] = {(unsigned long)skip, 0, 0, 0};
    ioctlArgs(disp_hd, 0x405, args);
    return 0;
}

int set_eink_temperature(int temp)
{
    const int fd = PP_Io()->open("/dev/disp", O_RDWR, 0);
    if (fd < 0) {
        std::fprintf(PP_Err(), "%s: fail to open disp device, ret=%d\n", __func__, fd);
        return -1;
    }
    unsigned long args[8] = {(unsigned long)temp};
    const int r = ioctlArgs(fd, 0x403, args);
    PP_Io()->close(fd);
    if (r < 0) {
        std::fprintf(PP_Err(), "%s: fail to set temperature of eink, ret=%d\n", __func__, r);
        return -2;
    }
    std::fprintf(PP_Err(), "%s: set temperature(%d) of eink panel OK\n", __func__, temp);
    return 0;
}

int get_eink_temperature(int *temp)
{
    const int fd = PP_Io()->open("/dev/disp", O_RDWR, 0);
    if (fd < 0) {
        std::fprintf(PP_Err(), "%s: fail to open disp device, ret=%d\n", __func__, fd);
        return -1;
    }
    unsigned long args[8] = {};
    const int r = ioctlArgs(fd, 0x404, args);
    PP_Io()->close(fd);
    if (temp != nullptr)
        *temp = r;
    if (r < 0) {
        std::fprintf(PP_Err(), "%s: fail to get temperature of eink, ret=%d\n", __func__, r);
        return -2;
    }
    std::fprintf(PP_Err(), "%s: get temperature(%d) of eink panel OK\n", __func__, r);
    return 0;
}

int update_image_to_framebuffer(unsigned long fb_id, const unsigned char *image_data, unsigned long data_size)
{
    if (image_data == nullptr) {
        std::fprintf(PP_Err(), "%s: input param is null\n", __func__);
        return -1;
    }
    char path[32];
    std::snprintf(path, sizeof(path), "/dev/fb%lu", fb_id);
    const int fd = PP_Io()->open(path, O_RDWR, 0);
    if (fd < 0) {
        std::fprintf(PP_Err(), "%s: fail to open fb%lu, ret=%d\n", __func__, fb_id, fd);
        return -2;
    }
    const ssize_t w = QvrDevIo_WriteFull(PP_Io(), fd, image_data, data_size);
    PP_Io()->close(fd);
    if (w != ssize_t(data_size)) {
        std::fprintf(PP_Err(), "%s: fail to write fb%lu, ret=%d\n", __func__, fb_id, int(w));
        return -3;
    }
    std::fprintf(PP_Err(), "%s: write framebuffer(fb%lu) successfully\n", __func__, fb_id);
    return 0;
}

int show_bmp_picture(uint32_t mode, const char *path, int disp_hd)
{
    unsigned W = 0, H = 0;
    get_screen_info(&W, &H);
    std::fprintf(PP_Out(), "%s %d show_bmp_picture.mode =%d\n", __FILE_NAME__, __LINE__, int(mode));
    BMP_INFO info{W, H, 32, 0, 0};
    if (mode != 1) {
        if (path == nullptr) {
            std::fprintf(PP_Err(), "%s: input param is null\n", __func__);
            return -1;
        }
        const int r = get_bmp_data_info(PP_TestPath(path).c_str(), &info);
        if (r != 0) {
            std::fprintf(PP_Err(), "%s: fail to get bmp info, ret=%d\n", __func__, r);
            return -3;
        }
        info.bit_count = 32;
        info.color_tbl_size = 0;
    }
    const uint64_t size = uint64_t(info.width) * info.height * 4;
    if (size == 0 || size > 0x7FFFFFFF)
        return -4;
    int fd = -1;
    unsigned char *buffer = ion_memory_request(&fd, uint32_t(size));
    if (buffer == nullptr || fd < 0) {
        std::fprintf(PP_Err(), "%s(%d): mmap err, ret %p\n", __func__, __LINE__, static_cast<void *>(buffer));
        return -4;
    }
    std::fprintf(PP_Out(), "===map_addr %p, fd %d===\n", static_cast<void *>(buffer), fd);
    std::memset(buffer, 0xFF, size_t(size));
    int result = 0;
    if (mode != 1) {
        const int r = decode_bmp_picture(PP_TestPath(path).c_str(), buffer, &info);
        if (r != 0) {
            std::fprintf(PP_Err(), "%s: fail to decode bmp picture, ret=%d\n", __func__, r);
            result = -5;
        } else {
            std::fprintf(PP_Out(), "need update image to framebuffer.\n");
        }
    }
    if (result == 0) {
        disp_init_layer_config(W, H);
        disp_layer_set_fb_fd(0, fd);
        const int r = flush_framebuffer_to_eink(mode, RECT{0, 0, W, H}, disp_hd);
        if (r != 0) {
            std::fprintf(PP_Err(), mode == 1 ? "%s: flush init mode fail, ret=%d\n"
                                             : "%s: flush framebuffer to eink panel error, ret=%d\n",
                         __func__, r);
            result = mode == 1 ? -8 : -7;
        }
    }
    ion_memory_release(fd);
    if (mode != 1)
        std::fprintf(PP_Out(), result == 0 ? "show (%s) picture ok, mode=0x%x\n" : "show (%s) picture fail, mode=0x%x\n",
                     path, mode);
    return result;
}

void dump_memory(const unsigned char *mem, unsigned long size, const char *name)
{
    std::fprintf(PP_Out(), "dump %s = {\n", name);
    for (unsigned long i = 0; i < size; i += 16) {
        std::fputs(" ", PP_Out());
        for (unsigned long k = i; k < size && k < i + 16; ++k)
            std::fprintf(PP_Out(), "0x%02x,", mem[k]);
        std::fputs("\n", PP_Out());
    }
}

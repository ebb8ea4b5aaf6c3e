// Picture and colour tests: BMP files through the grey picture path and
// full-screen test pictures and colour-filter masks.
#include "PanelProbe.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Pictures larger than this are not read: well above any panel's 24-bit frame.
constexpr uint64_t kMaxPictureBytes = 3ull * 1920 * 1440 * 4;

} // namespace

int draw_image(int x, int y, int width, int height, int drawType, const unsigned char *pixels, int clean)
{
    EPDFB_DC *dc = gApVars.ptEPDFB_dc;
    const unsigned xres = gApVars.sinfo.xres, yres = gApVars.sinfo.yres;
    unsigned char *frame = dc != nullptr ? const_cast<unsigned char *>(dc->pbDCbuf) : nullptr;
    const size_t frameSize = dc != nullptr ? dc->dwDCSize : 0;
    if (clean) {
        std::fprintf(PP_Out(), "[CLEAN]\n");
        if (frame != nullptr)
            std::memset(frame, 254, std::min<size_t>(frameSize, size_t(xres) * yres));
    }
    std::fprintf(PP_Out(), "DRAW_TYPE:%d ,%d_%d\n", drawType, width, height);
    if (drawType == 1 && frame != nullptr && pixels != nullptr && width > 0 && height > 0) {
        // Right-aligned; a picture wider or taller than the screen is cut.
        const int drawW = std::min(width, int(xres)), drawH = std::min(height, int(yres));
        for (int i = 0; i < drawH; ++i) {
            const unsigned char *src = pixels + size_t(height - 1 - i) * size_t(width) * 3;
            for (int j = 0; j < drawW; ++j) {
                const unsigned char *p = src + size_t(width - drawW + j) * 3;
                const size_t at = size_t(i) * xres + (xres - unsigned(drawW) + unsigned(j));
                if (at < frameSize)
                    frame[at] = (unsigned char)(p[0] / 3 + p[1] / 3 + p[2] / 3);
            }
        }
    }
    mxcfb_update_data upd{};
    upd.update_region = mxcfb_rect{0, 0, xres, yres};
    upd.waveform_mode = 2;
    upd.update_mode = 0;
    upd.update_marker = 1;
    upd.temp = 4096;
    upd.flags = gApVars.upd_data_v2.flags;
    _EPDC_send_update(&upd, 0, 0);
    if (gApVars.iIsWaitEPD_updated)
        _EPDC_wait_update(1);
    return 0;
}

int show_bmp(int x, int y, const char *pFileName, int cleanbg)
{
    std::fprintf(PP_Out(), "[BMP] FILE [%s]\n", pFileName);
    FILE *file = std::fopen(PP_TestPath(pFileName).c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(PP_Out(), "[BMP] FILE open failed !!\n");
        return -1;
    }
    unsigned char header[14] = {};
    const size_t len = std::fread(header, 1, sizeof(header), file);
    std::fprintf(PP_Out(), "%x , len :%d \n", unsigned(header[0] | header[1] << 8), int(len));
    std::fprintf(PP_Out(), "size:%d , offset:%d \n", int(le32(header + 2)), int(le32(header + 10)));
    std::fprintf(PP_Out(), "reserved1:%d , reserved2:%d \n", int(header[6] | header[7] << 8), int(header[8] | header[9] << 8));
    if (len == sizeof(header) && header[0] == 'B' && header[1] == 'M') {
        unsigned char info[40] = {};
        if (std::fread(info, 1, sizeof(info), file) == sizeof(info)) {
            const uint32_t biSize = le32(info);
            const int32_t width = int32_t(le32(info + 4)), height = int32_t(le32(info + 8));
            const unsigned planes = unsigned(info[12] | info[13] << 8), bits = unsigned(info[14] | info[15] << 8);
            std::fprintf(PP_Out(), "[BMP]Info Size:%d , imagesize:%d\n", int(biSize), int(le32(info + 20)));
            std::fprintf(PP_Out(), "[BMP]Width:%d , Height:%d\n", width, height);
            std::fprintf(PP_Out(), "[BMP]ncolours:%d\n", int(le32(info + 32)));
            std::fprintf(PP_Out(), "[BMP]plane:%d\n", int(planes));
            std::fprintf(PP_Out(), "[BMP]bits:%d\n", int(bits));
            std::fprintf(PP_Out(), "[BMP]compression:%d\n", int(le32(info + 16)));
            std::fprintf(PP_Out(), "[BMP]XPelsPerMeter:%d , YPelsPerMeter:%d\n", int(le32(info + 24)), int(le32(info + 28)));
            const uint64_t dataLen = width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) * bits / 8 : 0;
            std::fprintf(PP_Out(), "[BMP]datalen:%d ,width:%d , height:%d \n", int(dataLen), width, height);
            // Only 24-bit pixels of a sane size go to the grey path, which reads three bytes a pixel.
            if (bits == 24 && dataLen > 0 && dataLen <= kMaxPictureBytes && biSize >= 40 && biSize < (1u << 20)) {
                if (biSize > 40)
                    std::fseek(file, long(biSize - 40), SEEK_CUR);
                std::vector<unsigned char> pixels(static_cast<size_t>(dataLen));
                const size_t got = std::fread(pixels.data(), 1, pixels.size(), file);
                PP_SleepMs(1000);
                std::fprintf(PP_Out(), "nWidth:%d ,nHeight:%d \n", width, height);
                std::fprintf(PP_Out(), "len:%d , readlen:%d\n", int(len), int(got));
                if (got == pixels.size())
                    draw_image(x, y, width, height, g_DrawType, pixels.data(), cleanbg);
            } else {
                std::fprintf(PP_Out(), "[BMP] picture refused \n");
            }
        }
    }
    std::fclose(file);
    return 0;
}

int ActionCmdShowBMP(int argc, char **argv)
{
    if (argc < 1) {
        std::fprintf(PP_Out(), "[BMP] FILE name required \n");
        return -1;
    }
    if (gApVars.ptHWCFG != nullptr && gApVars.ptHWCFG->m_val.bPCB == 96) {
        std::fprintf(PP_Out(), "[BMP] board %s \n", boardName(96));
        g_DrawType = 1;
    }
    std::fprintf(PP_Out(), "[BMP] FILE [%s]\n", argv[0]);
    FILE *file = std::fopen(PP_TestPath(argv[0]).c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(PP_Out(), "[BMP] FILE open failed !!\n");
        return -1;
    }
    std::fclose(file);
    show_bmp(0, 0, argv[0], 1);
    return 0;
}

namespace {

// Writes the row's group of values repeatedly from column 0, cut at the row's end.
void maskRow(unsigned char *row, unsigned width, const unsigned char *group, unsigned n)
{
    for (unsigned x = 0; x < width; ++x)
        row[x] = group[x % n];
}

bool colourMask(int type, const std::string &key, unsigned char *image, unsigned W, unsigned H)
{
    const int k = key == "RED" ? 0 : key == "GREEN" ? 1 : key == "BLUE" ? 2 : -1;
    if (k < 0)
        return false;
    static const unsigned char t1[3][2][6] = {
        {{0, 0, 255, 255, 255, 255}, {255, 255, 255, 0, 0, 255}},
        {{255, 255, 0, 0, 255, 255}, {0, 255, 255, 255, 255, 0}},
        {{255, 255, 255, 255, 0, 0}, {255, 0, 0, 255, 255, 255}}};
    static const unsigned char t3[3][2][6] = {
        {{0, 0, 0, 255, 255, 0}, {255, 255, 0, 0, 0, 0}},
        {{255, 0, 0, 0, 0, 255}, {0, 0, 255, 255, 0, 0}},
        {{0, 255, 255, 0, 0, 0}, {0, 0, 0, 0, 255, 255}}};
    // Black positions of the type-2 groups of 9, by r mod 3 = 1, 2, 0.
    static const int t2[3][3] = {{0, 6, 3}, {3, 0, 6}, {6, 3, 0}};
    // Types 4-6: groups of 3 by r mod 3 = 1, 2, 0.
    static const unsigned char t456[3][3][3][3] = {
        {{{0, 255, 0}, {255, 0, 0}, {0, 0, 255}}, {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}}, {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}}},
        {{{0, 0, 255}, {0, 255, 0}, {255, 0, 0}}, {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}}, {{0, 255, 0}, {255, 0, 0}, {0, 0, 255}}},
        {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {{0, 255, 0}, {0, 0, 255}, {255, 0, 0}}, {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}}}};
    for (unsigned r = 1; r <= H; ++r) {
        unsigned char *row = image + size_t(r - 1) * W;
        const unsigned phase = r % 3 == 1 ? 0 : (r % 3 == 2 ? 1 : 2);
        switch (type) {
        case 1: maskRow(row, W, t1[k][r % 2], 6); break;
        case 3: maskRow(row, W, t3[k][r % 2], 6); break;
        case 2: {
            unsigned char group[9];
            std::memset(group, 255, sizeof(group));
            std::memset(group + t2[k][phase], 0, 3);
            maskRow(row, W, group, 9);
            break;
        }
        default: maskRow(row, W, t456[type - 4][k][phase], 3); break;
        }
    }
    return true;
}

} // namespace

int ActionCmdRGBTest(int argc, char **argv)
{
    if (argc < 1) {
        std::fprintf(PP_Out(), "[ERROR] rgb_test needs a keyword \n");
        return -1;
    }
    const unsigned W = gApVars.sinfo.xres, H = gApVars.sinfo.yres;
    // The picture buffer holds 1920 × 1440 pixels; a larger screen is refused.
    if (uint64_t(W) * H > kImageBufferSize || W == 0 || H == 0) {
        std::fprintf(PP_Out(), "[ERROR] screen %ux%u larger than the picture buffer !!\n", W, H);
        return -1;
    }
    std::vector<unsigned char> image(kImageBufferSize, 255);
    gWaveform_mode = 2;
    const std::string key = argv[0];
    int type = 0;
    if (const QVR_HWCONFIG *hw = gApVars.ptHWCFG) {
        const int pcb = hw->m_val.bPCB, cfa = hw->m_val.bEPD_CFA_REV;
        if (pcb == 97 || pcb == 102 || pcb == 110) {
            type = cfa == 3 ? 4 : (cfa == 1 ? 3 : 1);
            std::fprintf(PP_Out(), "[RGB] board %s colour type %d \n", boardName(pcb), type);
        } else if (pcb == 95) {
            std::fprintf(PP_Out(), "==LINE 4260 : gApVars.ptHWCFG->m_val.bEPD_CFA_REV:%d \n", cfa);
            type = cfa == 0 ? 2 : (cfa == 1 ? 3 : 0);
        } else if (pcb == 113 && cfa == 3) {
            type = 5;
            std::fprintf(PP_Out(), "[RGB] board %s colour type %d \n", boardName(pcb), type);
        } else if (pcb == 111 && cfa == 3) {
            type = (key == "GREEN" || key == "BLUE" || key == "RED") ? 6 : 0;
            std::fprintf(PP_Out(), "[RGB] board %s colour type %d \n", boardName(pcb), type);
        } else if (pcb == 111) {
            g_DrawType = 1;
        }
    }
    bool known = true;
    if (type == 0) {
        if (key == "WHITE") {
            std::fprintf(PP_Out(), "[WHITE] TYPE 0 \n");
        } else if (key == "BLACK") {
            std::memset(image.data(), 0, size_t(W) * H);
            std::fprintf(PP_Out(), "[BLACK] TYPE 0 \n");
        } else if (key == "GREY") {
            std::memset(image.data(), 128, size_t(W) * H);
            std::fprintf(PP_Out(), "[GREY] TYPE 0 \n");
        } else if (key == "PGM") {
            std::fprintf(PP_Out(), "[PGM] TYPE 0 \n");
            int w = 0, h = 0;
            read_file("/mnt/onboard/pic.pgm", image.data(), image.size(), &w, &h, g_DrawType);
        } else {
            known = false;
        }
        if (known && argc > 1) {
            const int mode = qvr_wfm_get_modebyname(argv[1]);
            if (mode != -1)
                gWaveform_mode = mode;
        }
    } else {
        known = colourMask(type, key, image.data(), W, H);
        if (known) {
            if (type == 1)
                std::fprintf(PP_Out(), "[%s]\n", key.c_str());
            else if (type == 4 && key == "BLUE")
                std::fprintf(PP_Out(), "[BLUE] TYPE 4  nHeight:%d , nWidth:%d \n", int(H), int(W));
            else if (!(type == 6 && key == "BLUE"))
                std::fprintf(PP_Out(), "[%s] TYPE %d \n", key.c_str(), type);
            if (type == 5)
                std::fprintf(PP_Out(), "High:%d , Width:%d \n", int(H), int(W));
        }
        if (type == 5)
            std::fprintf(PP_Out(), "=====%s_%d=======\n", "ActionCmdRGBTest", 5203);
    }
    if (!known)
        std::fprintf(PP_Out(), "[RGB] keyword %s unknown for colour type %d: white screen \n", key.c_str(), type);
    show_buff(1, 0, 0, int(W), int(H), image.data());
    gWaveform_mode = 2;
    return 0;
}

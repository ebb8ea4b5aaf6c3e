#pragma once
// The display tool's drawing object: a rectangle of 1..32-bit pixels over a
// caller's buffer (the mapped frame buffer) or one of its own.
#include <cstddef>
#include <cstdint>

typedef uint32_t DWORD;

enum EPDFB_ROTATE_T { EPDFB_R_0 = 0, EPDFB_R_90 = 1, EPDFB_R_180 = 2, EPDFB_R_270 = 3 };
enum EPDFB_DC_RET {
    EPDFB_DC_SUCCESS = 0,
    EPDFB_DC_PARAMERR = -1,
    EPDFB_DC_MEMMALLOCFAIL = -2,
    EPDFB_DC_OBJECTERR = -3,
    EPDFB_DC_PIXELBITSNOTSUPPORT = -4,
};
enum EPDFB_DC_PXLFMTTYPE { EPDFB_DC_PXLFMT_DEFAULT = 0, EPDFB_DC_PXLFMT_EINKCFA = 1 };

enum : DWORD {
    EPDFB_DC_FLAG_DRIVE_DATASWAP = 0x1,
    EPDFB_DC_FLAG_HOST_DATASWAP = 0x2,
    EPDFB_DC_FLAG_SKIP_LEFTPIXEL = 0x4,
    EPDFB_DC_FLAG_SKIP_RIGHTPIXEL = 0x8,
    EPDFB_DC_FLAG_REVERSEINPDATA = 0x20,
    EPDFB_DC_FLAG_DITHER = 0x100,
    EPDFB_DC_FLAG_RGB_DITHER = 0x200,
    EPDFB_DC_FLAG_ARGB = 0x80000,
    EPDFB_DC_FLAG_RGB565_HIFIRST = 0x100000,
    EPDFB_DC_FLAG_CFA_MASK = 0xC00000,
    EPDFB_DC_FLAG_CFA1 = 0x400000,
    EPDFB_DC_FLAG_CFA2 = 0x800000,
    EPDFB_DC_FLAG_CFA_ROT = 0x3000000,
};

typedef int (*EPDFB_DC_FN)(void);

typedef struct tagEPDFB_DC {
    DWORD dwWidth, dwHeight;
    DWORD dwFBWExtra, dwFBHExtra;
    DWORD dwFBXOffset, dwFBYOffset;
    unsigned char bPixelBits;
    unsigned char bReservedA[1];
    volatile unsigned char *pbDCbuf;
    EPDFB_DC_FN pfnGetWaveformBpp, pfnVcomEnable, pfnSetPartialUpdate, pfnGetRealFrameBuf, pfnGetRealFrameBufEx,
        pfnDispStart, pfnGetWaveformMode, pfnSetWaveformMode, pfnIsUpdating, pfnWaitUpdateComplete,
        pfnSetUpdateRect, pfnPwrAutoOffIntervalMax, pfnPwrOnOff, pfnAutoOffEnable, pfnPutImg, pfnSetVCOM,
        pfnSetVCOMToFlash, pfnGetVCOM, pfnSendEPDUpd;
    DWORD dwMagicPrivateBegin;
    DWORD dwDCSize;
    DWORD dwBufSize;
    DWORD dwDCWidthBytes;
    DWORD dwFlags;
    int iWFMode, iLastWFMode;
    int iIsForceWaitUpdateFinished;
    DWORD dwDirtyOffsetStart, dwDirtyOffsetEnd;
    DWORD dwMagicPrivateEnd;
    int dither8[16][16];
    EPDFB_DC_PXLFMTTYPE iPxlFmtType;
} EPDFB_DC;

typedef struct tagEPDFB_IMG {
    DWORD dwX, dwY, dwW, dwH;
    unsigned char bPixelBits;
    unsigned char bReserve;
    unsigned char *pbImgBuf;
} EPDFB_IMG;

EPDFB_DC *epdfbdc_create_ex2(DWORD dwFBW, DWORD dwFBH, DWORD dwW, DWORD dwH, unsigned char bPixelBits,
                             unsigned char *pbDCbuf, DWORD dwCreateFlag);
EPDFB_DC *epdfbdc_create_ex(DWORD dwW, DWORD dwH, unsigned char bPixelBits, unsigned char *pbDCbuf,
                            DWORD dwCreateFlag);
EPDFB_DC *epdfbdc_create(DWORD dwW, DWORD dwH, unsigned char bPixelBits, unsigned char *pbDCbuf);
EPDFB_DC_RET epdfbdc_delete(EPDFB_DC *dc);
EPDFB_DC_RET epdfbdc_set_pixel(EPDFB_DC *dc, DWORD x, DWORD y, DWORD value);
EPDFB_DC_RET epdfbdc_draw_line(EPDFB_DC *dc, int x1, int y1, int x2, int y2, DWORD color, uint16_t width);
EPDFB_DC_RET epdfbdc_put_dcimg(EPDFB_DC *dc, EPDFB_DC *src, EPDFB_ROTATE_T rotate, DWORD imgX, DWORD imgY,
                               DWORD imgW, DWORD imgH, DWORD putX, DWORD putY);
EPDFB_DC_RET epdfbdc_put_fbimg(EPDFB_DC *dc, EPDFB_IMG *img, EPDFB_ROTATE_T rotate);
EPDFB_DC_RET epdfbdc_rotate(EPDFB_DC *dc, EPDFB_ROTATE_T rotate);
EPDFB_DC_RET epdfbdc_get_rotate_active(EPDFB_DC *dc, DWORD *x, DWORD *y, DWORD *w, DWORD *h,
                                       EPDFB_ROTATE_T rotate);
EPDFB_DC_RET epdfbdc_set_fbxyoffset(EPDFB_DC *dc, DWORD x, DWORD y);
EPDFB_DC_RET epdfbdc_set_width_height(EPDFB_DC *dc, DWORD fbW, DWORD fbH, DWORD w, DWORD h);
EPDFB_DC_RET epdfbdc_get_dirty_region(EPDFB_DC *dc, DWORD *start, DWORD *end);
EPDFB_DC_RET epdfbdc_set_host_dataswap(EPDFB_DC *dc, int on);
EPDFB_DC_RET epdfbdc_set_drive_dataswap(EPDFB_DC *dc, int on);
EPDFB_DC_RET epdfbdc_set_skip_pixel(EPDFB_DC *dc, int on, int right);
EPDFB_DC_RET epdfbdc_set_flags(EPDFB_DC *dc, DWORD *flags);
EPDFB_DC_RET epdfbdc_get_flags(EPDFB_DC *dc, DWORD *flags);

// Buffer converters; each stops with a message when the output would overflow.
int _fb_gray_8to4(unsigned char *buf, size_t len);
int _fb_gray_4to8(unsigned char *out, size_t outSize, const unsigned char *in, size_t inSize, int swap);
int _fb_Gray4toRGB565(uint16_t *out, size_t outPixels, const unsigned char *in, size_t inSize, int swap);
int _fb_Gray8toRGB565(uint16_t *out, size_t outPixels, const unsigned char *in, size_t inSize);
int _fb_RGB565toGray4(unsigned char *out, size_t outSize, const uint16_t *in, size_t inPixels);
EPDFB_DC_RET epdfbdc_dcbuf_to_RGB565(EPDFB_DC *dc, uint16_t *out, size_t outPixels);
EPDFB_DC_RET epdfbdc_fbimg_normallize(EPDFB_DC *dc, EPDFB_IMG *img);

#include "BmpCodec.h"
#include "EpdfbDc.h"
#include "PanelProbe.h"
#include "QvrDevIo.h"
#include "QvrDevIoFake.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/input.h>
#include <string>
#include <vector>

namespace {

std::vector<unsigned> gPauses;
void recordPause(unsigned ms)
{
    gPauses.push_back(ms);
}

std::vector<unsigned char> readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

QVR_HWCONFIG makeRecord()
{
    QVR_HWCONFIG record{};
    std::memcpy(record.m_hdr.cMagicNameA, "HW CONFIG ", 10);
    std::memcpy(record.m_hdr.cVersionNameA, "v3.8", 4);
    record.m_hdr.bHWConfigSize = 77;
    record.m_val.bUIStyle = 1;
    return record;
}

class PanelProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/panelprobe_XXXXXX";
        root = mkdtemp(pattern);
        QvrFakeDev::Reset(root);
        gPauses.clear();
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    ToolRun run(std::vector<std::string> arguments, const QvrDevIo *io = QvrFakeDev::Table())
    {
        return runTool("panelprobe", arguments, [&](int argc, char **argv, FILE *out, FILE *err) {
            PP_SetEnv(PanelEnv{io, out, err, recordPause, root.c_str()});
            const int status = PanelProbe_Main(argc, argv);
            // runTool closes these streams next: calls made after the run must not write into them.
            PP_SetEnv(PanelEnv{io, stdout, stderr, recordPause, root.c_str()});
            return status;
        });
    }

    void fakePanel(unsigned w = 1872, unsigned h = 1404, unsigned bpp = 8)
    {
        QvrFakeDev::SetFrameBuffer("/dev/fb0", w, h, bpp);
    }

    void writeRecord(const QVR_HWCONFIG &record)
    {
        std::vector<unsigned char> block(0x80000 + 512, 0);
        std::memcpy(block.data() + 0x80000, &record, sizeof(record));
        writeBytes(root + "/dev/mmcblk0", block);
    }

    std::vector<QvrFakeRequest> requests(unsigned long request) const
    {
        std::vector<QvrFakeRequest> found;
        for (const QvrFakeRequest &r : QvrFakeDev::Requests())
            if (r.request == request)
                found.push_back(r);
        return found;
    }

    std::string root;
};

TEST_F(PanelProbeTest, UsageAndDefaultAction)
{
    ToolRun help = run({"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("panelprobe v3.8.21 \n\t"), std::string::npos);
    EXPECT_NE(help.out.find("[0|90|180|270|x-rev|y-rev|xy-rev|xy-xchg]"), std::string::npos);
    EXPECT_NE(help.out.find("[mx50|v1|mx50_qvr|v1.qvr|mx6sl|v2|mx7d|v3|qvr_mx50|rk|aw|aw_b810|mtk]"), std::string::npos);
    EXPECT_NE(help.out.find("[inversion|monochrome]"), std::string::npos);
    EXPECT_NE(help.out.find("[vcomctl(default)|fbinfo|sendupd|sendupdr|waitupd|setupdscheme|drawline|drawline2|"
                            "touchnote|pwrdwn_delay|epdclean|cmd_test|tp_test|pen_corner_test|pen_test|rgb_test|show_bmp]"),
              std::string::npos);
    EXPECT_NE(help.out.find("\t sendupd : \n\t  [upd_full(1)] [wf mode(2)]"), std::string::npos);

    ToolRun bare = run({});
    EXPECT_EQ(bare.status, 0);
    EXPECT_NE(bare.err.find("command vcomctl fail !!\n"), std::string::npos);

    ToolRun unknown = run({"-a", "nosuch"});
    EXPECT_EQ(unknown.err.find("command"), std::string::npos);
}

TEST_F(PanelProbeTest, RegularFileAsFrameBufferFailsTheRequestWithoutCrash)
{
    const std::string raw = root + "/fb.raw";
    writeBytes(raw, std::vector<unsigned char>(4096, 0));
    const ToolRun r = run({"-d", raw, "-v", "-i", "mx6sl", "-a", "sendupd", "0", "A2", "10", "20", "100", "50"},
                          QvrDevIo_System());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("upd upm=0,wfm=4,x=10,y=20,w=100,h=50,"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("sendupd cmd(0x4040462e) failed (-1)! update region=(10,20),w=100,h=50"), std::string::npos);
    EXPECT_NE(r.err.find("command sendupd fail !!"), std::string::npos);
}

TEST_F(PanelProbeTest, SendUpdateOnTheFakePanel)
{
    fakePanel();
    ToolRun r = run({"-d", "/dev/fb0", "-w", "-i", "mx6sl", "-a", "sendupd", "0", "A2", "10", "20", "100", "50"});
    EXPECT_EQ(r.err.find("fail"), std::string::npos) << r.err;
    auto sends = requests(0x4040462E);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].record.size(), 64u);
    EXPECT_EQ(sends[0].word(0), 20u); // top
    EXPECT_EQ(sends[0].word(1), 10u); // left
    EXPECT_EQ(sends[0].word(2), 100u);
    EXPECT_EQ(sends[0].word(3), 50u);
    EXPECT_EQ(sends[0].word(4), 4u); // A2
    EXPECT_EQ(sends[0].word(5), 0u); // partial
    auto waits = requests(0xC0084635);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].word(0), sends[0].word(6)); // the sent marker
    EXPECT_NE(r.out.find("wait upd ok (marker=1)\n"), std::string::npos);

    QvrFakeDev::ClearRequests();
    run({"-d", "/dev/fb0", "-i", "mtk", "-a", "sendupd"});
    auto mtk = requests(0x4024462E);
    ASSERT_EQ(mtk.size(), 1u);
    EXPECT_EQ(mtk[0].record.size(), 36u);
    EXPECT_EQ(mtk[0].word(2), 1872u);
    EXPECT_EQ(mtk[0].word(3), 1404u);
    EXPECT_EQ(mtk[0].word(4), 2u); // GC16 in the controller's numbering

    // Without a family the i.MX update is refused.
    QvrFakeDev::ClearRequests();
    r = run({"-d", "/dev/fb0", "-a", "sendupd"});
    EXPECT_NE(r.err.find("EPD interface type must be specified first !!"), std::string::npos);
}

TEST_F(PanelProbeTest, CleanFillsWhiteAndSendsOneFullUpdate)
{
    fakePanel();
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "epdclean"});
    const std::vector<unsigned char> frame = QvrFakeDev::FrameBytes();
    ASSERT_EQ(frame.size(), 1872u * 1404u);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xFF), std::ptrdiff_t(frame.size()));
    auto sends = requests(0x4040462E);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].word(2), 1872u);
    EXPECT_EQ(sends[0].word(3), 1404u);
    EXPECT_EQ(sends[0].word(4), 2u);
    EXPECT_EQ(sends[0].word(5), 1u);
    EXPECT_TRUE(QvrFakeDev::DumpPgm(root + "/frame.pgm"));
    EXPECT_EQ(readBytes(root + "/frame.pgm").size(), std::string("P5\n1872 1404\n255\n").size() + frame.size());
}

TEST_F(PanelProbeTest, DrawLineSendsOneColumnAtATime)
{
    fakePanel();
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "drawline", "3", "5", "100", "200", "1", "1"});
    auto sends = requests(0x4040462E);
    ASSERT_EQ(sends.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(sends[i].word(1), 100 + i);
        EXPECT_EQ(sends[i].word(0), 200u);
        EXPECT_EQ(sends[i].word(2), 1u);
        EXPECT_EQ(sends[i].word(3), 5u);
    }
    const std::vector<unsigned char> frame = QvrFakeDev::FrameBytes();
    EXPECT_EQ(frame[204 * 1872 + 102], 0xFF);
    EXPECT_EQ(frame[205 * 1872 + 102], 0x00);
    EXPECT_EQ(frame[200 * 1872 + 103], 0x00);

    QvrFakeDev::ClearRequests();
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "drawline2", "1", "0", "1", "1", "0", "50", "50", "50", "50"});
    sends = requests(0x4040462E);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].word(0), 50u);
    EXPECT_EQ(sends[0].word(2), 4u);
    EXPECT_EQ(sends[0].word(3), 4u);
}

TEST_F(PanelProbeTest, NamesAndConversions)
{
    EXPECT_EQ(wfm_qvr_to_aw(6, 1), 0x80040);
    EXPECT_EQ(wfm_qvr_to_aw(2, 0), 0x404);
    EXPECT_EQ(wfm_qvr_to_aw(3, 1), 0x8000);
    EXPECT_EQ(wfm_qvr_to_mtk(10, 0), -1);
    EXPECT_EQ(qvr_wfm_get_modebyname("gc16"), -1);
    EXPECT_EQ(qvr_wfm_get_modebyname("GC16T"), 2);
    EXPECT_STREQ(qvr_wfm_get_namebymode(4), "A2");
    EXPECT_EQ(_EPDC_IF_name_to_id("v1.qvr"), 2);
    EXPECT_EQ(_EPDC_IF_name_to_id("MX50"), -1);

    const struct {
        const char *text;
        unsigned long flag;
    } flags[] = {{"0x3", 3}, {"12", 12}, {"monochrome", 2}, {"0x1g", 0}, {"inversion", 1}};
    for (const auto &c : flags)
        EXPECT_EQ(_get_upd_flag_by_name(c.text), c.flag) << c.text;

    const struct {
        const char *text;
        uint32_t value;
        int status;
    } numbers[] = {{"0x10", 16, 0}, {"0X10", 0, 0}, {"abc", 0xFFFFFFFF, -1}, {"42", 42, 0}};
    for (const auto &c : numbers) {
        int status = 9;
        EXPECT_EQ(_str2dw(c.text, &status), c.value) << c.text;
        EXPECT_EQ(status, c.status) << c.text;
    }

    run({"-r", "90", "-r", "x-rev", "-s", "inversion", "-s", "monochrome", "-a", "nosuch"});
    EXPECT_EQ(gApVars.dwTouchXYCalib, 0x20001ul);
    EXPECT_EQ(gApVars.upd_data.flags, 3u);
    EXPECT_EQ(gApVars.upd_data_org.flags, 3u);
    EXPECT_EQ(gApVars.upd_data_v2.flags, 3u);
    run({"-r", "90", "-r", "x-rev", "-r", "270", "-a", "nosuch"});
    EXPECT_EQ(gApVars.dwTouchXYCalib, 0x40001ul);

    timeval a{10, 999000}, b{11, 1000};
    EXPECT_EQ(_get_diff_ms(a, b), 2u);
    EXPECT_EQ(_get_diff_ms(b, a), 0u);
}

TEST_F(PanelProbeTest, LongDevicePathsAreRefused)
{
    fakePanel();
    const std::string longPath = "/" + std::string(300, 'x');
    ToolRun r = run({"-d", longPath, "-b", longPath, "-a", "cmd_test", "a", "b"});
    EXPECT_NE(r.err.find("-d path too long"), std::string::npos);
    EXPECT_NE(r.err.find("-b path too long"), std::string::npos);
    EXPECT_EQ(r.out, "ActionCmdTest,argc=2\nargv[0]=\"a\"\nargv[1]=\"b\"\n");
}

TEST_F(PanelProbeTest, ActionsWithoutDrawingObjectAnswerWithTheirMessage)
{
    // The device opens but cannot be mapped: no drawing object.
    writeBytes(root + "/dev/empty", {});
    for (const char *action : {"epdclean", "drawline", "drawline2"}) {
        ToolRun r = run({"-d", "/dev/empty", "-i", "mx6sl", "-a", action});
        EXPECT_NE(r.err.find("fb not avalible !"), std::string::npos) << action;
        EXPECT_NE(r.err.find(std::string("command ") + action + " fail !!"), std::string::npos) << action;
    }
    EXPECT_EQ(epdfbdc_set_pixel(nullptr, 0, 0, 0), EPDFB_DC_OBJECTERR);
    EXPECT_EQ(epdfbdc_delete(nullptr), EPDFB_DC_OBJECTERR);
    EXPECT_EQ(epdfbdc_draw_line(nullptr, 0, 0, 5, 5, 0, 1), EPDFB_DC_OBJECTERR);
}

TEST_F(PanelProbeTest, VcomThroughTheControllerAndTheRecord)
{
    fakePanel();
    QVR_HWCONFIG record = makeRecord();
    record.m_val.bDisplayCtrl = 8; // FP9928: no VCOM memory in the power chip
    writeRecord(record);

    ToolRun r = run({"-d", "/dev/fb0", "-a", "vcomctl", "VCOM", "1503"});
    EXPECT_EQ(QvrFakeDev::Vcom(), -1500);
    EXPECT_NE(r.out.find("VCOM= -1500 mV\n"), std::string::npos);

    r = run({"-d", "/dev/fb0", "-a", "vcomctl", "VCOMS", "1500"});
    EXPECT_NE(r.out.find("VCOM= -1500 mV\n"), std::string::npos);
    const std::vector<unsigned char> block = readBytes(root + "/dev/mmcblk0");
    const size_t hi = 0x80000 + offsetof(QVR_HWCONFIG, m_val) + offsetof(tagQVRHWCFG_VAL, bVCOM_10mV_HiByte);
    EXPECT_EQ(block[hi], 0xFF);
    EXPECT_EQ(block[hi + 1], 0x6A);
    r = run({"-d", "/dev/fb0", "-a", "vcomctl", "VCOMS"});
    EXPECT_EQ(r.out, "VCOM= -1500 mV\n");

    r = run({"-d", "/dev/fb0", "-a", "vcomctl", "VCOM", "-1500"});
    EXPECT_EQ(QvrFakeDev::Vcom(), 1500);

    // VCOMW on an FP9928 board stores in the record, then sets the controller.
    r = run({"-d", "/dev/fb0", "-a", "vcomctl", "VCOMW", "1230"});
    EXPECT_EQ(QvrFakeDev::Vcom(), -1230);
    EXPECT_EQ(readBytes(root + "/dev/mmcblk0")[hi + 1], uint8_t(int16_t(-123) & 0xFF));
    EXPECT_NE(r.out.find("VCOM= -1230 mV\n"), std::string::npos);

    // The frame buffer closed on a board that is not the USB controller: nothing happens.
    QvrFakeDev::ClearRequests();
    r = run({"-d", "/dev/none", "-a", "vcomctl", "VCOM", "1500"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("command vcomctl fail"), std::string::npos);
    EXPECT_TRUE(requests(0x4571).empty());

    record.m_val.bDisplayCtrl = 3; // a power chip with its own memory
    writeRecord(record);
    r = run({"-d", "/dev/fb0", "-a", "vcomctl", "VCOMW", "1500"});
    EXPECT_EQ(requests(0x4572).back().word(0), uint32_t(-1500));
    EXPECT_EQ(readBytes(root + "/dev/mmcblk0")[hi], 0);

    std::filesystem::remove(root + "/dev/mmcblk0");
    r = run({"-d", "/dev/fb0", "-a", "vcomctl", "VCOM", "1500"});
    EXPECT_NE(r.err.find("QVR hwconfig cannot be found !\n"), std::string::npos);
    EXPECT_NE(r.err.find("command vcomctl fail !!"), std::string::npos);
    EXPECT_EQ(HWCFG_to_VCOM(), -2500);
}

TEST_F(PanelProbeTest, PowerDownDelay)
{
    fakePanel();
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "pwrdwn_delay", "-1"});
    EXPECT_EQ(QvrFakeDev::PowerDownDelay(), -1);
    // "-2" would be read as an option; the action itself refuses it.
    char minusTwo[] = "-2";
    char *arguments[] = {minusTwo};
    EXPECT_EQ(ActionCmdPowerDnDelay(1, arguments), -2);
    ToolRun r;
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "pwrdwn_delay", "1", "2"});
    EXPECT_NE(r.err.find("parameters error !"), std::string::npos);
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "pwrdwn_delay"});
    EXPECT_EQ(r.out, "EPDC power down delay ms=-1\n");
}

// ---- drawing object ----

TEST(EpdfbDcTest, GeometryLinesRotationAndHandles)
{
    EPDFB_DC *dc = epdfbdc_create(758, 1024, 4, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->dwDCWidthBytes, 379u);
    EXPECT_EQ(dc->dwDCSize, 388096u);
    epdfbdc_delete(dc);

    dc = epdfbdc_create(13, 8, 1, nullptr);
    EXPECT_EQ(dc->dwDCWidthBytes, 2u);
    EXPECT_EQ(dc->dwDCSize, 21u);
    epdfbdc_delete(dc);

    dc = epdfbdc_create_ex(4, 1, 4, nullptr, EPDFB_DC_FLAG_DRIVE_DATASWAP);
    epdfbdc_set_pixel(dc, 0, 0, 0xF);
    EXPECT_EQ(dc->pbDCbuf[0], 0x0F);
    epdfbdc_delete(dc);
    dc = epdfbdc_create(4, 1, 4, nullptr);
    epdfbdc_set_pixel(dc, 0, 0, 0xF);
    EXPECT_EQ(dc->pbDCbuf[0], 0xF0);
    epdfbdc_delete(dc);

    dc = epdfbdc_create(40, 40, 8, nullptr);
    epdfbdc_draw_line(dc, 10, 10, 10, 20, 0xFF, 3);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(dc->pbDCbuf[y * 40 + x], (x >= 9 && x <= 11 && y >= 9 && y <= 21) ? 0xFF : 0) << x << "," << y;
    epdfbdc_delete(dc);

    dc = epdfbdc_create(600, 800, 8, nullptr);
    std::vector<unsigned char> block(100 * 50, 0x80);
    EPDFB_IMG img{0, 0, 100, 50, 8, 0, block.data()};
    ASSERT_EQ(epdfbdc_put_fbimg(dc, &img, EPDFB_R_90), EPDFB_DC_SUCCESS);
    int minX = 600, maxX = -1, minY = 800, maxY = -1;
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 600; ++x)
            if (dc->pbDCbuf[size_t(y) * 600 + x] != 0) {
                minX = std::min(minX, x); maxX = std::max(maxX, x);
                minY = std::min(minY, y); maxY = std::max(maxY, y);
            }
    EXPECT_EQ(minX, 550);
    EXPECT_EQ(maxX, 599);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 99);

    // A source smaller than the asked rectangle is read only inside its own frame.
    EPDFB_DC *small = epdfbdc_create(2, 2, 8, nullptr);
    EXPECT_EQ(epdfbdc_put_dcimg(dc, small, EPDFB_R_0, 0, 0, 500, 500, 0, 0), EPDFB_DC_SUCCESS);

    small->dwMagicPrivateEnd = 0;
    EXPECT_EQ(epdfbdc_put_dcimg(small, dc, EPDFB_R_0, 0, 0, 1, 1, 0, 0), EPDFB_DC_OBJECTERR);
    small->dwMagicPrivateEnd = 0x15A815A8;
    epdfbdc_delete(small);
    epdfbdc_delete(dc);
}

TEST(EpdfbDcTest, DepthConversionAndDither)
{
    EPDFB_DC *dst = epdfbdc_create(2, 1, 4, nullptr);
    unsigned char eight[2] = {0x80, 0x00};
    EPDFB_IMG img{0, 0, 2, 1, 8, 0, eight};
    epdfbdc_put_fbimg(dst, &img, EPDFB_R_0);
    EXPECT_EQ(dst->pbDCbuf[0], 0x80); // 8, then 0
    unsigned char one[1] = {0x80}; // x 0 set, x 1 clear
    EPDFB_IMG bits{0, 0, 2, 1, 1, 0, one};
    epdfbdc_put_fbimg(dst, &bits, EPDFB_R_0);
    EXPECT_EQ(dst->pbDCbuf[0], 0x0F); // set → black, clear → white
    epdfbdc_delete(dst);

    EPDFB_DC *d = epdfbdc_create_ex(16, 16, 4, nullptr, EPDFB_DC_FLAG_DITHER);
    std::vector<unsigned char> grey(256, 10);
    EPDFB_IMG flat{0, 0, 16, 16, 8, 0, grey.data()};
    epdfbdc_put_fbimg(d, &flat, EPDFB_R_0);
    int white = 0;
    for (int i = 0; i < 128; ++i)
        white += (d->pbDCbuf[i] >> 4) == 15;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; x += 2)
            EXPECT_EQ((d->pbDCbuf[y * 8 + x / 2] >> 4) == 15, d->dither8[y][x] <= 10);
    EXPECT_GT(white, 0);
    epdfbdc_delete(d);
}

// ---- BMP ----

class BmpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/bmp_XXXXXX";
        dir = mkdtemp(pattern);
        PP_SetEnv(PanelEnv{QvrDevIo_System(), out(), stderr, nullptr, nullptr});
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    static FILE *out()
    {
        static FILE *sink = std::fopen("/dev/null", "w");
        return sink;
    }
    std::string dir;
};

std::vector<unsigned char> bmpFile(int32_t w, int32_t h, uint16_t bits, uint32_t off, uint32_t sizeImage,
                                   const std::vector<unsigned char> &tail)
{
    std::vector<unsigned char> f(54, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = (unsigned char)(v >> (8 * i)); };
    f[0] = 'B'; f[1] = 'M';
    put32(10, off);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    f[26] = 1;
    f[28] = (unsigned char)bits;
    put32(34, sizeImage);
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
}

TEST_F(BmpTest, WritesUnpaddedBottomUpAndReadsBack)
{
    const unsigned char grey[4] = {0, 64, 128, 255};
    ASSERT_EQ(save_as_bmp((dir + "/a.bmp").c_str(), grey, BMP_INFO{2, 2, 8, 4, 0}), 0);
    const std::vector<unsigned char> file = readBytes(dir + "/a.bmp");
    ASSERT_EQ(file.size(), 66u);
    const std::vector<unsigned char> pixels(file.begin() + 54, file.end());
    EXPECT_EQ(pixels, (std::vector<unsigned char>{128, 128, 128, 255, 255, 255, 0, 0, 0, 64, 64, 64}));

    std::vector<unsigned char> wide(758 * 3);
    for (size_t i = 0; i < wide.size(); ++i)
        wide[i] = (unsigned char)(i * 7);
    ASSERT_EQ(save_as_bmp((dir + "/w.bmp").c_str(), wide.data(), BMP_INFO{758, 3, 8, 0, 0}), 0);
    EXPECT_EQ(readBytes(dir + "/w.bmp").size(), 54u + 2274u * 3);
    std::vector<unsigned char> back(wide.size());
    BMP_INFO want{758, 3, 8, 0, 0};
    ASSERT_EQ(decode_bmp_picture((dir + "/w.bmp").c_str(), back.data(), &want), 0);
    EXPECT_EQ(back, wide);

    BMP_INFO other{759, 3, 8, 0, 0};
    EXPECT_EQ(decode_bmp_picture((dir + "/w.bmp").c_str(), back.data(), &other), -2);
    EXPECT_EQ(save_as_bmp((dir + "/none/x.bmp").c_str(), grey, BMP_INFO{2, 2, 8, 4, 0}), kBmpCannotCreate);
}

TEST_F(BmpTest, ConversionsAndHostileHeaders)
{
    // 24-bit, size field 0, no "BM": blue pixel then red pixel.
    writeBytes(dir + "/c.bmp", bmpFile(2, 1, 24, 54, 0, {255, 0, 0, 0, 0, 255}));
    std::vector<unsigned char> out(16);
    BMP_INFO rgb565{2, 1, 16, 0, 0};
    ASSERT_EQ(decode_bmp_picture((dir + "/c.bmp").c_str(), out.data(), &rgb565), 0);
    EXPECT_EQ(out[0] | out[1] << 8, 0xF800);
    EXPECT_EQ(out[2] | out[3] << 8, 0x001F);

    writeBytes(dir + "/p.bmp", bmpFile(1, 1, 8, 54, 0, {7}));
    BMP_INFO argb{1, 1, 32, 0, 0}, grey{1, 1, 8, 0, 0};
    EXPECT_EQ(decode_bmp_picture((dir + "/p.bmp").c_str(), out.data(), &argb), -3);
    EXPECT_EQ(decode_bmp_picture((dir + "/p.bmp").c_str(), out.data(), &grey), -5);

    struct Case {
        const char *name;
        std::vector<unsigned char> file;
        int result;
    } cases[] = {
        {"negative height", bmpFile(1, -1, 24, 54, 0, {1, 2, 3}), -3},
        {"huge", bmpFile(100000, 100000, 24, 54, 0, {1, 2, 3}), -3},
        {"truncated pixels", bmpFile(4, 4, 24, 54, 0, {1, 2, 3}), -7},
        {"short size field", bmpFile(4, 4, 24, 54, 3, std::vector<unsigned char>(48)), -3},
        {"offset inside header", bmpFile(1, 1, 24, 20, 0, {1, 2, 3}), -3},
        {"palette index past the entries", bmpFile(1, 1, 8, 58, 0, {1, 2, 3, 0, 5}), kBmpBadIndex},
        {"truncated header", std::vector<unsigned char>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}, -3},
    };
    for (const Case &c : cases) {
        writeBytes(dir + "/h.bmp", c.file);
        std::vector<unsigned char> buffer(64);
        BMP_INFO info{1, 1, 8, 0, 0};
        if (std::string(c.name) == "truncated pixels" || std::string(c.name) == "short size field")
            info = BMP_INFO{4, 4, 8, 0, 0};
        EXPECT_EQ(decode_bmp_picture((dir + "/h.bmp").c_str(), buffer.data(), &info), c.result) << c.name;
    }
}

// ---- touch panel grid test ----

std::vector<unsigned char> pgm(int w, int h, unsigned char value)
{
    std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<unsigned char> bytes(head.begin(), head.end());
    bytes.resize(bytes.size() + size_t(w) * h, value);
    return bytes;
}

void addEvent(std::vector<unsigned char> &stream, uint16_t type, uint16_t code, int32_t value)
{
    input_event ev{};
    ev.type = type;
    ev.code = code;
    ev.value = value;
    const auto *p = reinterpret_cast<const unsigned char *>(&ev);
    stream.insert(stream.end(), p, p + sizeof(ev));
}

void addTap(std::vector<unsigned char> &stream, int x, int y)
{
    addEvent(stream, EV_ABS, ABS_MT_POSITION_X, x);
    addEvent(stream, EV_ABS, ABS_MT_POSITION_Y, y);
    addEvent(stream, EV_SYN, SYN_REPORT, 0);
}

TEST_F(PanelProbeTest, TouchGridTestPassesWhenEveryCellIsTapped)
{
    fakePanel();
    writeBytes(root + "/mnt/mp/cmd/pic/black_1404x1872.pgm", pgm(1404, 1872, 0));
    writeBytes(root + "/mnt/mp/cmd/pic/white_1404x1872.pgm", pgm(1404, 1872, 255));
    writeBytes(root + "/mnt/mp/cmd/pic/fail_1404x1872.pgm", pgm(1404, 1872, 77));
    std::filesystem::create_directories(root + "/mnt/flash");
    std::vector<unsigned char> taps;
    addTap(taps, 1872, 10); // outside the panel
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 8; ++col) {
            addTap(taps, col * 234 + 100, row * 234 + 100);
            addTap(taps, col * 234 + 100, row * 234 + 101); // same cell again
        }
    writeBytes(root + "/dev/input/event1", taps);

    ToolRun r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "tp_test", "6x8"});
    EXPECT_NE(r.out.find("[TP_TEST] Finish !!\n"), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(std::filesystem::exists(root + "/mnt/flash/n1.ok"));
    const std::vector<unsigned char> frame = QvrFakeDev::FrameBytes();
    EXPECT_EQ(frame[5000], 255); // the pass picture

    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "tp_test", "8x6"});
    EXPECT_NE(r.out.find("[ERROR] TP_TEST wrong type 8x6"), std::string::npos);
    EXPECT_NE(r.err.find("command tp_test fail !!"), std::string::npos);

    // Input that ends before every cell was touched fails the test instead of looping.
    std::filesystem::remove(root + "/mnt/flash/n1.ok");
    std::vector<unsigned char> few;
    addTap(few, 10, 10);
    writeBytes(root + "/dev/input/event1", few);
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "tp_test", "6X8"});
    EXPECT_NE(r.out.find("[TP_TEST] STOP  TEST LINE"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(root + "/mnt/flash/n1.ok"));
    EXPECT_EQ(QvrFakeDev::FrameBytes()[5000], 77); // the fail picture

    // No touch device: three tries a second apart, then the action fails.
    std::filesystem::remove(root + "/dev/input/event1");
    gPauses.clear();
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "tp_test", "6x8"});
    EXPECT_EQ(gPauses, (std::vector<unsigned>{1000, 1000, 1000})) << r.out << r.err;
    EXPECT_NE(r.out.find("[ERROR] open touch dev failed !!"), std::string::npos);
}

TEST_F(PanelProbeTest, PictureFilesAreCheckedAgainstTheBuffer)
{
    std::vector<unsigned char> buffer(64);
    int w = 0, h = 0;
    PP_SetEnv(PanelEnv{QvrFakeDev::Table(), stdout, stderr, recordPause, root.c_str()});
    writeBytes(root + "/big.pgm", pgm(100, 100, 1));
    EXPECT_EQ(read_file("/big.pgm", buffer.data(), buffer.size(), &w, &h, 1), -1);
    writeBytes(root + "/small.pgm", pgm(4, 4, 1));
    EXPECT_EQ(read_file("/small.pgm", buffer.data(), buffer.size(), &w, &h, 1), -1); // under 256 bytes

    std::vector<unsigned char> rotate = pgm(20, 15, 0);
    const size_t data = rotate.size() - 300;
    rotate[data + 0 * 20 + 3] = 9; // row 0, column 3
    writeBytes(root + "/r.pgm", rotate);
    std::vector<unsigned char> picture(300);
    ASSERT_EQ(read_file("/r.pgm", picture.data(), picture.size(), &w, &h, 1), 0);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 15);
    EXPECT_EQ(picture[3 * 15 + 14], 9); // row 3, column height - 1 of a picture 15 wide
}

TEST_F(PanelProbeTest, TouchCalibration)
{
    gApVars.ptHWCFG = nullptr;
    gApVars.sinfo.xres = 1872;
    gApVars.sinfo.yres = 1404;
    struct Case {
        unsigned long word;
        int x, y, wantX, wantY;
    } cases[] = {{0x20000, 100, 200, 200, 100}, {0x40000, 100, 200, 1672, 1304}, {0x1, 100, 200, 1772, 200}};
    for (const Case &c : cases) {
        gApVars.dwTouchXYCalib = c.word;
        int x = c.x, y = c.y;
        _calib_touch_xy(&x, &y);
        EXPECT_EQ(x, c.wantX) << std::hex << c.word;
        EXPECT_EQ(y, c.wantY) << std::hex << c.word;
    }
    QVR_HWCONFIG record = makeRecord();
    record.m_val.bUIStyle = 0;
    gApVars.ptHWCFG = &record;
    gApVars.dwTouchXYCalib = 0;
    int x = 100, y = 200;
    _calib_touch_xy(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 1204);
    int unset = -1;
    _calib_touch_xy(&unset, nullptr);
    EXPECT_EQ(unset, -1);
    gApVars.ptHWCFG = nullptr;
    EXPECT_STREQ(inputdev_bustype_to_str(3), "Unkown");
    EXPECT_STREQ(inputdev_bustype_to_str(24), "I2C");
}

} // namespace

namespace {

void addPen(std::vector<unsigned char> &stream, int x, int y, int pressure)
{
    addEvent(stream, EV_ABS, ABS_X, x);
    addEvent(stream, EV_ABS, ABS_Y, y);
    addEvent(stream, EV_ABS, ABS_PRESSURE, pressure);
    addEvent(stream, EV_SYN, SYN_REPORT, 0);
}

class PenTest : public PanelProbeTest
{
protected:
    void SetUp() override
    {
        PanelProbeTest::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root); // the result files land in the working folder
        fakePanel();
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        PanelProbeTest::TearDown();
    }
    std::string result(const char *name) const
    {
        const std::vector<unsigned char> bytes = readBytes(root + "/" + name);
        return std::string(bytes.begin(), bytes.end());
    }
    std::filesystem::path previous;
};

TEST_F(PenTest, CornersInOrderWithPressure)
{
    QVR_HWCONFIG record = makeRecord();
    record.m_val.bCPU = 14; // painted prompts, no text program
    writeRecord(record);
    std::vector<unsigned char> pen;
    addPen(pen, 5, 5, 100);       // right up first: does not count yet
    addPen(pen, 10, 1390, 0);     // hovering over left up
    addPen(pen, 10, 1390, 100);   // left up
    addPen(pen, 30, 0, 100);      // right up (bounds inclusive)
    addPen(pen, 1842, 1404, 50);  // left down
    addPen(pen, 1872, 0, 50);     // right down
    writeBytes(root + "/dev/input/event1", pen);
    // Board code and family come from the record; the i.MX family is chosen by -i.
    ToolRun r = run({"-i", "mx6sl", "-d", "/dev/fb0", "-a", "pen_corner_test", "30"});
    EXPECT_NE(r.out.find("[DEBUG] LEFT UP :0_30 , 1374_1404 \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[DEBUG] RIGHT DOWN :1842_1872 , 0_30 \n"), std::string::npos);
    EXPECT_NE(r.out.find("[PEN]Left up \n[PEN]Right up \n[EPN]Left down \ntest_touch_pen_4.sh=[OK]"), std::string::npos);
    EXPECT_EQ(result("PEN_4CORNER_RES"), std::string("PASS", 5));

    // Hovering alone never passes; the end of input ends the test unpassed.
    std::vector<unsigned char> hover;
    addPen(hover, 10, 1390, 0);
    writeBytes(root + "/dev/input/event1", hover);
    r = run({"-i", "mx6sl", "-d", "/dev/fb0", "-a", "pen_corner_test", "30"});
    EXPECT_EQ(result("PEN_4CORNER_RES"), "");
    EXPECT_NE(r.err.find("command pen_corner_test fail !!"), std::string::npos);

    r = run({"-i", "mx6sl", "-d", "/dev/fb0", "-a", "pen_corner_test", "-1"});
    EXPECT_NE(r.out.find("[ERROR] Range is -1 < 0"), std::string::npos);
}

TEST_F(PenTest, LinePathBoxesAndStroke)
{
    ScreenWidth = 1872;
    ScreenHeight = 1404;
    giTotalRow = 6;
    giTotalCol = 8;
    BuildDgtLinePath(false);
    ASSERT_EQ(giTotalDgtLine, 48);
    const struct {
        int index, rx, lx, uy, dy;
    } boxes[] = {{0, 0, 234, 0, 234}, {7, 0, 234, 1638, 1872}, {8, 234, 468, 1638, 1872}, {15, 234, 468, 0, 234}};
    for (const auto &b : boxes) {
        const DGT_LINE_INFO &i = gtDgtLineInfoA[b.index];
        EXPECT_EQ(i.iPosRX, b.rx) << b.index;
        EXPECT_EQ(i.iPosLX, b.lx) << b.index;
        EXPECT_EQ(i.iPosUY, b.uy) << b.index;
        EXPECT_EQ(i.iPosDY, b.dy) << b.index;
    }
    giTotalRow = 12;
    giTotalCol = 16;
    BuildDgtLinePath(true);
    EXPECT_EQ(giTotalDgtLine, 52);
    EXPECT_EQ(gtDgtLineInfoA[0].iPosLX, 117);
    EXPECT_EQ(gtDgtLineInfoA[16].iPosUY, 1755);
    EXPECT_EQ(gtDgtLineInfoA[16].iPosDY, 1872);

    // A whole serpentine on the 3x4 grid of a board with an "Elan" pen.
    QVR_HWCONFIG record = makeRecord();
    record.m_val.bPCB = 96;
    writeRecord(record);
    writeBytes(root + "/sys/class/input/input2/name", {'E', 'l', 'a', 'n', '\n'});
    writeBytes(root + "/mnt/mp/cmd/pic/digitizer_test_line_1404x1872_3x4.pgm", pgm(1404, 1872, 0));
    writeBytes(root + "/mnt/mp/cmd/pic/white_1404x1872.pgm", pgm(1404, 1872, 255));
    writeBytes(root + "/mnt/mp/cmd/pic/fail_1404x1872.pgm", pgm(1404, 1872, 77));
    // Pen x is the panel's y here: cells 468 wide along the pen's y, 468 tall along its x.
    std::vector<unsigned char> stroke;
    addPen(stroke, 1000, 1000, 10);   // elsewhere before the start: ignored
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const int penY = r * 468 + 234;                                   // the box's x
            const int penX = r % 2 == 0 ? c * 468 + 234 : 1872 - c * 468 - 234; // the box's y
            addPen(stroke, penX, penY, 0); // lifting in between is fine
            addPen(stroke, penX, penY, 10);
        }
    writeBytes(root + "/dev/input/event2", stroke);
    ToolRun r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "pen_test", "20", "3x4"});
    EXPECT_NE(r.out.find("[INPUT] select event 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[PEN_Test] OK"), std::string::npos) << r.out;
    EXPECT_EQ(result("PEN_LINE_RES"), std::string("PASS", 5));
    EXPECT_EQ(QvrFakeDev::FrameBytes()[5000], 255);

    // Two cells ahead fails at once.
    std::vector<unsigned char> jump;
    addPen(jump, 234, 234, 10);
    addPen(jump, 234 + 2 * 468, 234, 10);
    writeBytes(root + "/dev/input/event2", jump);
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "pen_test", "20", "3x4"});
    EXPECT_NE(r.out.find("[PEN_Test] Failed"), std::string::npos);
    EXPECT_EQ(result("PEN_LINE_RES"), std::string("FAILED", 7));
    EXPECT_EQ(QvrFakeDev::FrameBytes()[5000], 77);

    // The end of input fails instead of waiting.
    writeBytes(root + "/dev/input/event2", {});
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "pen_test", "20", "3x4"});
    EXPECT_EQ(result("PEN_LINE_RES"), std::string("FAILED", 7));
}

} // namespace

#include "TestImages.h"

namespace {

TEST_F(PanelProbeTest, PlainScreensAndColourMasks)
{
    fakePanel(1448, 1072, 8);
    ToolRun r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "rgb_test", "GREY", "GL16"});
    EXPECT_NE(r.out.find("[GREY] TYPE 0 "), std::string::npos);
    EXPECT_EQ(QvrFakeDev::FrameBytes()[777], 128);
    EXPECT_EQ(requests(0x4040462E).back().word(4), 5u);
    QvrFakeDev::ClearRequests();
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "rgb_test", "BLACK", "NOSUCH"});
    EXPECT_EQ(QvrFakeDev::FrameBytes()[777], 0);
    EXPECT_EQ(requests(0x4040462E).back().word(4), 2u);
    // A keyword that names nothing shows a defined (white) screen.
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "rgb_test", "PURPLE"});
    EXPECT_EQ(QvrFakeDev::FrameBytes()[777], 255);

    QVR_HWCONFIG record = makeRecord();
    record.m_val.bPCB = 97;
    record.m_val.bEPD_CFA_REV = 3;
    writeRecord(record);
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "rgb_test", "RED"});
    std::vector<unsigned char> frame = QvrFakeDev::FrameBytes();
    EXPECT_EQ(std::vector<unsigned char>(frame.begin(), frame.begin() + 6),
              (std::vector<unsigned char>{0, 255, 0, 0, 255, 0}));
    EXPECT_EQ(frame[1447], 255); // 1448 = 3 × 482 + 2: the row ends on the group's second value

    record.m_val.bPCB = 111;
    writeRecord(record);
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "rgb_test", "RED"});
    frame = QvrFakeDev::FrameBytes();
    EXPECT_EQ(std::vector<unsigned char>(frame.begin(), frame.begin() + 3), (std::vector<unsigned char>{255, 0, 0}));

    record.m_val.bPCB = 95;
    record.m_val.bEPD_CFA_REV = 0;
    writeRecord(record);
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "rgb_test", "GREEN"});
    frame = QvrFakeDev::FrameBytes();
    EXPECT_EQ(std::vector<unsigned char>(frame.begin(), frame.begin() + 9),
              (std::vector<unsigned char>{255, 255, 255, 0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(frame[1440 + 3], 0); // 160 groups, then the first 8 values
    EXPECT_EQ(frame[1447], 255);

    // Screens larger than the picture buffer are refused.
    fakePanel(2000, 1500, 8);
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "rgb_test", "WHITE"});
    EXPECT_NE(r.err.find("command rgb_test fail !!"), std::string::npos);
}

TEST_F(PanelProbeTest, ShowBmpPaintsRightAlignedOnlyWithDrawTypeOne)
{
    fakePanel(1448, 1072, 8);
    // 2 × 1 picture, bottom-up 24-bit rows: grey 30 and 90.
    std::vector<unsigned char> file = bmpFile(2, 1, 24, 54, 0, {30, 30, 30, 90, 90, 90});
    writeBytes(root + "/pic.bmp", file);
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "show_bmp", "/pic.bmp"});
    std::vector<unsigned char> frame = QvrFakeDev::FrameBytes();
    EXPECT_EQ(frame[1446], 254); // draw type 2: cleaned, not painted
    QVR_HWCONFIG record = makeRecord();
    record.m_val.bPCB = 96;
    writeRecord(record);
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "show_bmp", "/pic.bmp"});
    frame = QvrFakeDev::FrameBytes();
    EXPECT_EQ(frame[1446], 30);
    EXPECT_EQ(frame[1447], 90);
    EXPECT_EQ(gPauses, std::vector<unsigned>({1000, 1000}));

    // A hostile size is not read.
    writeBytes(root + "/huge.bmp", bmpFile(1 << 20, 1 << 20, 24, 54, 0, {1, 2, 3}));
    ToolRun r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "show_bmp", "/huge.bmp"});
    EXPECT_NE(r.out.find("[BMP] picture refused"), std::string::npos);
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "show_bmp", "/missing.bmp"});
    EXPECT_NE(r.out.find("[BMP] FILE open failed !!"), std::string::npos);
}

TEST_F(PanelProbeTest, TestImages)
{
    PP_SetEnv(PanelEnv{QvrFakeDev::Table(), stdout, stderr, recordPause, root.c_str()});
    std::vector<unsigned char> buf(1448 * 1072);
    create_gray_16level_col_image_func(buf.data(), 1072, 1448);
    EXPECT_EQ(buf[89], 0);
    EXPECT_EQ(buf[90], 16);
    EXPECT_EQ(buf[1439], 240);
    EXPECT_EQ(buf[1440], 255);
    std::vector<unsigned char> chequer(1072 * 1072);
    create_black_white_interphase_image_func(chequer.data(), 1072, 1072);
    EXPECT_EQ(chequer[0], 0);
    EXPECT_EQ(chequer[50], 255);
    EXPECT_EQ(chequer[1049], 0); // square 20 of row 0
    EXPECT_EQ(chequer[1050], 255); // past the 21 whole squares
    EXPECT_EQ(chequer[size_t(1050) * 1072], 255); // rows 1050-1071: the 22nd band starts white... then black
    create_white_black_interphase_image_func(chequer.data(), 1072, 1072);
    EXPECT_EQ(chequer[0], 255);
    EXPECT_EQ(create_white_screen_image_func(nullptr, 1, 1), -1);

    gApVars.sinfo.xres = 60;
    gApVars.sinfo.yres = 50;
    std::filesystem::create_directories(root + "/data/bmp");
    EXPECT_EQ(init_all_bmp_file(), 0);
    EXPECT_EQ(readBytes(root + "/data/bmp/g31.bmp").size(), 54u + 3 * 60 * 50);
    EXPECT_EQ(readBytes(root + "/data/bmp/g31.bmp")[54], 248);
    EXPECT_EQ(init_all_bmp_file(), 0);

    std::vector<unsigned char> image(60 * 50 * 4, 1);
    EXPECT_EQ(init_rect_image_data(image.data(), 8, 0x99, RECT{0, 0, 0, 0}, 60, 50), 0);
    EXPECT_EQ(image[0], 0x99);
    EXPECT_EQ(image[1], 1);
    EXPECT_EQ(init_rect_image_data(image.data(), 8, 0x77, RECT{5, 3, 2, 1}, 60, 50), 0); // reversed corners
    EXPECT_EQ(image[1 * 60 + 2], 0x77);
    EXPECT_EQ(image[3 * 60 + 5], 0x77);
    EXPECT_EQ(init_rect_image_data(image.data(), 8, 0, RECT{0, 0, 60, 0}, 60, 50), -3);
    EXPECT_EQ(init_rect_image_data(image.data(), 8, 0, RECT{0, 0, 0, 0}, 61, 50), -2);
    EXPECT_EQ(init_rect_image_data(image.data(), 16, 0, RECT{0, 0, 0, 0}, 60, 50), -4);
    EXPECT_EQ(clear_image_data(image.data(), 32, 0x80, 60, 50), 0);
    uint32_t pixel;
    std::memcpy(&pixel, image.data() + 4 * 123, 4);
    EXPECT_EQ(pixel, 0xFF808080u);
}

} // namespace

namespace {

TEST_F(PanelProbeTest, TouchNoteDrawsDotsAndLinesAndSendsRegions)
{
    fakePanel();
    auto stroke = [] {
        std::vector<unsigned char> e;
        addEvent(e, EV_KEY, BTN_TOUCH, 1);
        addEvent(e, EV_ABS, ABS_X, 100);
        addEvent(e, EV_ABS, ABS_Y, 100);
        addEvent(e, EV_SYN, SYN_REPORT, 0);
        addEvent(e, EV_ABS, ABS_X, 110);
        addEvent(e, EV_SYN, SYN_REPORT, 0);
        addEvent(e, EV_ABS, ABS_X, 1872); // off the panel: skipped
        addEvent(e, EV_SYN, SYN_REPORT, 0);
        addEvent(e, EV_ABS, ABS_X, 120);
        addEvent(e, EV_ABS, ABS_Y, 105);
        addEvent(e, EV_SYN, SYN_REPORT, 0);
        addEvent(e, EV_KEY, BTN_TOUCH, 0);
        addEvent(e, EV_SYN, SYN_REPORT, 0);
        return e;
    };
    writeBytes(root + "/dev/input/event1", stroke());
    ToolRun r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "touchnote", "3", "0xff", "DU", "/dev/input/event1", "dot"});
    EXPECT_NE(r.err.find("X(1872)>Panel W(1872) !!!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("input ended"), std::string::npos);
    std::vector<unsigned char> frame = QvrFakeDev::FrameBytes();
    EXPECT_EQ(frame[100 * 1872 + 100], 0xFF);
    EXPECT_EQ(frame[101 * 1872 + 111], 0xFF);
    EXPECT_EQ(frame[105 * 1872 + 120], 0xFF);
    EXPECT_EQ(frame[100 * 1872 + 105], 0x00); // dots only
    const auto sends = requests(0x4040462E);
    ASSERT_FALSE(sends.empty());
    uint32_t left = UINT32_MAX, right = 0;
    for (const QvrFakeRequest &s : sends) {
        EXPECT_EQ(s.word(4), 1u); // DU
        left = std::min(left, s.word(1));
        right = std::max(right, s.word(1) + s.word(2));
    }
    EXPECT_LE(left, 100u);
    EXPECT_GE(right, 121u);

    QvrFakeDev::SetFrameBuffer("/dev/fb0", 1872, 1404, 8);
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "touchnote", "1", "0xff", "1", "/dev/input/event1", "line"});
    frame = QvrFakeDev::FrameBytes();
    EXPECT_EQ(frame[100 * 1872 + 105], 0xFF);

    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "touchnote", "1", "0", "1", "/dev/input/event1", "blob"});
    EXPECT_NE(r.err.find("unkown draw type blob"), std::string::npos);
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "touchnote", "1", "0", "1", "/dev/input/none"});
    EXPECT_NE(r.err.find("\"/dev/input/none\" open failed !!"), std::string::npos);

    // Pressure-scaled dots on a device without a pressure range keep a fixed width.
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "touchnote", "m6", "0xff", "1", "/dev/input/event1"});
    EXPECT_NE(r.err.find("no pressure range: dots 6 wide"), std::string::npos);
}

TEST_F(PanelProbeTest, TouchNoteEndsCleanlyAtATenthContact)
{
    fakePanel();
    std::vector<unsigned char> e;
    addEvent(e, EV_KEY, BTN_TOUCH, 1);
    for (int id = 1; id <= 10; ++id) {
        addEvent(e, EV_ABS, ABS_MT_TRACKING_ID, id);
        addEvent(e, EV_ABS, ABS_MT_POSITION_X, 50 * id);
        addEvent(e, EV_ABS, ABS_MT_POSITION_Y, 50);
        addEvent(e, EV_SYN, SYN_MT_REPORT, 0);
    }
    addEvent(e, EV_SYN, SYN_REPORT, 0);
    writeBytes(root + "/dev/input/event1", e);
    ToolRun r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "touchnote", "1", "0xff", "1", "/dev/input/event1"});
    EXPECT_NE(r.err.find("------ CheckIDExist() failed !"), std::string::npos);
    EXPECT_EQ(r.err.find("command touchnote fail"), std::string::npos);
    EXPECT_NE(r.err.find("thread ret=0"), std::string::npos);
}

} // namespace

#include "AwEink.h"

namespace {

class AllwinnerTest : public PanelProbeTest
{
protected:
    void SetUp() override
    {
        PanelProbeTest::SetUp();
        fakePanel(64, 32, 8);
        writeBytes(root + "/dev/disp", {});
        writeBytes(root + "/dev/sunxi-eink", {});
        writeBytes(root + "/dev/ion", {});
        PP_SetEnv(PanelEnv{QvrFakeDev::Table(), stdout, stderr, recordPause, root.c_str()});
        bgshm_remove_all();
    }
    void TearDown() override
    {
        PP_SetEnv(PanelEnv{QvrFakeDev::Table(), stdout, stderr, recordPause, root.c_str()});
        bgshm_remove_all();
        PanelProbeTest::TearDown();
    }
    // Argument k of a display-engine request (an array of unsigned longs).
    static unsigned long arg(const QvrFakeRequest &r, size_t k)
    {
        unsigned long value = 0;
        std::memcpy(&value, r.record.data() + k * sizeof(unsigned long), sizeof(value));
        return value;
    }
    std::vector<unsigned char> ionBuffer(int handle) const
    {
        return readBytes(root + "/dev/ion-buffers/" + std::to_string(handle));
    }
};

TEST_F(AllwinnerTest, UpdatesGoThroughTheDisplayEngine)
{
    run({"-i", "aw", "-d", "/dev/fb0", "-a", "sendupd", "0", "A2", "10", "20", "30", "5"});
    auto flushes = requests(0x406);
    ASSERT_EQ(flushes.size(), 1u);
    EXPECT_EQ(arg(flushes[0], 1), 16u); // layers
    EXPECT_EQ(arg(flushes[0], 2), 0x410u); // A2, partial
    EXPECT_EQ(requests(0xC0144900).size(), 1u); // one ION buffer of 64 × 32
    EXPECT_EQ(requests(0xC0144900)[0].word(0), 64u * 32u);

    QvrFakeDev::ClearRequests();
    run({"-i", "aw", "-d", "/dev/fb0", "-a", "epdclean"});
    const std::vector<unsigned char> buffer = ionBuffer(2);
    ASSERT_EQ(buffer.size(), 64u * 32u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xFF), 64 * 32);
    EXPECT_EQ(arg(requests(0x406).at(0), 2), 4u); // GC16 full
    EXPECT_EQ(requests(0xC0044901).size(), 1u); // freed at release

    QvrFakeDev::ClearRequests();
    run({"-i", "aw_b810", "-d", "/dev/fb0", "-a", "sendupd"});
    EXPECT_EQ(requests(0xC0184900).size(), 1u);
    EXPECT_EQ(requests(0).size(), 1u); // the B810 update command
}

TEST_F(AllwinnerTest, BackgroundKeptAcrossRuns)
{
    bgshm_info none{};
    EXPECT_EQ(bgshm_info_get(&none), -1);

    run({"-B", "-i", "aw", "-d", "/dev/fb0", "-a", "drawline", "3", "2", "10", "5", "1", "1"});
    ToolRun r = run({"-B", "-v", "-i", "aw", "-d", "/dev/fb0", "-a", "nosuch"});
    EXPECT_NE(r.err.find("restore backgroud ."), std::string::npos) << r.err;
    const std::vector<unsigned char> restored = ionBuffer(2);
    ASSERT_EQ(restored.size(), 64u * 32u);
    EXPECT_EQ(restored[5 * 64 + 12], 0xFF);
    EXPECT_EQ(restored[6 * 64 + 12], 0xFF);
    EXPECT_EQ(restored[7 * 64 + 12], 0x00);

    bgshm_info stored{};
    stored.iBitsPerPixel = 4;
    EXPECT_EQ(bgshm_info_get(&stored), 1); // another depth: 1, record still copied
    EXPECT_EQ(stored.iWidth, 64);
    bgshm_info_release(&stored);
}

TEST_F(AllwinnerTest, LayersTemperatureAndInitPicture)
{
    disp_init_layer_config(64, 32);
    EXPECT_EQ(disp_layer_set_fb_fd(16, 3), -1);
    EXPECT_EQ(disp_layer_set_fb_fd(-1, 3), -1);
    EXPECT_EQ(disp_layer_set_fb_y8fd(2, 7), 0);
    EXPECT_TRUE(disp_layer_config_table()[2].enable);
    EXPECT_EQ(disp_layer_config_table()[2].info.fb.y8_fd, 7);
    EXPECT_EQ(disp_layer_config_table()[5].info.fb.crop.width, int64_t(64) << 32);
    int temperature = 0;
    EXPECT_EQ(get_eink_temperature(&temperature), 0);
    EXPECT_EQ(temperature, 25);
    EXPECT_EQ(set_eink_temperature(30), 0);

    gApVars.sinfo.xres = 64;
    gApVars.sinfo.yres = 32;
    const int disp = QvrFakeDev::Table()->open("/dev/disp", O_RDWR, 0);
    QvrFakeDev::ClearRequests();
    EXPECT_EQ(show_bmp_picture(1, nullptr, disp), 0);
    ASSERT_EQ(requests(0x406).size(), 1u);
    EXPECT_EQ(arg(requests(0x406)[0], 2), 1u);
    QvrFakeDev::Table()->close(disp);
}

} // namespace

namespace {

TEST(EpdfbDcTest, BufferConverters)
{
    unsigned char grey[4] = {0x12, 0x34, 0xAB, 0xCD};
    _fb_gray_8to4(grey, 4);
    EXPECT_EQ(grey[0], 0x13);
    EXPECT_EQ(grey[1], 0xAC);
    unsigned char in[1] = {0x5A}, out[2] = {};
    EXPECT_EQ(_fb_gray_4to8(out, 2, in, 1, 0), 0);
    EXPECT_EQ(out[0], 0x50);
    EXPECT_EQ(out[1], 0xA0);
    EXPECT_EQ(_fb_gray_4to8(out, 1, in, 1, 0), -1); // would overflow
    uint16_t rgb[2] = {};
    EXPECT_EQ(_fb_Gray4toRGB565(rgb, 2, in, 1, 0), 0);
    EXPECT_EQ(rgb[0], 10 * 0x1082);
    EXPECT_EQ(rgb[1], 5 * 0x1082);
    EXPECT_EQ(_fb_Gray4toRGB565(rgb, 1, in, 1, 0), -1);
    const uint16_t white = 0xFFFF, black = 0;
    unsigned char g4[2];
    const uint16_t pair[2] = {white, black};
    _fb_RGB565toGray4(g4, 2, pair, 2);
    EXPECT_EQ(g4[0], 15);
    EXPECT_EQ(g4[1], 0);

    EPDFB_DC *dc = epdfbdc_create(4, 1, 4, nullptr);
    std::vector<uint16_t> screen(4);
    EXPECT_EQ(epdfbdc_dcbuf_to_RGB565(dc, screen.data(), 4), EPDFB_DC_SUCCESS);
    EXPECT_EQ(epdfbdc_dcbuf_to_RGB565(dc, screen.data(), 3), EPDFB_DC_PARAMERR);
    unsigned char pixels[4] = {0xF0, 0x00, 0x80, 0x10};
    EPDFB_IMG img{0, 0, 4, 1, 8, 0, pixels};
    EXPECT_EQ(epdfbdc_fbimg_normallize(dc, &img), EPDFB_DC_SUCCESS);
    EXPECT_EQ(img.bPixelBits, 4);
    EXPECT_EQ(pixels[0], 0xF0);
    EXPECT_EQ(pixels[1], 0x81);
    EXPECT_EQ(epdfbdc_fbimg_normallize(dc, &img), EPDFB_DC_PIXELBITSNOTSUPPORT); // same depth
    epdfbdc_delete(dc);
}

TEST_F(PanelProbeTest, InfoSchemeChainedSendsAndRockchip)
{
    fakePanel(100, 50, 8);
    ToolRun r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "fbinfo"});
    EXPECT_NE(r.out.find("[VScreenInfo]\n  xres=100\n  yres=50\n"), std::string::npos);
    EXPECT_NE(r.out.find("  line_length=100\n"), std::string::npos);
    QvrFakeDev::ClearRequests();
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "fbinfo", "rotate", "4"});
    EXPECT_TRUE(requests(0x4601).empty());
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "fbinfo", "rotate", "3"});
    EXPECT_EQ(requests(0x4601).size(), 1u);

    QvrFakeDev::ClearRequests();
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "setupdscheme", "queue_and_merge"});
    ASSERT_EQ(requests(0x40044632).size(), 1u);
    EXPECT_EQ(requests(0x40044632)[0].word(0), 2u);
    r = run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "setupdscheme", "Queue"});
    EXPECT_NE(r.err.find("wrong scheme !"), std::string::npos);

    QvrFakeDev::ClearRequests();
    r = run({"-d", "/dev/fb0", "-i", "mx7d", "-a", "sendupdr", "1", "4", "0", "0", "10", "10", "-W", "500", "-a",
             "sendupdr", "1", "2", "0", "0", "20", "20"});
    auto sends = requests(0x4048462E);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].word(2), 10u);
    EXPECT_EQ(sends[1].word(2), 20u);
    EXPECT_EQ(gPauses, std::vector<unsigned>{500});
    EXPECT_EQ(r.err.find("command"), std::string::npos);

    // Rockchip: a controller reporting no virtual width gives no page instead of dividing by it.
    writeBytes(root + "/dev/ebc", {});
    QvrFakeDev::SetFrameBuffer("/dev/ebc", 100, 50, 8);
    r = run({"-v", "-a", "waitupd"});
    EXPECT_NE(r.err.find("wait complete on RK platform not supported !"), std::string::npos) << r.err;

    // A controller that reports no virtual width gives no page instead of dividing by it.
    PP_SetEnv(PanelEnv{QvrFakeDev::Table(), stdout, stderr, recordPause, root.c_str()});
    gi_fdEPD = -1;
    gApVars.iEPDC_interface_type = EPDC_RK;
    gApVars.is_rk_ebc_buffer_ready = 0;
    gApVars.rkebc_buf_info = ebc_buf_info{};
    gApVars.rkebc_buf_info.offset = 100;
    gApVars.ptEPDFB_dc = epdfbdc_create(100, 50, 4, nullptr);
    EXPECT_EQ(_setup_fb_visible_page(), nullptr);
    gApVars.is_rk_ebc_buffer_ready = 0;
    gApVars.rkebc_buf_info.vir_width = 100; // the fake leaves the record as it is
    EXPECT_EQ(_setup_fb_visible_page(), gApVars.ptEPDFB_dc->pbDCbuf + 100);
    EXPECT_EQ(gApVars.ptEPDFB_dc->dwFBYOffset, 2u);
    epdfbdc_delete(gApVars.ptEPDFB_dc);
    gApVars.ptEPDFB_dc = nullptr;
}

} // namespace

namespace {

TEST_F(PanelProbeTest, StrokeUpdateRegions)
{
    fakePanel();
    PP_SetEnv(PanelEnv{QvrFakeDev::Table(), stdout, stderr, recordPause, root.c_str()});
    run({"-d", "/dev/fb0", "-i", "mx6sl", "-a", "nosuch"}); // leaves the panel's size in the state
    gi_fdEPD = QvrFakeDev::Table()->open("/dev/fb0", O_RDWR, 0);
    _EPDC_IF_set(EPDC_MX6SL);
    QvrFakeDev::ClearRequests();
    mxcfb_update_data upd{};
    EXPECT_EQ(_upd_line(&upd, 10, 10, 10, 10, 4, 0, 20), -1);
    EXPECT_TRUE(requests(0x4040462E).empty());
    EXPECT_EQ(_upd_line(&upd, 10, 10, 20, 30, 4, 0, 20), 0);
    auto sends = requests(0x4040462E);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].word(0), 0u);  // top -2 clipped
    EXPECT_EQ(sends[0].word(1), 0u);  // left -2 clipped
    EXPECT_EQ(sends[0].word(2), 34u);
    EXPECT_EQ(sends[0].word(3), 44u);
    EXPECT_EQ(upd.update_marker, 1u); // advanced by one from 0
    _upd_dot(&upd, 1870, 1400, 4, 0, 0);
    sends = requests(0x4040462E);
    EXPECT_EQ(sends.back().word(1), 1868u);
    EXPECT_EQ(sends.back().word(2), 4u);
    EXPECT_EQ(sends.back().word(3), 4u);
    QvrFakeDev::Table()->close(gi_fdEPD);
    gi_fdEPD = -1;
}

} // namespace

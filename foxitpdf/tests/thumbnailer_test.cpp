#include "TestCommon.h"

#include "tezmon/FoxitPixmapSurface.h"

#include <cstring>

using namespace pdfhosttest;
using namespace pdffixtures;

namespace {

struct Thumbnailer : ::testing::Test {
    PdfHostBus &bus = PdfHostBus::instance();
    SignalRecorder recorder;
    void SetUp() override { bus.record("thumbnailer", recorder); }

    // Asks for a thumbnail and returns the ready signals that arrived for it.
    QList<QVariantList> thumbnail(const QString &path, int page, int width, int height)
    {
        recorder.messages.clear();
        const QDBusMessage reply = bus.call("thumbnailer", "thumbnail", {path, page, width, height});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
        waitFor([] { return false; }, 150); // signals sent before the reply arrive by now
        QList<QVariantList> out;
        for (const QDBusMessage &m : recorder.named("ready"))
            out.append(m.arguments());
        return out;
    }
    QString quarterPage(const QString &name, double width, double height)
    {
        Document doc;
        doc.pages.resize(1);
        doc.pages[0].width = width;
        doc.pages[0].height = height;
        doc.pages[0].blackRects.push_back(QRectF(0, 0, width / 2, height / 2));
        const QString path = bus.fixturePath(name);
        writeCairoPdf(path, doc);
        return path;
    }
};

// Pixel of the packed picture at the start of the surface.
int grayAt(const FoxitPixmapSurface &surface, int pictureWidth, int x, int y)
{
    const unsigned char *p = surface.data() + (size_t(y) * size_t(pictureWidth) + size_t(x)) * 4;
    return (p[0] + p[1] + p[2]) / 3;
}

TEST_F(Thumbnailer, ThePageFitsTheBoxAndLandsInThumb)
{
    const QString path = quarterPage("letter.pdf", 612, 792);
    FoxitPixmapSurface thumb("thumb", QSize(300, 300), true);
    ASSERT_TRUE(thumb.isValid());
    EXPECT_EQ(thumbnail(path, 0, 300, 300), (QList<QVariantList>{{0, 231, 300}}));
    EXPECT_EQ(grayAt(thumb, 231, 10, 10), 0);
    EXPECT_EQ(grayAt(thumb, 231, 110, 145), 0);
    EXPECT_EQ(grayAt(thumb, 231, 125, 10), 255);
    EXPECT_EQ(grayAt(thumb, 231, 10, 160), 255);
    EXPECT_EQ(grayAt(thumb, 231, 230, 299), 255);
    std::vector<unsigned char> first(thumb.data(), thumb.data() + thumb.byteCount());

    std::memset(thumb.data(), 0x55, size_t(thumb.byteCount()));
    EXPECT_EQ(thumbnail("file://" + path, 0, 300, 300), (QList<QVariantList>{{0, 231, 300}}));
    EXPECT_EQ(std::vector<unsigned char>(thumb.data(), thumb.data() + thumb.byteCount()), first);

    const QString a4 = quarterPage("a4.pdf", 595.9, 842.3);
    EXPECT_EQ(thumbnail(a4, 0, 300, 300), (QList<QVariantList>{{0, 211, 300}}));
}

TEST_F(Thumbnailer, BoxesAreCheckedBeforeAnythingIsDrawn)
{
    const QString path = quarterPage("box.pdf", 612, 792);
    {
        FoxitPixmapSurface thumb("thumb", QSize(600, 600), true);
        EXPECT_EQ(thumbnail(path, 0, 600, 600), (QList<QVariantList>{{0, 463, 600}}));
    }
    const struct {
        int width, height;
        bool tooBig;
    } refused[] = {{601, 10, true}, {10, 601, true}, {0, 300, false}, {300, -5, false}};
    for (const auto &box : refused) {
        const int before = int(bus.log("thumbnailer").count("too big"));
        EXPECT_TRUE(thumbnail(path, 0, box.width, box.height).isEmpty()) << box.width << "x" << box.height;
        if (box.tooBig) {
            EXPECT_TRUE(waitFor([&] { return bus.log("thumbnailer").count("too big") == before + 1; }, 5000));
        }
    }
    EXPECT_TRUE(bus.log("thumbnailer").contains(
        "void FoxitThumbnailerService::thumbnail(const QString&, int, int, int) too big"));
}

TEST_F(Thumbnailer, MissingOrSmallSurfacesAndBadFilesGiveNoPicture)
{
    const QString path = quarterPage("s.pdf", 612, 792);
    EXPECT_TRUE(thumbnail(path, 0, 300, 300).isEmpty()); // no "thumb" at all
    FoxitPixmapSurface small("thumb", QSize(100, 100), true);
    std::memset(small.data(), 0x55, size_t(small.byteCount()));
    EXPECT_TRUE(thumbnail(path, 0, 300, 300).isEmpty());
    EXPECT_EQ(small.data()[0], 0x55);
    EXPECT_TRUE(thumbnail(path, 7, 100, 100).isEmpty()); // no such page

    writeBadFiles(bus);
    for (const char *name : kBadFiles) {
        EXPECT_TRUE(thumbnail(bus.fixturePath(name), 0, 100, 100).isEmpty()) << name;
        const QString line = "couldn't load \"" + bus.fixturePath(name) + "\"";
        EXPECT_TRUE(waitFor([&] { return bus.log("thumbnailer").contains(line); }, 5000)) << name;
    }
    EXPECT_EQ(thumbnail(bus.fixturePath("owner.pdf"), 0, 100, 100), (QList<QVariantList>{{0, 77, 100}}));
}

} // namespace

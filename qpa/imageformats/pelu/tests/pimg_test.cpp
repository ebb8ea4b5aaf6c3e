#include "peluimage.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// A source that counts how often it is (re)opened: each read and each size probe opens it once.
class CountingBuffer : public QBuffer
{
public:
    explicit CountingBuffer(const QByteArray &data) { setData(data); }
    bool open(OpenMode mode) override
    {
        ++opens;
        return QBuffer::open(mode);
    }
    int opens = 0;
};

QByteArray descriptor(QIODevice *source, int width, int height, bool blur, int format,
                      const char *magic = "GT")
{
    PeluImage d{};
    std::memcpy(d.magic, magic, 3);
    d.width = width;
    d.height = height;
    d.blur = blur ? 1 : 0;
    d.format = format;
    d.source = source;
    return QByteArray(reinterpret_cast<const char *>(&d), sizeof d);
}

// A device that no caller should ever take for a descriptor's source.
QIODevice *const ForgedSource = reinterpret_cast<QIODevice *>(std::uintptr_t(0x10));

QByteArray encode(const QImage &image, const char *format, const QString &text = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!text.isEmpty())
        writer.setText("Comment", text);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// Qt writes no GIF: a 1 x 1 one, by hand.
const QByteArray TinyGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

QImage decode(const QByteArray &bytes)
{
    return QImage::fromData(bytes);
}

QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 37 + y * 11) % 256, (x * x + 3 * y) % 256,
                                       (x * y * 7) % 256, 255));
    return image.convertToFormat(format);
}

struct PimgRead
{
    bool ok;
    QImage image;
    QString error;
};

PimgRead readPimg(const QByteArray &descriptorBytes, const QByteArray &format = "pimg")
{
    QBuffer device;
    device.setData(descriptorBytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, format);
    PimgRead result;
    result.ok = reader.read(&result.image);
    result.error = reader.errorString();
    return result;
}

QSize pimgSize(const QByteArray &descriptorBytes)
{
    QBuffer device;
    device.setData(descriptorBytes);
    device.open(QIODevice::ReadOnly);
    return QImageReader(&device, "pimg").size();
}

// Collects the messages of the "ui" category while it lives.
class UiMessages
{
public:
    UiMessages() { s_messages.clear(); m_previous = qInstallMessageHandler(&UiMessages::collect); }
    ~UiMessages() { qInstallMessageHandler(m_previous); }
    QString all() const { return s_messages.join('\n'); }

private:
    static void collect(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (qstrcmp(context.category, "ui") == 0)
            s_messages << message;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

TEST(PimgPlugin, IsKnownToQtImageReading)
{
    EXPECT_TRUE(QImageReader::supportedImageFormats().contains("pimg"));
    EXPECT_TRUE(QImageReader::supportedMimeTypes().contains("image/x-pelu"));
    EXPECT_FALSE(QImageWriter::supportedImageFormats().contains("pimg"));
}

TEST(PimgPlugin, DecodesTheSourceThatTheDescriptorNames)
{
    const QImage original = pattern(31, 17, QImage::Format_RGB32);
    const struct { const char *name; QByteArray encoded; int code; } cases[] = {
        {"png", encode(original, "png"), PeluImagePng},
        {"jpeg", encode(original, "jpg"), PeluImageJpeg},
        {"gif", TinyGif, PeluImageGif},
        {"unknown code: Qt detects the encoding", encode(original, "png"), 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CountingBuffer source(c.encoded);
        const PimgRead result = readPimg(descriptor(&source, 31, 17, false, c.code));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.image, decode(c.encoded));
        EXPECT_EQ(source.opens, 1);
        EXPECT_TRUE(source.isOpen());
        EXPECT_EQ(source.openMode() & QIODevice::ReadWrite, QIODevice::ReadOnly);
    }
}

TEST(PimgPlugin, SourceThatDoesNotDecodeFailsEvenWithBlur)
{
    CountingBuffer source(QByteArray(5000, 'x'));
    EXPECT_FALSE(readPimg(descriptor(&source, 10, 10, true, PeluImagePng)).ok);
    EXPECT_FALSE(readPimg(descriptor(&source, 10, 10, true, 7)).ok);
}

TEST(PimgPlugin, NullSourceFailsWithAWarning)
{
    UiMessages messages;
    EXPECT_FALSE(readPimg(descriptor(nullptr, 10, 10, false, PeluImagePng)).ok);
    EXPECT_FALSE(pimgSize(descriptor(nullptr, -1, 10, false, PeluImagePng)).isValid());
    EXPECT_TRUE(messages.all().contains("null source"));
}

TEST(PimgPlugin, DescriptorIsTakenOnlyFromExactSizeAndMagic)
{
    CountingBuffer source(encode(pattern(4, 4, QImage::Format_RGB32), "png"));
    const QByteArray good = descriptor(&source, 4, 4, false, PeluImagePng);
    const struct { const char *name; QByteArray bytes; bool readable; const char *warning; } cases[] = {
        {"exact size and magic", good, true, nullptr},
        {"one byte longer", good + 'x', false, nullptr},
        {"one byte shorter", good.left(good.size() - 1), false, nullptr},
        {"wrong magic", descriptor(&source, 4, 4, false, PeluImagePng, "GX"), false, "unexpected magic"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UiMessages messages;
        QBuffer device;
        device.setData(c.bytes);
        device.open(QIODevice::ReadOnly);
        QImageReader reader(&device, "pimg");
        EXPECT_EQ(reader.canRead(), c.readable);
        EXPECT_EQ(device.pos(), 0);
        if (c.warning)
            EXPECT_TRUE(messages.all().contains(c.warning)) << messages.all().toStdString();
        else
            EXPECT_TRUE(messages.all().isEmpty()) << messages.all().toStdString();
    }
}

TEST(PimgPlugin, SizeComesFromTheDescriptorWithoutTouchingTheSource)
{
    CountingBuffer source(encode(pattern(4, 4, QImage::Format_RGB32), "png"));
    EXPECT_EQ(pimgSize(descriptor(&source, 600, 800, false, PeluImagePng)), QSize(600, 800));
    EXPECT_EQ(pimgSize(descriptor(&source, 0, 0, false, PeluImagePng)), QSize(0, 0));
    EXPECT_EQ(source.opens, 0);
    EXPECT_FALSE(source.isOpen());
}

TEST(PimgPlugin, NegativeSizeProbesTheSourceInDoublingSteps)
{
    // A JPEG whose frame header lies past the first 16384 bytes, behind a long comment.
    const QImage image = pattern(40, 30, QImage::Format_RGB32);
    const QByteArray late = encode(image, "jpg", QString(24000, QLatin1Char('c')));
    ASSERT_GT(late.size(), 24000);
    ASSERT_LT(late.size(), 32768);

    const struct { const char *name; QByteArray encoded; int code; int width; QSize size; int opens; } cases[] = {
        {"png: first probe", encode(image, "png"), PeluImagePng, -1, QSize(40, 30), 1},
        {"height only negative", encode(image, "png"), PeluImagePng, 40, QSize(40, 30), 1},
        {"jpeg: second probe", late, PeluImageJpeg, -1, QSize(40, 30), 2},
        {"undecodable 40000 bytes: probes up to 65536", QByteArray(40000, 'z'), PeluImagePng, -1,
         QSize(), 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CountingBuffer source(c.encoded);
        const int height = c.width < 0 ? 30 : -1;
        EXPECT_EQ(pimgSize(descriptor(&source, c.width, height, false, c.code)), c.size);
        EXPECT_EQ(source.opens, c.opens);
        EXPECT_EQ(source.openMode() & QIODevice::ReadWrite, QIODevice::ReadOnly);
    }
}

QImage openCvBlurOfCopy(QImage image)
{
    const int type = image.depth() == 32 ? CV_8UC4 : CV_8UC1;
    cv::Mat pixels(image.height(), image.width(), type, image.bits(),
                   static_cast<size_t>(image.bytesPerLine()));
    cv::GaussianBlur(pixels, pixels, cv::Size(3, 3), 0, 0);
    return image;
}

TEST(PimgPlugin, BlurEqualsOpenCvGaussianBlurOfACopy)
{
    QImage palette(9, 7, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(250, 250, 10)});
    for (int y = 0; y < palette.height(); ++y)
        for (int x = 0; x < palette.width(); ++x)
            palette.setPixel(x, y, uint((x + 2 * y) % 4));

    const QImage colour = pattern(23, 19, QImage::Format_RGB32);
    const QImage grey = pattern(7, 5, QImage::Format_Grayscale8); // rows padded to 8 bytes
    const struct { const char *name; QImage source; int width; int height; QImage expected; } cases[] = {
        {"32-bit colour", colour, 23, 19, openCvBlurOfCopy(decode(encode(colour, "png")))},
        {"8-bit grey with padded rows", grey, 7, 5, openCvBlurOfCopy(decode(encode(grey, "png")))},
        {"palette colours, not indices", palette, 9, 7,
         openCvBlurOfCopy(decode(encode(palette, "png")).convertToFormat(QImage::Format_RGB32))},
        {"descriptor larger than the image", colour, 4000, 4000,
         openCvBlurOfCopy(decode(encode(colour, "png")))},
        {"size left to probing", colour, -1, -1, openCvBlurOfCopy(decode(encode(colour, "png")))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray encoded = encode(c.source, "png");
        CountingBuffer source(encoded);
        const PimgRead result = readPimg(descriptor(&source, c.width, c.height, true, PeluImagePng));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.image, c.expected);
        EXPECT_NE(result.image, decode(encoded).convertToFormat(c.expected.format()));
    }
}

TEST(PimgPlugin, OneBitImageIsNotBlurred)
{
    QImage mono = pattern(16, 16, QImage::Format_RGB32).convertToFormat(QImage::Format_Mono);
    const QByteArray encoded = encode(mono, "png");
    ASSERT_EQ(decode(encoded).depth(), 1);
    CountingBuffer source(encoded);
    const PimgRead result = readPimg(descriptor(&source, 16, 16, true, PeluImagePng));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.image, decode(encoded));
}

// The descriptor carries a raw pointer: only a caller that names "pimg" may have it followed.
TEST(PimgPlugin, DescriptorIsNeverClaimedByDetection)
{
    const QByteArray forged = descriptor(ForgedSource, 10, 10, true, PeluImagePng);

    QBuffer device;
    device.setData(forged);
    device.open(QIODevice::ReadOnly);
    EXPECT_TRUE(QImageReader::imageFormat(&device).isEmpty());
    EXPECT_FALSE(readPimg(forged, QByteArray()).ok);

    QBuffer decided;
    decided.setData(forged);
    decided.open(QIODevice::ReadOnly);
    QImageReader byContent(&decided, "pimg");
    byContent.setDecideFormatFromContent(true);
    EXPECT_TRUE(byContent.read().isNull());
}

TEST(PimgPlugin, FileIsNeverTakenForADescriptor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("forged.pimg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(descriptor(ForgedSource, 10, 10, true, PeluImagePng));
    file.close();

    EXPECT_TRUE(QImageReader(path).read().isNull());          // by its suffix
    EXPECT_TRUE(QImageReader(path, "pimg").read().isNull());  // even when named
    QFile opened(path);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QImageReader(&opened, "pimg").read().isNull());

    // A real picture that happens to carry the suffix still reads as what it is.
    const QString png = dir.filePath("picture.pimg");
    QImage picture = pattern(5, 5, QImage::Format_RGB32);
    ASSERT_TRUE(picture.save(png, "png"));
    EXPECT_EQ(QImageReader(png).read(), picture);
}

} // namespace

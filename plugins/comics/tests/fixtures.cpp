#include "fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

#include <zlib.h>

namespace fixtures {

QByteArray png(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 10);
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeZip(const QString &path, const Entries &entries)
{
    QFile::remove(path);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto &entry : entries) {
        // The entries outlive zip_close, which is when libzip reads them.
        const QByteArray &bytes = entry.second;
        zip_source_t *source = zip_source_buffer(z, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(z, entry.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.first.toStdString();
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

namespace {

void put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

quint32 crc(const QByteArray &bytes)
{
    return static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()),
                                      static_cast<uInt>(bytes.size())));
}

// A block: CRC-16 (low half of the CRC-32 of what follows it), then type, flags, size, body.
QByteArray block(quint8 type, quint16 flags, const QByteArray &body)
{
    QByteArray rest;
    rest.append(char(type));
    put16(rest, flags);
    put16(rest, static_cast<quint32>(7 + body.size()));
    rest.append(body);
    QByteArray out;
    put16(out, crc(rest) & 0xffff);
    out.append(rest);
    return out;
}

} // namespace

QByteArray rar4(const Entries &entries)
{
    QByteArray out("Rar!\x1a\x07\x00", 7);
    QByteArray main;
    put16(main, 0);  // reserved
    put32(main, 0);  // reserved
    out.append(block(0x73, 0, main));
    for (const auto &entry : entries) {
        const QByteArray name = entry.first.toUtf8();
        QByteArray head;
        put32(head, static_cast<quint32>(entry.second.size()));  // packed size
        put32(head, static_cast<quint32>(entry.second.size()));  // unpacked size
        head.append(char(3));                                    // host: Unix
        put32(head, crc(entry.second));                          // file CRC
        put32(head, 0x5a210000);                                 // DOS time
        head.append(char(29));                                   // version to unpack
        head.append(char(0x30));                                 // method: store
        put16(head, static_cast<quint32>(name.size()));
        put32(head, 0100644);                                    // attributes
        head.append(name);
        // Flag 0x8000: a data area of "packed size" bytes follows the header.
        out.append(block(0x74, 0x8000, head));
        out.append(entry.second);
    }
    out.append(block(0x7b, 0x4000, QByteArray()));
    return out;
}

QByteArray xps()
{
    const char *page =
        "<FixedPage xmlns=\"http://schemas.microsoft.com/xps/2005/06\" Width=\"816\" Height=\"1056\">"
        "<Path Data=\"M 100,100 L 700,100 L 700,900 L 100,900 Z\" Fill=\"#FF000000\"/></FixedPage>";
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fixture.zip");
    writeZip(path, {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"fdseq\" ContentType=\"application/vnd.ms-package.xps-fixeddocumentsequence+xml\"/>"
         "<Default Extension=\"fdoc\" ContentType=\"application/vnd.ms-package.xps-fixeddocument+xml\"/>"
         "<Default Extension=\"fpage\" ContentType=\"application/vnd.ms-package.xps-fixedpage+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Type=\"http://schemas.microsoft.com/xps/2005/06/fixedrepresentation\" Target=\"/FixedDocSeq.fdseq\" "
         "Id=\"R0\"/></Relationships>"},
        {"FixedDocSeq.fdseq",
         "<FixedDocumentSequence xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><DocumentReference "
         "Source=\"/Documents/1/FixedDoc.fdoc\"/></FixedDocumentSequence>"},
        {"Documents/1/FixedDoc.fdoc",
         "<FixedDocument xmlns=\"http://schemas.microsoft.com/xps/2005/06\"><PageContent "
         "Source=\"/Documents/1/Pages/1.fpage\"/><PageContent Source=\"/Documents/1/Pages/2.fpage\"/>"
         "</FixedDocument>"},
        {"Documents/1/Pages/1.fpage", page},
        {"Documents/1/Pages/2.fpage", page},
    });
    const QByteArray bytes = readFile(path);
    QFile::remove(path);
    return bytes;
}

namespace {
void putLe16(QByteArray &b, int at, quint32 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char((v >> 8) & 0xff);
}
void putLe32(QByteArray &b, int at, quint32 v)
{
    putLe16(b, at, v & 0xffff);
    putLe16(b, at + 2, v >> 16);
}
} // namespace

QString wordDocument(const QString &folder, const QByteArray &text)
{
    // Streams below 4096 bytes would go to the OLE mini stream, which antiword does not read.
    constexpr int kStreamSize = 8192;
    constexpr int kTextAt = 0x800;
    const QByteArray body = text + "\r";
    QByteArray word(kStreamSize, '\0');
    putLe16(word, 0x00, 0xA5EC);              // wIdent
    putLe16(word, 0x02, 0x00C1);              // nFib: Word 97
    putLe16(word, 0x06, 0x0409);              // lid
    putLe16(word, 0x0A, 0x0200 | 0x0004);     // the table stream is 1Table; complex (piece table)
    putLe16(word, 0x0C, 0x00BF);              // nFibBack
    putLe32(word, 0x18, kTextAt);             // fcMin
    putLe32(word, 0x1C, kTextAt + body.size());  // fcMac
    putLe16(word, 0x20, 0x000E);              // csw
    putLe16(word, 0x3E, 0x0016);              // cslw
    putLe32(word, 0x40, kTextAt + body.size());  // cbMac
    putLe32(word, 0x4C, body.size());         // ccpText
    putLe16(word, 0x98, 0x005D);              // cbRgFcLcb
    word.replace(kTextAt, body.size(), body);

    // Clx: one piece of 8-bit text at kTextAt (fc doubled, with the "compressed" bit).
    QByteArray plc(4 + 4 + 8, '\0');
    putLe32(plc, 0, 0);
    putLe32(plc, 4, body.size());
    putLe16(plc, 8, 0);
    putLe32(plc, 10, (kTextAt * 2) | 0x40000000);
    putLe16(plc, 14, 0);
    QByteArray table(kStreamSize, '\0');
    table[0] = 0x02;
    putLe32(table, 1, plc.size());
    table.replace(5, plc.size(), plc);
    putLe32(word, 0x01A2, 0);                 // fcClx
    putLe32(word, 0x01A6, 5 + plc.size());    // lcbClx

    // A stylesheet of one empty style: without one antiword reads past a one-byte buffer and finds the
    // text only now and then.
    constexpr int kStylesAt = 0x100;
    QByteArray styles(2 + 18 + 2, '\0');
    putLe16(styles, 0, 18);                   // cbStshi
    putLe16(styles, 2, 1);                    // cstd
    putLe16(styles, 4, 10);                   // cbSTDBaseInFile
    table.replace(kStylesAt, styles.size(), styles);
    putLe32(word, 0x00A2, kStylesAt);         // fcStshf
    putLe32(word, 0x00A6, styles.size());     // lcbStshf

    writeFile(folder + "/WordDocument", word);
    writeFile(folder + "/1Table", table);
    const QString doc = folder + "/letter.doc";
    QProcess gsf;
    gsf.setWorkingDirectory(folder);
    gsf.start("gsf", {"createole", doc, "WordDocument", "1Table"});
    if (!gsf.waitForFinished(30000) || gsf.exitCode() != 0)
        return QString();
    return doc;
}

void writeScript(const QString &path, const QString &body)
{
    writeFile(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace fixtures

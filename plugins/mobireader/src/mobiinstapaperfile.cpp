#include "mobiinstapaperfile.h"

#include <QDataStream>
#include <QDebug>

namespace {

// A field beyond the end of the file reads as 0.
template <typename T>
T field(QDataStream &in)
{
    T value = 0;
    in >> value;
    if (in.status() != QDataStream::Ok) {
        in.resetStatus();
        return 0;
    }
    return value;
}

QByteArray raw(QIODevice &device, int size)
{
    QByteArray bytes = device.read(size);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

} // namespace

MobiinstapaperFile::MobiinstapaperFile(const QString &name) : QFile(name) {}
MobiinstapaperFile::~MobiinstapaperFile() = default;

qint64 &MobiinstapaperFile::maxTextBytes()
{
    static qint64 cap = 128LL * 1024 * 1024;
    return cap;
}

bool MobiinstapaperFile::open(QIODevice::OpenMode mode)
{
    if (!QFile::open(mode)) {
        qDebug() << "Couldn't open" << fileName();
        return false;
    }
    seek(0);
    QDataStream in(this);
    pdbHeader.name = raw(*this, 32);
    pdbHeader.attributes = field<qint16>(in);
    pdbHeader.version = field<qint16>(in);
    pdbHeader.created = field<qint32>(in);
    pdbHeader.modified = field<qint32>(in);
    pdbHeader.backedUp = field<qint32>(in);
    pdbHeader.modificationNumber = field<qint32>(in);
    pdbHeader.appInfoId = field<qint32>(in);
    pdbHeader.sortInfoId = field<qint32>(in);
    pdbHeader.type = field<qint32>(in);
    pdbHeader.creator = field<qint32>(in);
    pdbHeader.uniqueIdSeed = field<qint32>(in);
    pdbHeader.nextRecordListId = field<qint32>(in);
    pdbHeader.recordCount = field<quint16>(in);

    recordOffsets.clear();
    for (int i = 0; i < pdbHeader.recordCount; ++i) {
        recordOffsets.append(field<qint32>(in));
        field<qint32>(in);
    }
    if (pos() != 78 + 8 * qint64(pdbHeader.recordCount)) {
        qDebug() << "YOU DID SOMETHING WRONG DUMMY!";
        return false;
    }
    if (recordOffsets.isEmpty())
        return false;
    if (!seek(recordOffsets.first()))
        return false;
    MobiHeader &m = mobiHeader;
    m.compression = field<quint16>(in);
    m.reserved1 = field<qint16>(in);
    m.textLength = field<qint32>(in);
    m.textRecordCount = field<quint16>(in);
    m.textRecordSize = field<qint16>(in);
    m.field12 = field<qint16>(in);
    m.reserved2 = field<qint16>(in);
    m.identifier = raw(*this, 4);
    m.headerLength = field<qint32>(in);
    m.mobiType = field<qint32>(in);
    m.textEncoding = field<qint32>(in);
    m.uniqueId = field<qint32>(in);
    m.fileVersion = field<qint32>(in);
    m.indexRecords = raw(*this, 40);
    m.firstNonBookRecord = field<qint32>(in);
    m.fullNameOffset = field<qint32>(in);
    m.fullNameLength = field<qint32>(in);
    m.locale = field<qint32>(in);
    m.inputLanguage = field<qint32>(in);
    m.outputLanguage = field<qint32>(in);
    m.minVersion = field<qint32>(in);
    m.firstImageRecord = field<qint32>(in);
    m.huffCdic = raw(*this, 16);
    m.exthFlags = field<qint32>(in);
    m.undefined = raw(*this, 32);
    m.reserved3 = field<qint32>(in);
    for (qint32 &word : m.words)
        word = field<qint32>(in);
    return true;
}

QByteArray MobiinstapaperFile::palmDocDecode(const QByteArray &input)
{
    const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
    const qint64 n = input.size();
    QByteArray out;
    qint64 p = 0;
    qint64 i = 0;
    while (i < n) {
        const unsigned char b = in[i];
        if (b >= 1 && b <= 8) {
            const qint64 count = qMin<qint64>(b, n - i - 1);
            out.append(reinterpret_cast<const char *>(in + i + 1), static_cast<int>(count));
            p += count;
            i += 1 + count;
        } else if (b < 0x80) {
            out.append(char(b));
            p += 1;
            i += 1;
        } else if (b >= 0xC0) {
            out.append(' ');
            out.append(char(b ^ 0x80));
            p += 2;
            i += 1;
        } else {
            if (i + 1 >= n)
                break;
            const unsigned v = unsigned(b) * 256 + in[i + 1];
            const qint64 d = (v >> 3) & 0x7FF;
            const qint64 length = (v & 7) + 3;
            for (qint64 q = p; q < p + length; ++q) {
                if (q < d)
                    continue;
                // A malformed pair (distance 0, or beyond what was produced) leaves zero bytes.
                if (out.size() < q + 1)
                    out.append(QByteArray(static_cast<int>(q + 1 - out.size()), '\0'));
                if (d > 0)
                    out[static_cast<int>(q)] = out[static_cast<int>(q - d)];
            }
            p += length;
            i += 2;
        }
    }
    return out;
}

QByteArray MobiinstapaperFile::record(int index)
{
    if (recordOffsets.isEmpty() || index < 0 || index >= recordOffsets.size())
        return QByteArray();
    const qint64 start = recordOffsets.at(index);
    const qint64 end = index + 1 < recordOffsets.size() ? recordOffsets.at(index + 1) : size();
    const quint32 length = static_cast<quint32>(end - start);
    if (length > kMaxRecordBytes || end < start)
        return QByteArray();
    if (!seek(start))
        return QByteArray();
    const QByteArray bytes = read(length);
    if (index > mobiHeader.textRecordCount)
        return bytes;
    switch (mobiHeader.compression) {
    case 2:
        return palmDocDecode(bytes);
    case 17480:
        qDebug() << "Uhh.. I don't understand this yet";
        return QByteArray();
    default:
        return bytes;
    }
}

QByteArray MobiinstapaperFile::rawImage(int index)
{
    return record(index + mobiHeader.firstImageRecord - 1);
}

QImage MobiinstapaperFile::cover()
{
    return QImage::fromData(rawImage(1));
}

QByteArray MobiinstapaperFile::readAll()
{
    QByteArray text;
    for (int i = 1; i <= mobiHeader.textRecordCount; ++i) {
        const QByteArray part = record(i);
        if (part.isEmpty())
            continue;
        if (text.size() + part.size() - 1 > maxTextBytes()) {
            qDebug() << "book text stops at" << maxTextBytes() << "bytes";
            text.append(part.left(static_cast<int>(maxTextBytes() - text.size())));
            break;
        }
        text.append(part.left(part.size() - 1));
    }
    return text;
}

QString MobiinstapaperFile::stringFromBytes(const QByteArray &bytes) const
{
    const int nul = bytes.indexOf('\0');
    const QByteArray text = nul < 0 ? bytes : bytes.left(nul);
    return mobiHeader.textEncoding == 1252 ? QString::fromLatin1(text) : QString::fromUtf8(text);
}

QString MobiinstapaperFile::metaInfoFromEXT(int type)
{
    if (!(mobiHeader.exthFlags & 0x40) || recordOffsets.isEmpty())
        return QString();
    if (!seek(qint64(recordOffsets.first()) + 16 + mobiHeader.headerLength))
        return QString();
    QDataStream in(this);
    const QByteArray identifier = read(4);
    field<qint32>(in);
    const qint32 count = field<qint32>(in);
    if (identifier != "EXTH" || count <= 0)
        return QString();
    for (qint32 r = 0; r < count; ++r) {
        const qint32 recordType = field<qint32>(in);
        const qint32 length = field<qint32>(in);
        if (length <= 8)
            return QString();
        if (length > kMaxRecordBytes) {
            if (!seek(pos() + length - 8))
                return QString();
            continue;
        }
        const QByteArray value = read(length - 8);
        if (recordType == type)
            return stringFromBytes(value);
    }
    return QString();
}

QString MobiinstapaperFile::author()
{
    return metaInfoFromEXT(100);
}

QString MobiinstapaperFile::language()
{
    return metaInfoFromEXT(524);
}

QString MobiinstapaperFile::subject()
{
    if (mobiHeader.fullNameLength > 0 && mobiHeader.fullNameOffset > 0) {
        if (!seek(qint64(recordOffsets.value(0)) + mobiHeader.fullNameOffset))
            return QString();
        return stringFromBytes(read(qMin(mobiHeader.fullNameLength, kMaxTitleBytes)));
    }
    return metaInfoFromEXT(105);
}

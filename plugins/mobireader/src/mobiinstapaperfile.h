#pragma once
// Reads a Palm database (PDB) holding a Mobipocket or PalmDOC book: the record table, the
// header of record 0, EXTH metadata, PalmDOC-compressed text records and image records.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>

class MobiinstapaperFile : public QFile
{
    Q_OBJECT
public:
    explicit MobiinstapaperFile(const QString &name);
    ~MobiinstapaperFile() override;

    bool open(QIODevice::OpenMode mode) override;
    // Record index, text records decoded; empty for a bad index, a record over 20 MiB or text
    // the reader cannot decode.
    QByteArray record(int index);
    // Image record number index, counted from 1.
    QByteArray rawImage(int index);
    QImage cover();
    // The whole book text, each text record without its last byte, up to maxTextBytes().
    QByteArray readAll();
    QString author();
    QString language();
    QString subject();
    QString metaInfoFromEXT(int type);
    QString stringFromBytes(const QByteArray &bytes) const;

    static QByteArray palmDocDecode(const QByteArray &in);
    // Records may reuse one region of the file, so a small file can decode to far more text
    // than it holds: the whole text stops at this many bytes.
    static qint64 &maxTextBytes();
    static constexpr qint64 kMaxRecordBytes = 20971520;
    static constexpr int kMaxTitleBytes = 4096;

    struct PdbHeader
    {
        QByteArray name;
        qint16 attributes = 0, version = 0;
        qint32 created = 0, modified = 0, backedUp = 0, modificationNumber = 0, appInfoId = 0, sortInfoId = 0,
               type = 0, creator = 0, uniqueIdSeed = 0, nextRecordListId = 0;
        quint16 recordCount = 0;
    };
    struct MobiHeader
    {
        quint16 compression = 0;
        qint16 reserved1 = 0;
        qint32 textLength = 0;
        quint16 textRecordCount = 0;
        qint16 textRecordSize = 0, field12 = 0, reserved2 = 0;
        QByteArray identifier;
        qint32 headerLength = 0, mobiType = 0, textEncoding = 0, uniqueId = 0, fileVersion = 0;
        QByteArray indexRecords;
        qint32 firstNonBookRecord = 0, fullNameOffset = 0, fullNameLength = 0, locale = 0, inputLanguage = 0,
               outputLanguage = 0, minVersion = 0, firstImageRecord = 0;
        QByteArray huffCdic;
        qint32 exthFlags = 0;
        QByteArray undefined;
        qint32 reserved3 = 0, words[3] = {0, 0, 0};
    };
    const PdbHeader &pdb() const { return pdbHeader; }
    const MobiHeader &mobi() const { return mobiHeader; }
    const QList<qint32> &offsets() const { return recordOffsets; }

private:
    PdbHeader pdbHeader;
    MobiHeader mobiHeader;
    QList<qint32> recordOffsets;
};

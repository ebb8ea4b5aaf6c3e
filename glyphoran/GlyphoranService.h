#pragma once
// The font catalogue: answers from the last completed scan and the built-in tables.
#include "service/GlyphoranWorker.h"

#include <QFontDatabase>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class GlyphoranService : public QObject
{
    Q_OBJECT
public:
    explicit GlyphoranService(QObject *parent = nullptr);

    QString findFont(QFontDatabase::WritingSystem writingSystem);
    QFontDatabase::WritingSystem writingSystemForLanguage(const QByteArray &languageCode);

signals:
    void ready();

public slots:
    void start();
    void shutdown();
    bool busy();
    QVariantMap fonts();
    QStringList pathsForFont(QString name);
    QStringList downloadableFontFamilies();
    bool hasWritingSystem(QString fontFamilyName, int writingSystem);
    QString bestFontForLanguage(QString languageIso639);
    QString findFont(int writingSystem);

private:
    void takeScan(const QMap<QString, QString> &fonts, const FontWritingSystemMap &fontWritingSystems);

    // Shared with the running worker, which the thread pool deletes on its own thread.
    std::shared_ptr<ScanState> m_scan;
    QMap<QString, QString> m_fonts;
    FontWritingSystemMap m_fontWritingSystems;
};

#include "GlyphoranService.h"

#include "BuiltinFonts.h"

#include <QThreadPool>

GlyphoranService::GlyphoranService(QObject *parent) : QObject(parent) {}

void GlyphoranService::start()
{
    if (busy())
        return;
    auto *worker = new GlyphoranWorker;
    m_scan = worker->state();
    connect(worker, &GlyphoranWorker::done, this, &GlyphoranService::takeScan);
    QThreadPool::globalInstance()->start(worker, 0);
}

void GlyphoranService::takeScan(const QMap<QString, QString> &fonts, const FontWritingSystemMap &fontWritingSystems)
{
    m_fonts = fonts;
    m_fontWritingSystems = fontWritingSystems;
    emit ready();
}

void GlyphoranService::shutdown()
{
    if (m_scan)
        m_scan->abort = true;
}

bool GlyphoranService::busy()
{
    return m_scan && !m_scan->finished;
}

QVariantMap GlyphoranService::fonts()
{
    QVariantMap fonts;
    for (auto it = m_fonts.cbegin(); it != m_fonts.cend(); ++it)
        fonts.insert(it.key(), QVariant(it.value()));
    addBuiltinFonts(fonts);
    return fonts;
}

QStringList GlyphoranService::pathsForFont(QString name)
{
    QMap<QString, QString> fonts = m_fonts;
    addBuiltinFonts(fonts);
    QStringList paths;
    for (auto it = fonts.cbegin(); it != fonts.cend(); ++it) {
        if (QString::compare(it.value(), name, Qt::CaseInsensitive) == 0)
            paths << it.key();
    }
    return paths;
}

QStringList GlyphoranService::downloadableFontFamilies()
{
    return glyphoran::downloadableFontFamilies();
}

QString GlyphoranService::findFont(QFontDatabase::WritingSystem writingSystem)
{
    return findFont(int(writingSystem));
}

// Numbers from the bus are compared as integers: not every int is a WritingSystem.
QString GlyphoranService::findFont(int writingSystem)
{
    QString family = glyphoran::firstBuiltinFamilyFor(writingSystem);
    if (!family.isEmpty())
        return family;
    for (auto it = m_fontWritingSystems.cbegin(); it != m_fontWritingSystems.cend(); ++it) {
        if (glyphoran::listsWritingSystem(it.value(), writingSystem))
            return it.key();
    }
    return {};
}

QFontDatabase::WritingSystem GlyphoranService::writingSystemForLanguage(const QByteArray &languageCode)
{
    return glyphoran::writingSystemForLanguage(languageCode);
}

QString GlyphoranService::bestFontForLanguage(QString languageIso639)
{
    return findFont(writingSystemForLanguage(languageIso639.toLatin1()));
}

bool GlyphoranService::hasWritingSystem(QString fontFamilyName, int writingSystem)
{
    if (const FontWritingSystem *row = glyphoran::builtinRowContaining(fontFamilyName))
        return glyphoran::listsWritingSystem(row->writingSystems, writingSystem);
    const auto scanned = m_fontWritingSystems.constFind(fontFamilyName);
    return scanned != m_fontWritingSystems.cend() && glyphoran::listsWritingSystem(*scanned, writingSystem);
}

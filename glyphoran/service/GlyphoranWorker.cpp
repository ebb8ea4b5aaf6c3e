#include "GlyphoranWorker.h"

#include "SessionService/DevicePaths.h"
#include "SessionService/Frame.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRawFont>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <sys/stat.h>

using sessionservice::devicePath;
using sessionservice::ui;

namespace {

const QString kConnectionName = QStringLiteral("fonts");
const char *const kMigrations[] = {
    "CREATE TABLE IF NOT EXISTS font(path TEXT PRIMARY KEY COLLATE NOCASE, family TEXT NOT NULL COLLATE NOCASE)",
    "ALTER TABLE font ADD COLUMN writingSystems TEXT",
    "DELETE FROM font",
};
constexpr int kLastMigration = 2;
const QString kSeparator = QStringLiteral(",");

// The user partition counts as mounted only when it lies on another device than
// "/mnt/"; a status that can't be read counts as not mounted.
bool onboardMounted()
{
    struct stat mnt {};
    struct stat onboard {};
    if (::stat(QFile::encodeName(devicePath(QStringLiteral("/mnt/"))).constData(), &mnt) != 0
        || ::stat(QFile::encodeName(devicePath(QStringLiteral("/mnt/onboard"))).constData(), &onboard) != 0)
        return false;
    return mnt.st_dev != onboard.st_dev;
}

} // namespace

GlyphoranWorker::GlyphoranWorker()
    : m_database(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName))
{
    if (!onboardMounted()) {
        qCWarning(ui) << "GlyphoranWorker::GlyphoranWorker()" << "cowardly avoiding writing to unmounted /mnt/onboard";
        m_state->abort = true;
        return;
    }
    const QString file = devicePath(QStringLiteral("/mnt/onboard/.pelu/fonts.sqlite"));
    QDir().mkpath(QFileInfo(file).path());
    m_database.setDatabaseName(file);
    m_database.open();
    migrate();
}

GlyphoranWorker::~GlyphoranWorker()
{
    m_database.close();
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(kConnectionName);
    m_state->finished = true;
}

void GlyphoranWorker::migrate()
{
    QSqlQuery version(m_database);
    if (!version.exec(QStringLiteral("PRAGMA user_version")))
        qCWarning(ui) << "couldn't get user_version" << version.lastError();
    const int current = version.next() ? version.value(0).toInt() : 0;
    int first;
    if (current == 0 || current == -1)
        first = 0;
    else if (current == 1)
        first = 2;
    else
        return;
    for (int step = first; step <= kLastMigration; ++step) {
        QSqlQuery migration(m_database);
        if (!migration.exec(QString::fromLatin1(kMigrations[step]))) {
            qCWarning(ui) << "couldn't run migration" << step << migration.lastError();
            return;
        }
        qCDebug(ui) << "GlyphoranWorker::GlyphoranWorker()" << "migration" << step;
        QSqlQuery(m_database).exec(QStringLiteral("PRAGMA user_version = %1").arg(step));
    }
}

void GlyphoranWorker::abort()
{
    m_state->abort = true;
}

void GlyphoranWorker::run()
{
    QStringList found;
    QDirIterator walk(devicePath(QStringLiteral("/mnt/onboard/fonts")),
                      {QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files, QDirIterator::Subdirectories);
    while (true) {
        if (aborted())
            return;
        if (!walk.hasNext())
            break;
        // Stored and answered as the device path, whatever root the walk ran under.
        const QString path = sessionservice::pathOnDevice(walk.next());
        if (!path.contains(QLatin1String("fonts/pelu")))
            found << path;
    }
    if (aborted())
        return;
    purgeRemovedFonts(found);
    if (aborted())
        return;
    const QMap<QString, QString> known = fetchFonts();
    QStringList added;
    for (const QString &path : qAsConst(found)) {
        if (!known.contains(path))
            added << path;
    }
    if (aborted())
        return;
    if (m_database.transaction()) {
        for (const QString &path : qAsConst(added)) {
            const QRawFont font(devicePath(path), 12);
            const QString family = font.familyName();
            QStringList writingSystems;
            for (QFontDatabase::WritingSystem system : font.supportedWritingSystems())
                writingSystems << QString::number(int(system));
            // A family name that the font can't draw in Latin means its Latin claim is false.
            for (const QChar unit : family) {
                if (unit.script() == QChar::Script_Latin && !font.supportsCharacter(unit)) {
                    if (writingSystems.removeAll(QStringLiteral("1")) > 0)
                        writingSystems.removeAll(QStringLiteral("29"));
                    break;
                }
            }
            if (writingSystems.isEmpty())
                writingSystems << QStringLiteral("0");
            insertFont(path, {family}, writingSystems);
            if (aborted())
                break;
        }
        if (!m_database.commit())
            m_database.rollback();
    }
    if (aborted())
        return;
    complete();
}

QMap<QString, QString> GlyphoranWorker::fetchFonts()
{
    QMap<QString, QString> fonts;
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("SELECT * FROM font"))) {
        qCWarning(ui) << query.lastError();
        return fonts;
    }
    while (query.next())
        fonts.insert(query.value(0).toString(), query.value(1).toString());
    return fonts;
}

void GlyphoranWorker::insertFont(const QString &path, const QStringList &families, const QStringList &writingSystems)
{
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("INSERT INTO font VALUES(?, ?, ?)"));
    query.addBindValue(path);
    // A font without a family name binds null, which the table refuses.
    const QString family = families.join(kSeparator);
    query.addBindValue(family.isEmpty() ? QVariant(QVariant::String) : QVariant(family));
    query.addBindValue(writingSystems.join(kSeparator));
    if (!query.exec())
        qCWarning(ui) << query.lastError();
}

void GlyphoranWorker::purgeRemovedFonts(const QStringList &paths)
{
    // The kept paths go into a temporary table through bound values: no file name
    // ever becomes part of a statement. NOT IN compares by the column's NOCASE rule.
    QSqlQuery query(m_database);
    const bool ok = m_database.transaction()
        && query.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS kept_font(path TEXT)"))
        && query.exec(QStringLiteral("DELETE FROM kept_font"))
        && query.prepare(QStringLiteral("INSERT INTO kept_font VALUES(?)"))
        && [&] {
               for (const QString &path : paths) {
                   query.addBindValue(path);
                   if (!query.exec())
                       return false;
               }
               return true;
           }()
        && query.exec(QStringLiteral("DELETE FROM font WHERE path NOT IN (SELECT path FROM kept_font)"))
        && query.exec(QStringLiteral("DROP TABLE kept_font"));
    if (!ok) {
        qCWarning(ui) << query.lastError();
        m_database.rollback();
        return;
    }
    if (!m_database.commit()) {
        qCWarning(ui) << m_database.lastError();
        m_database.rollback();
    }
}

void GlyphoranWorker::complete()
{
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("SELECT * FROM font"))) {
        qCWarning(ui) << query.lastError();
        return;
    }
    QMap<QString, QString> fonts;
    FontWritingSystemMap fontWritingSystems;
    while (query.next()) {
        const QString path = query.value(0).toString();
        const QString family = query.value(1).toString();
        const QString systemsText = query.value(2).toString();
        fonts.insert(path, family);
        QList<QFontDatabase::WritingSystem> &systems = fontWritingSystems[family];
        QSet<int> known;
        for (QFontDatabase::WritingSystem system : qAsConst(systems))
            known.insert(int(system));
        for (const QString &part : systemsText.split(kSeparator, Qt::SkipEmptyParts)) {
            // Only numbers that name a writing system can be carried on.
            const int system = part.toInt();
            if (system >= 0 && system < QFontDatabase::WritingSystemsCount)
                known.insert(system);
        }
        systems.clear();
        for (int system : qAsConst(known))
            systems << QFontDatabase::WritingSystem(system);
    }
    emit done(fonts, fontWritingSystems);
}

#include "tezmon/ContentStore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "tezmon/DevicePaths.h"
#include "tezmon/Log.h"
#include "tezmon/ParserInterface.h"

namespace {

constexpr char kConnection[] = "tezmon-content";

QSqlDatabase database()
{
    const QString path = tezmon::devicePath(QStringLiteral("/mnt/onboard/.pelu/tezmon-content.sqlite"));
    if (QSqlDatabase::contains(QLatin1String(kConnection))) {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection));
        if (db.databaseName() == path)
            return db;
        db.close();
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(kConnection))
        ? QSqlDatabase::database(QLatin1String(kConnection), false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
    db.setDatabaseName(path);
    if (!db.open()) {
        qCWarning(ui) << "content store:" << db.lastError().text();
        return db;
    }
    QSqlQuery query(db);
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS volumes (id TEXT PRIMARY KEY, record BLOB)"));
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS shortcovers (id TEXT PRIMARY KEY, bookId TEXT, "
                              "volumeIndex INTEGER, record BLOB)"));
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS dogears (volumeId TEXT, record BLOB)"));
    return db;
}

bool run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qCWarning(ui) << "content store:" << query.lastError().text();
    return false;
}

} // namespace

VolumeManager *VolumeManager::sharedInstance()
{
    static VolumeManager manager;
    return &manager;
}

Volume VolumeManager::getById(const QString &id, const QString &)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT record FROM volumes WHERE id = ?"));
    query.addBindValue(id);
    Volume volume;
    if (run(query) && query.next())
        volume.deserialize(query.value(0).toByteArray());
    return volume;
}

void VolumeManager::store(const Volume &volume)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO volumes (id, record) VALUES (?, ?)"));
    query.addBindValue(volume.getId());
    query.addBindValue(volume.serialize());
    run(query);
}

void VolumeManager::updateBookmark(Volume &volume, const QString &chapterId, int percent, const QDateTime &when,
                                   const QString &)
{
    Volume stored = getById(volume.getId(), QString());
    if (stored.getId().isEmpty())
        stored = volume;
    for (Volume *v : {&stored, &volume}) {
        v->setChapterIdBookmarked(chapterId.toUtf8());
        v->setPercentRead(percent);
        v->setValue(QStringLiteral("dateLastRead"), when);
    }
    store(stored);
}

void VolumeManager::updateReadingStatus(const QString &id, int status, const Device &)
{
    Volume stored = getById(id, QString());
    if (stored.getId().isEmpty())
        return;
    stored.setReadStatus(status);
    store(stored);
}

QList<Shortcover> ShortcoverManager::retrieveByBookId(const QString &bookId, const QString &)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT record FROM shortcovers WHERE bookId = ? ORDER BY volumeIndex"));
    query.addBindValue(bookId);
    QList<Shortcover> result;
    if (run(query)) {
        while (query.next()) {
            Shortcover shortcover;
            shortcover.deserialize(query.value(0).toByteArray());
            result.append(shortcover);
        }
    }
    return result;
}

void ShortcoverManager::store(const Shortcover &shortcover)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO shortcovers (id, bookId, volumeIndex, record) VALUES (?, ?, ?, ?)"));
    query.addBindValue(shortcover.getId());
    query.addBindValue(shortcover.getBookId());
    query.addBindValue(shortcover.getVolumeIndex());
    query.addBindValue(shortcover.serialize());
    run(query);
}

namespace tezmon {

void storeWhatIsParsed(ParserInterface *parser)
{
    QObject::connect(parser, &ParserInterface::shortcoverParsed,
                     [](Shortcover &shortcover) { ShortcoverManager::store(shortcover); });
    QObject::connect(parser, &ParserInterface::volumeParsed,
                     [](Volume &volume, const QMap<QString, QVariant> &) { VolumeManager::store(volume); });
}

void clearContentStore()
{
    QSqlQuery query(database());
    query.exec(QStringLiteral("DELETE FROM volumes"));
    query.exec(QStringLiteral("DELETE FROM shortcovers"));
    query.exec(QStringLiteral("DELETE FROM dogears"));
}

} // namespace tezmon

DogEarManager::DogEarManager() = default;

void DogEarManager::createTable(const QString &volumeId, bool)
{
    m_volumeId = volumeId;
    database();
}

QList<Bookmark> DogEarManager::getDogEars(int page)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT record FROM dogears WHERE volumeId = ?"));
    query.addBindValue(m_volumeId);
    QList<Bookmark> result;
    if (!run(query))
        return result;
    while (query.next()) {
        Bookmark dogEar;
        dogEar.deserialize(query.value(0).toByteArray());
        int key = -1;
        emit getDogEarKey(key, dogEar);
        if (key == page)
            result.append(dogEar);
    }
    return result;
}

Bookmark DogEarManager::createDogEar(const QString &contentId, const QString &volumeId, const QString &text,
                                     const QString &extraData, double position)
{
    Bookmark dogEar;
    dogEar.setId(QStringLiteral("dogear:") + volumeId + QLatin1Char(':') + extraData);
    dogEar.setContentId(contentId);
    dogEar.setVolumeId(volumeId);
    dogEar.setTitle(text);
    dogEar.setExtraData(extraData);
    dogEar.setValue(QStringLiteral("position"), position);
    return dogEar;
}

void DogEarManager::addDogEar(const Bookmark &dogEar)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT INTO dogears (volumeId, record) VALUES (?, ?)"));
    query.addBindValue(dogEar.getVolumeId());
    query.addBindValue(dogEar.serialize());
    run(query);
}

void DogEarManager::removeDogEar(const Bookmark &dogEar)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM dogears WHERE volumeId = ? AND record = ?"));
    query.addBindValue(dogEar.getVolumeId());
    query.addBindValue(dogEar.serialize());
    run(query);
}

ReadingController *ReadingController::sharedInstance()
{
    static ReadingController *controller = new ReadingController;
    return controller;
}

void ReadingController::closeReadingView()
{
    ++m_closes;
    emit readingViewClosed();
}

HardwareFactory *HardwareFactory::sharedInstance()
{
    static HardwareFactory factory;
    return &factory;
}

namespace ScreenOrientation {
namespace {
int g_orientation = 0;
}
int current()
{
    return g_orientation;
}
void setCurrent(int orientation)
{
    g_orientation = orientation;
}
} // namespace ScreenOrientation

#include "tezmon/BookmarkManager.h"

#include "tezmon/Device.h"
#include "tezmon/DevicePaths.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

const QString kConnection = QStringLiteral("tezmon-bookmarks");

// One connection per database file and thread; the tables are made on first use.
QSqlDatabase database()
{
    const QString file = tezmon::devicePath(Device::getCurrentDevice().getDbName());
    const QString name = kConnection + QString::number(quintptr(QThread::currentThreadId()));
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                    : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (db.databaseName() != file) {
        db.close();
        db.setDatabaseName(file);
    }
    if (!db.isOpen()) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!db.open())
            return db;
        QSqlQuery query(db);
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS bookmarks (id TEXT PRIMARY KEY, volumeId TEXT, "
                                  "created TEXT, modified TEXT, data BLOB)"));
    }
    return db;
}

QByteArray pack(const QVariantMap &values)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << values;
    return bytes;
}

QVariantMap unpack(const QByteArray &bytes)
{
    QVariantMap values;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    in >> values;
    if (in.status() != QDataStream::Ok)
        return {};
    return values;
}

bool g_failBookmarkSaves = false;

} // namespace

namespace BookmarkManager {

namespace {
QString dateText(const QDateTime &date)
{
    return date.isValid() ? date.toString(Qt::ISODateWithMs) : QString();
}
} // namespace

QVector<Bookmark> retrieveByVolumeId(const QString &volumeId, const QString &)
{
    QVector<Bookmark> out;
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "SELECT data, created, modified FROM bookmarks WHERE volumeId = ? ORDER BY created, rowid"));
    query.addBindValue(volumeId);
    if (query.exec())
        while (query.next()) {
            Bookmark bookmark;
            bookmark.setValues(unpack(query.value(0).toByteArray()));
            bookmark.setDateCreated(QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs));
            bookmark.setDateModified(QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs));
            out.append(bookmark);
        }
    return out;
}

bool save(const Bookmark &bookmark)
{
    if (g_failBookmarkSaves)
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO bookmarks (id, volumeId, created, modified, data) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(bookmark.getId());
    query.addBindValue(bookmark.getVolumeId());
    query.addBindValue(dateText(bookmark.getDateCreated()));
    query.addBindValue(dateText(bookmark.getDateModified()));
    query.addBindValue(pack(bookmark.values()));
    return query.exec();
}

bool remove(const QString &id)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM bookmarks WHERE id = ?"));
    query.addBindValue(id);
    return query.exec() && query.numRowsAffected() > 0;
}

void setFailSaves(bool fail)
{
    g_failBookmarkSaves = fail;
}

} // namespace BookmarkManager

#pragma once
// The library's stores over one SQLite database under the device root. The database
// name is the device's (Device::getDbName); an empty name means the same database.
#include <QString>
#include <QVector>

#include "tezmon/Bookmark.h"
#include "tezmon/Content.h"

namespace VolumeManager {
// An empty record when the library has no book of this id.
Volume getById(const QString &id, const QString &dbName);
bool save(const Volume &volume);
} // namespace VolumeManager

namespace ShortcoverManager {
QVector<Shortcover> retrieveByBookId(const QString &bookId, const QString &dbName);
bool save(const Shortcover &shortcover);
} // namespace ShortcoverManager

namespace BookmarkManager {
QVector<Bookmark> retrieveByVolumeId(const QString &volumeId, const QString &dbName);
bool save(const Bookmark &bookmark);
bool remove(const QString &id);
// Tests make saves fail, as a full or damaged database would.
void setFailSaves(bool fail);
} // namespace BookmarkManager

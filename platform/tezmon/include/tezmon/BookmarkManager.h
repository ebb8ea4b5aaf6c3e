#pragma once
// The library's highlights, notes and markups over one SQLite database under the device
// root (the device's Device::getDbName). Values reach SQL only as bound values.
#include <QString>
#include <QVector>

#include "tezmon/Content.h"

namespace BookmarkManager {
// The volume's bookmarks, oldest first.
QVector<Bookmark> retrieveByVolumeId(const QString &volumeId, const QString &dbName);
bool save(const Bookmark &bookmark);
bool remove(const QString &id);
// Tests make saves fail, as a full or damaged database would.
void setFailSaves(bool fail);
} // namespace BookmarkManager

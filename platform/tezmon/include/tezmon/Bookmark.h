#pragma once
// Bookmarks travel in vectors between the search delegates and the application.
#include <QVector>

#include "tezmon/Content.h"

Q_DECLARE_METATYPE(QVector<Bookmark>)

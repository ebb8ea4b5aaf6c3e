#include "tezmon/BookSearchDelegate.h"
#include "tezmon/PreviewInterface.h"

BookSearchDelegate::BookSearchDelegate(QObject *parent) : QObject(parent) {}
BookSearchDelegate::~BookSearchDelegate() = default;
PreviewInterface::PreviewInterface(QObject *parent) : QObject(parent) {}
PreviewInterface::~PreviewInterface() = default;

namespace {
// Records travel through queued connections by name.
[[maybe_unused]] const int kBookmarksType = qRegisterMetaType<QVector<Bookmark>>("QVector<Bookmark>");
} // namespace

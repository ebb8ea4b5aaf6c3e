#include "ServiceChoice.h"

namespace {

struct Row
{
    const char *word;
    BookService service;
    const char *busName;
};

constexpr Row kServices[] = {
    {"parser", BookService::Parser, "com.pelu.adobe.Parser"},
    {"reader", BookService::Reader, "com.pelu.adobe.Reader"},
    {"search", BookService::Search, "com.pelu.adobe.Search"},
    {"thumbnailer", BookService::Thumbnailer, "com.pelu.adobe.Thumbnailer"},
};

} // namespace

BookService chooseBookService(const QStringList &arguments)
{
    for (const Row &row : kServices) {
        if (arguments.contains(QLatin1String(row.word), Qt::CaseSensitive))
            return row.service;
    }
    return BookService::None;
}

QString busNameOf(BookService service)
{
    for (const Row &row : kServices) {
        if (row.service == service)
            return QString::fromLatin1(row.busName);
    }
    return QString();
}

#pragma once
// Shared helpers of the pdfview tests: the plug-in as the application loads it, and the
// books the tests read.
#include <QPluginLoader>
#include <QString>

#include "PdfFixtures.h"
#include "PdfHostBus.h"
#include "tezmon/PluginInterface.h"

namespace pdfviewtest {

inline PluginInterface *plugin()
{
    static QPluginLoader loader(QStringLiteral(PDFVIEW_PLUGIN_PATH));
    return qobject_cast<PluginInterface *>(loader.instance());
}

// Twelve pages of 612 x 792 with chapters at pages 0, 5 and 9, a black square on every
// page, and the word "beta" three times on page index 4.
inline QString twelvePageBook(const QString &name = QStringLiteral("book.pdf"))
{
    using namespace pdffixtures;
    pdfhosttest::PdfHostBus &bus = pdfhosttest::PdfHostBus::instance();
    const QString path = bus.fixturePath(name);
    Document doc;
    for (int i = 0; i < 12; ++i) {
        Page page;
        page.blackRects.push_back(QRectF(100, 100, 100, 100));
        page.texts.push_back(Text{72, 400, QStringLiteral("page %1").arg(i + 1), 12});
        if (i == 4)
            for (int line = 0; line < 3; ++line)
                page.texts.push_back(Text{72, 500.0 + 20 * line, QStringLiteral("alpha beta"), 12});
        doc.pages.push_back(page);
    }
    doc.outline = {{QStringLiteral("One"), 0, 0}, {QStringLiteral("Two"), 5, 0}, {QStringLiteral("Three"), 9, 0}};
    doc.title = QStringLiteral("Twelve");
    writeCairoPdf(path, doc);
    return path;
}

inline QString plainBook(const QString &name, int pages)
{
    using namespace pdffixtures;
    const QString path = pdfhosttest::PdfHostBus::instance().fixturePath(name);
    std::vector<Page> list(pages);
    writeCairoPdf(path, pagesOnly(list));
    return path;
}

} // namespace pdfviewtest

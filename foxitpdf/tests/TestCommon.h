#pragma once
// Shared helpers of the pdfhost tests.
#include "PdfFixtures.h"
#include "PdfHostBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QFile>
#include <QProcess>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace pdfhosttest {

inline QList<QVariantMap> mapList(const QVariant &value)
{
    QList<QVariantMap> out;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> out;
    return out;
}

inline QVariantMap oneMap(const QVariant &value)
{
    QVariantMap out;
    if (value.canConvert<QDBusArgument>())
        value.value<QDBusArgument>() >> out;
    else
        out = value.toMap();
    return out;
}

inline void registerTypes()
{
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

// Files that no service may load.
inline void writeBadFiles(PdfHostBus &bus)
{
    using namespace pdffixtures;
    writeCairoPdf(bus.fixturePath("plain.pdf"), pagesOnly({Page{}}));
    QFile good(bus.fixturePath("plain.pdf"));
    good.open(QIODevice::ReadOnly);
    const QByteArray whole = good.readAll();
    writeFile(bus.fixturePath("text.pdf"), "this is not a PDF\n");
    writeFile(bus.fixturePath("empty.pdf"), QByteArray());
    writeFile(bus.fixturePath("cut.pdf"), whole.left(whole.indexOf("obj") + 40));
    QProcess::execute("qpdf", {"--encrypt", "user", "owner", "256", "--", bus.fixturePath("plain.pdf"),
                               bus.fixturePath("user.pdf")});
    QProcess::execute("qpdf", {"--encrypt", "", "owner", "256", "--", bus.fixturePath("plain.pdf"),
                               bus.fixturePath("owner.pdf")});
}

inline const char *const kBadFiles[] = {"text.pdf", "empty.pdf", "cut.pdf", "user.pdf"};

} // namespace pdfhosttest

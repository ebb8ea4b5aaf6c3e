#include "mobiinstapaperreaderplugin.h"

#include "mobiinstapaperreaderparser.h"
#include "tezmon/Log.h"

QSet<QByteArray> MobiinstapaperReaderPlugin::mimeTypes()
{
    return {QByteArrayLiteral("application/x-mobiinstapaper-ebook"), QByteArrayLiteral("application/mobi")};
}

QStringList MobiinstapaperReaderPlugin::fileExtensions()
{
    return {QStringLiteral("*.mobi"), QStringLiteral("*.prc"), QStringLiteral("*.azw")};
}

QWidget *MobiinstapaperReaderPlugin::reader(PluginState *, QWidget *)
{
    // The web reader view is not built yet: the application gets no view rather than a pretend one.
    qCWarning(ui) << Q_FUNC_INFO << "no Mobi reading view in this build";
    return nullptr;
}

ParserInterface *MobiinstapaperReaderPlugin::parser()
{
    return new MobiinstapaperReaderParser;
}

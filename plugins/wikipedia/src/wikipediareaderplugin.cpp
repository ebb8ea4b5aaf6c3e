#include "wikipediareaderplugin.h"

#include "tezmon/Log.h"
#include "wikipediareaderparser.h"

QSet<QByteArray> WikipediaReaderPlugin::mimeTypes()
{
    return {QByteArrayLiteral("application/x-Wikipedia-ebook"), QByteArrayLiteral("application/wikipedia")};
}

QStringList WikipediaReaderPlugin::fileExtensions()
{
    return {QStringLiteral("*.zim"), QStringLiteral("*.zimaa")};
}

QWidget *WikipediaReaderPlugin::reader(PluginState *, QWidget *)
{
    // The web reader view is not built yet: the application gets no view rather than a pretend one.
    qCWarning(ui) << Q_FUNC_INFO << "no ZIM reading view in this build";
    return nullptr;
}

ParserInterface *WikipediaReaderPlugin::parser()
{
    return new WikipediaReaderParser;
}

#include "FoxitPdfPlugin.h"

#include "parser/FoxitParser.h"
#include "reader/FoxitReader.h"
#include "ui/FoxitPanningMapWidget.h"
#include "search/FoxitPreviewer.h"
#include "search/FoxitSearcher.h"

QSet<QByteArray> FoxitPdfPlugin::mimeTypes()
{
    return {QByteArrayLiteral("application/pdf"), QByteArrayLiteral("application/x-pdf")};
}

QStringList FoxitPdfPlugin::fileExtensions()
{
    return {QStringLiteral("*.pdf")};
}

QWidget *FoxitPdfPlugin::reader(PluginState *state, QWidget *parent)
{
    return new FoxitReader(parent, state);
}

ParserInterface *FoxitPdfPlugin::parser()
{
    return new FoxitParser;
}

QObject *FoxitPdfPlugin::searcher()
{
    return new FoxitSearcher;
}

QObject *FoxitPdfPlugin::previewer()
{
    return new FoxitPreviewer;
}

QString FoxitPdfPlugin::getPluginName()
{
    return QStringLiteral("FoxitPdfReader");
}

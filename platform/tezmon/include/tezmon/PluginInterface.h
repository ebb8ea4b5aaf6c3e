#pragma once
// The contract between the reading application and a plug-in. The slot order is part of
// the contract: plug-ins built elsewhere call through this table. The defaults are inline,
// so each plug-in carries its own.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtPlugin>

class ParserInterface;
class PluginState;
class QWidget;
class QObject;

class PluginInterface
{
public:
    virtual ~PluginInterface() {}
    virtual QSet<QByteArray> mimeTypes() = 0;
    virtual QStringList fileExtensions() { return {}; }
    virtual QWidget *reader(PluginState *state, QWidget *parent) = 0;
    virtual ParserInterface *parser() = 0;
    virtual QObject *exporter() { return nullptr; }
    virtual QObject *searcher() { return nullptr; }
    virtual QObject *previewer() { return nullptr; }
    virtual QString getPluginName() { return {}; }
    virtual QObject *notePad() { return nullptr; }
};

#define PluginInterface_iid "com.pelu.tezmon.PluginInterface5"
Q_DECLARE_INTERFACE(PluginInterface, PluginInterface_iid)

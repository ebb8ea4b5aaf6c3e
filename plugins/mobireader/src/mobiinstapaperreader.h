#pragma once
// The Mobi reading view: the web reader, with the book served by its own network manager.
#include "tezmon/DudidBookReader.h"

class QNetworkReply;

class MobiinstapaperReader : public DudidBookReader
{
    Q_OBJECT
public:
    MobiinstapaperReader(PluginState *state, QWidget *parent);

    bool hasOnlyImages() const override { return false; }
    QNetworkAccessManager *networkAccessManager() override;
    QString scheme() const override { return QStringLiteral("mobi"); }
    void reloadContent() override;

public slots:
    void finished(QNetworkReply *reply);

protected slots:
    void loadFinished(bool ok) override;
};

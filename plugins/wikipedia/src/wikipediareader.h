#pragma once
// The ZIM reading view: the web reader, with the encyclopaedia served by the zim helper.
#include "tezmon/DudidBookReader.h"

struct PermissionRequest;

class WikipediaReader : public DudidBookReader
{
    Q_OBJECT
public:
    WikipediaReader(PluginState *state, QWidget *parent);

    QNetworkAccessManager *networkAccessManager() override;
    void reloadContent() override;

public slots:
    void goToNextPage() override;
    void goToPrevPage() override;

protected slots:
    void loadFinished(bool ok) override;

private slots:
    void aboutToSuspend(PermissionRequest *request);
};

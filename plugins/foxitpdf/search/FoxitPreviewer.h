#pragma once
#include "tezmon/PreviewInterface.h"

class FoxitReaderProxyFacade;

// Page previews: a relay to the reader service, whose answers it passes on.
class FoxitPreviewer : public PreviewInterface
{
    Q_OBJECT
public:
    FoxitPreviewer();
    ~FoxitPreviewer() override;

    void preview(const QString &path, const QString &previewId, int pageNo, int viewWidth, int viewHeight,
                 int previewWidth, int previewHeight, int top) override;

private:
    FoxitReaderProxyFacade *m_reader;
};

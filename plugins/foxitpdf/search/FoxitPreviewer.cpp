#include "search/FoxitPreviewer.h"

#include "tezmon/FoxitProxies.h"

FoxitPreviewer::FoxitPreviewer() : m_reader(new FoxitReaderProxyFacade(this))
{
    connect(m_reader, &FoxitReaderProxyFacade::previewReady, this, &PreviewInterface::previewReady);
    connect(m_reader, &FoxitReaderProxyFacade::previewFailed, this, &PreviewInterface::previewFailed);
}

FoxitPreviewer::~FoxitPreviewer() = default;

void FoxitPreviewer::preview(const QString &path, const QString &previewId, int pageNo, int viewWidth,
                             int viewHeight, int previewWidth, int previewHeight, int top)
{
    m_reader->asyncCall(QStringLiteral("preview"), path, previewId, pageNo, viewWidth, viewHeight, previewWidth,
                        previewHeight, top);
}

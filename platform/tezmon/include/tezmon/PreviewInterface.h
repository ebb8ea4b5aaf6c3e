#pragma once
// A plug-in's page previews: asked for by path and id, answered later by signal.
#include <QByteArray>
#include <QObject>
#include <QString>

class PreviewInterface : public QObject
{
    Q_OBJECT
public:
    explicit PreviewInterface(QObject *parent = nullptr);
    ~PreviewInterface() override;

public slots:
    virtual void preview(const QString &path, const QString &previewId, int pageNo, int viewWidth, int viewHeight,
                         int previewWidth, int previewHeight, int top) = 0;

signals:
    void previewReady(const QString &path, const QString &previewId, const QByteArray &preview);
    void previewFailed(const QString &path, const QString &previewId);
};

#pragma once
// Opens one plug-in as the reading application would: its reader view with a Volume of its
// MIME type, the view protocol connected by name, mouse input turned into touch.
#include <QObject>
#include <QPluginLoader>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "tezmon/PluginState.h"

class PluginInterface;
class QTouchDevice;

// The interface ids of the reading application's plug-ins.
const QStringList &knownPluginIids();

class PluginHost : public QObject
{
    Q_OBJECT
public:
    PluginHost();
    ~PluginHost() override;

    // Loads the plug-in; false with a message when it is no plug-in of the application.
    bool load(const QString &path, QString *error);
    QStringList mimeTypes() const;
    QStringList fileExtensions() const;

    // Creates the view, connects the protocol (a warning for each missing piece) and, when a
    // file is given, hands it a Volume of the plug-in's first MIME type naming that file.
    QWidget *open(const QString &file, const QSize &size);
    QWidget *view() const { return m_view; }

    // Taps the button labelled text in the open dialogs; false when there is none.
    bool tapDialogButton(const QString &text);

    // The modifier that marks mouse input as the pen.
    static constexpr Qt::KeyboardModifier kPenModifier = Qt::ShiftModifier;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onDoneLoading();
    void onHeaderText(const QString &text);
    void onFooterEvent(const QString &title, int page, int pages);
    void onChapterIndex(int index);
    void onLoadFailed();
    void onSignal();

private:
    void applyStyleSheets();

    QPluginLoader m_loader;
    PluginInterface *m_plugin = nullptr;
    PluginState m_state;
    QPointer<QWidget> m_view;
    QTouchDevice *m_touch;
    bool m_touching = false;
};

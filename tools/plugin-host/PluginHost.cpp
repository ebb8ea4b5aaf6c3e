#include "PluginHost.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QVariant>

#include <cstdio>
#include <memory>

#include "tezmon/ConfirmationDialog.h"
#include "tezmon/Content.h"
#include "tezmon/ContentStore.h"
#include "tezmon/ParserInterface.h"
#include "tezmon/MainWindowController.h"
#include "tezmon/PluginInterface.h"
#include "tezmon/TapGestureRecognizer.h"
#include "tezmon/TouchLabel.h"

namespace {

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void warn(const QString &line)
{
    std::fprintf(stderr, "plugin-host: %s\n", line.toUtf8().constData());
}

struct Connection
{
    const char *signature;
    const char *handler;
};

// Signals of the view protocol and the host slot each goes to.
const Connection kSignals[] = {
    {"doneLoading()", SLOT(onDoneLoading())},
    {"setHeaderText(QString)", SLOT(onHeaderText(QString))},
    {"footerEvent(QString,int,int)", SLOT(onFooterEvent(QString,int,int))},
    {"setChapterIndex(int)", SLOT(onChapterIndex(int))},
    {"allHighlightsLoaded()", SLOT(onSignal())},
    {"loadFailed()", SLOT(onLoadFailed())},
    {"hideFooterMenu()", SLOT(onSignal())},
    {"hideFooter()", SLOT(onSignal())},
};

// Slots of the view protocol the host may call.
const char *const kSlots[] = {
    "renderVolume(Volume)", "saveBookmark()", "goToPrevPage()", "goToNextPage()", "goToPage(int)",
};

} // namespace

const QStringList &knownPluginIids()
{
    static const QStringList iids = {
        QStringLiteral("com.pelu.tezmon.Solitaire"),      QStringLiteral("com.pelu.tezmon.Scribble"),
        QStringLiteral("com.pelu.tezmon.Comics"),         QStringLiteral("com.pelu.tezmon.MP3"),
        QStringLiteral("com.pelu.tezmon.Mobiinstapaper"), QStringLiteral("com.pelu.tezmon.Wikipedia"),
        QStringLiteral("com.pelu.tezmon.Foxit"),          QStringLiteral("com.pelu.tezmon.QorviNotePadPlugin"),
    };
    return iids;
}

PluginHost::PluginHost() : m_touch(new QTouchDevice)
{
    m_touch->setName(QStringLiteral("plugin-host mouse"));
    m_touch->setType(QTouchDevice::TouchScreen);
    m_touch->setCapabilities(QTouchDevice::Position);
    TapGestureRecognizer::registerRecognizer();
}

PluginHost::~PluginHost()
{
    qApp->removeEventFilter(this);
    delete m_view;
    delete m_touch;
}

bool PluginHost::load(const QString &path, QString *error)
{
    m_loader.setFileName(path);
    const QString iid = m_loader.metaData().value(QStringLiteral("IID")).toString();
    if (iid.isEmpty()) {
        *error = QStringLiteral("%1 is not a Qt plug-in").arg(path);
        return false;
    }
    if (!knownPluginIids().contains(iid)) {
        *error = QStringLiteral("%1 is no plug-in of the reading application (IID %2)").arg(path, iid);
        return false;
    }
    m_plugin = qobject_cast<PluginInterface *>(m_loader.instance());
    if (m_plugin == nullptr) {
        *error = m_loader.errorString();
        return false;
    }
    return true;
}

QStringList PluginHost::mimeTypes() const
{
    QStringList types;
    for (const QByteArray &type : m_plugin->mimeTypes())
        types.append(QString::fromUtf8(type));
    types.sort();
    return types;
}

QStringList PluginHost::fileExtensions() const
{
    return m_plugin->fileExtensions();
}

QWidget *PluginHost::open(const QString &file, const QSize &size)
{
    m_view = m_plugin->reader(&m_state, nullptr);
    if (m_view == nullptr)
        return nullptr;
    const QMetaObject *meta = m_view->metaObject();
    for (const Connection &c : kSignals) {
        // The view, or else the first of its descendants that has the signal (a container's
        // page may be the one that talks).
        QObject *source = m_view;
        if (meta->indexOfSignal(c.signature) < 0) {
            source = nullptr;
            for (QObject *child : m_view->findChildren<QObject *>()) {
                if (child->metaObject()->indexOfSignal(c.signature) >= 0) {
                    source = child;
                    break;
                }
            }
        }
        if (source == nullptr) {
            warn(QStringLiteral("view has no signal %1").arg(QLatin1String(c.signature)));
            continue;
        }
        connect(source, (QByteArray("2") + c.signature).constData(), this, c.handler);
    }
    for (const char *slot : kSlots) {
        if (meta->indexOfSlot(slot) < 0)
            warn(QStringLiteral("view has no slot %1").arg(QLatin1String(slot)));
    }
    // The main window holds the view, so views that close themselves find their controller.
    MainWindowController *windows = MainWindowController::sharedInstance();
    windows->push(m_view);
    if (size.isValid())
        windows->mainWindow()->resize(size);
    connect(windows, &MainWindowController::viewClosed, qApp, &QCoreApplication::quit);
    applyStyleSheets();
    m_view->show();
    m_view->setAttribute(Qt::WA_AcceptTouchEvents);
    qApp->installEventFilter(this);

    // Without a file there is nothing to render (a new drawing, a game).
    if (!file.isEmpty() && meta->indexOfSlot("renderVolume(Volume)") >= 0) {
        const QString path = QFileInfo(file).absoluteFilePath();
        // As the application does: the plug-in's parser fills the stores first.
        if (std::unique_ptr<ParserInterface> parser{m_plugin->parser()}) {
            tezmon::storeWhatIsParsed(parser.get());
            parser->parse(path);
        }
        Volume volume = VolumeManager::getById(path, QString());
        if (volume.getId().isEmpty()) {
            const QStringList types = mimeTypes();
            volume.setMimeType(types.isEmpty() ? QString() : types.first());
            volume.setId(QStringLiteral("file://") + path);
        }
        QMetaObject::invokeMethod(m_view, "renderVolume", Qt::QueuedConnection, Q_ARG(Volume, volume));
    }
    return m_view;
}

void PluginHost::applyStyleSheets()
{
    // As the application does: a widget names its style sheet in "styleSheetFile".
    QList<QWidget *> widgets = m_view->findChildren<QWidget *>();
    widgets.prepend(m_view);
    for (QWidget *widget : widgets) {
        const QString name = widget->property("styleSheetFile").toString();
        if (name.isEmpty())
            continue;
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            warn(QStringLiteral("style sheet %1 cannot be read").arg(name));
            continue;
        }
        widget->setStyleSheet(QString::fromUtf8(file.readAll()));
    }
}

bool PluginHost::tapDialogButton(const QString &text)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<ConfirmationDialog *>(widget);
        if (dialog == nullptr || !dialog->isVisible())
            continue;
        for (TouchLabel *label : dialog->findChildren<TouchLabel *>()) {
            if (label->text() == text) {
                emit label->tapped(true);
                return true;
            }
        }
    }
    return false;
}

bool PluginHost::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (widget == nullptr || !event->spontaneous() || mouse->source() != Qt::MouseEventNotSynthesized)
        return false;
    if (type == QEvent::MouseMove && !m_touching)
        return false;
    if (mouse->button() != Qt::LeftButton && type != QEvent::MouseMove)
        return false;

    QTouchEvent::TouchPoint point(0);
    point.setPos(mouse->localPos());
    point.setScreenPos(mouse->screenPos());
    point.setStartPos(mouse->localPos());
    point.setPressure(type == QEvent::MouseButtonRelease ? 0.0 : 1.0);
    if (mouse->modifiers() & kPenModifier)
        point.setFlags(QTouchEvent::TouchPoint::Pen);
    QEvent::Type touchType = QEvent::TouchUpdate;
    Qt::TouchPointState state = Qt::TouchPointMoved;
    if (type == QEvent::MouseButtonPress) {
        touchType = QEvent::TouchBegin;
        state = Qt::TouchPointPressed;
        m_touching = true;
    } else if (type == QEvent::MouseButtonRelease) {
        touchType = QEvent::TouchEnd;
        state = Qt::TouchPointReleased;
        m_touching = false;
    }
    point.setState(state);
    QTouchEvent touch(touchType, m_touch, mouse->modifiers(), state, {point});
    touch.setTarget(widget);
    touch.setWindow(widget->window()->windowHandle());
    QApplication::sendEvent(widget, &touch);
    return true;
}

void PluginHost::onDoneLoading()
{
    say(QStringLiteral("doneLoading"));
}

void PluginHost::onHeaderText(const QString &text)
{
    say(QStringLiteral("setHeaderText ") + text);
}

void PluginHost::onFooterEvent(const QString &title, int page, int pages)
{
    say(QStringLiteral("footerEvent %1 %2/%3").arg(title).arg(page).arg(pages));
}

void PluginHost::onChapterIndex(int index)
{
    say(QStringLiteral("setChapterIndex %1").arg(index));
}

void PluginHost::onLoadFailed()
{
    say(QStringLiteral("loadFailed"));
}

void PluginHost::onSignal()
{
    if (QObject *from = sender()) {
        const QMetaMethod signal = from->metaObject()->method(senderSignalIndex());
        say(QString::fromLatin1(signal.name()));
    }
}

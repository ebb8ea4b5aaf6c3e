#include "scribble.h"

#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QTransform>

#include "scribblefooter.h"
#include "tezmon/ConfirmationDialog.h"
#include "tezmon/ConfirmationDialogFactory.h"
#include "tezmon/Device.h"
#include "tezmon/DeviceAttributes.h"
#include "tezmon/IOUtil.h"
#include "tezmon/Log.h"
#include "tezmon/MainWindowController.h"
#include "tezmon/N3ButtonLabel.h"
#include "tezmon/N3FSSyncManager.h"
#include "tezmon/PluginState.h"

namespace {

QSize screenSize()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->size();
    return QSize(600, 800);
}

} // namespace

Scribble::Scribble(QWidget *parent, PluginState *state) : QWidget(parent), pluginState(state)
{
    if (pluginState != nullptr)
        pluginState->setApplicationRefresh(false);

    footer = new ScribbleFooter(parent);
    footer->ensurePolished();
    connect(footer->saveButton(), &TouchLabel::tapped, this, &Scribble::saveImage);
    connect(footer->clearButton(), &TouchLabel::tapped, this, &Scribble::resetImageClicked);
    connect(footer->refreshButton(), &TouchLabel::tapped, this, &Scribble::refresh);
    connect(footer->undoButton(), &TouchLabel::tapped, this, &Scribble::undo);
    connect(footer->redoButton(), &TouchLabel::tapped, this, &Scribble::redo);
    connect(footer->quitButton(), &TouchLabel::tapped, this, &Scribble::quit);

    const QSize screen = screenSize();
    setGeometry(0, 0, screen.width(), screen.height() - footer->height());

    QPalette white = palette();
    white.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(white);
    setAutoFillBackground(true);

    sketchNote = new SketchNote(parent, Qt::WindowFlags());
    sketchNote->setGeometry(geometry());
    sketchNote->setBackingWidget(this);
    sketchNote->raise();

    footer->setFixedWidth(screen.width());
    footer->move(0, screen.height() - footer->height());
    footer->show();
    footer->raise();

    connect(sketchNote, &SketchNote::endSketching, this, [this](SketchNote::SketchType type) {
        if (type == 3)
            refresh();
    });
}

Scribble::~Scribble() = default;

QString Scribble::fileName() const
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

void Scribble::showEvent(QShowEvent *event)
{
    emit setHeaderText(fileName());
    emit doneLoading();
    emit hideFooterMenu();
    emit hideFooter();
    QWidget::showEvent(event);
}

void Scribble::refresh()
{
    tezmon::setDeviceAttribute(this, tezmon::kAttributeUpdateNow, true);
    tezmon::setDeviceAttribute(this, tezmon::kAttributeUpdateFull, true);
    tezmon::setDeviceAttribute(this, tezmon::kAttributeWaitForUpdate, true);
    repaint();
    tezmon::setDeviceAttribute(this, tezmon::kAttributeWaitForUpdate, false);
    tezmon::setDeviceAttribute(this, tezmon::kAttributeUpdateFull, false);
    tezmon::setDeviceAttribute(this, tezmon::kAttributeUpdateNow, false);
}

void Scribble::undo()
{
    sketchNote->undo();
}

void Scribble::redo()
{
    sketchNote->redo();
}

void Scribble::resetImageClicked()
{
    ConfirmationDialog *dialog = ConfirmationDialogFactory::getConfirmationDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(tr("Reset image"));
    dialog->setRejectButtonText(tr("Cancel"));
    dialog->setText(tr("Would you like to start a new drawing?"));
    dialog->setAcceptButtonText(tr("OK"));
    connect(dialog, &QDialog::accepted, this, &Scribble::resetImage);
    dialog->open();
}

void Scribble::resetImage()
{
    sketchNote->clear();
    sketchNote->update();
}

void Scribble::saveImage()
{
    if (!path.isEmpty()) {
        ConfirmationDialog *dialog = ConfirmationDialogFactory::getConfirmationDialog(nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setText(tr("Are you sure you want to save\n%1?").arg(fileName()));
        dialog->setAcceptButtonText(tr("OK"));
        dialog->setTitle(tr("Save image"));
        dialog->setRejectButtonText(tr("Cancel"));
        connect(dialog, &QDialog::accepted, this, &Scribble::saveImageConfirmed);
        dialog->open();
        return;
    }
    path = makeUniqueFileName(IOUtil::getScribbleDir(Device::getCurrentDevice()), QStringLiteral(".svg"));
    reservedEmpty = !path.isEmpty();
    saveImageConfirmed();
}

QString Scribble::makeUniqueFileName(const QString &folder, const QString &suffix) const
{
    const QString pattern = folder + QStringLiteral("/sketch%1") + suffix;
    // Creating the file claims the name; testing first and creating later would race.
    for (qint64 n = 1;; ++n) {
        const QString candidate = pattern.arg(n);
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        if (!file.exists())
            return QString();  // the folder is not writable: no name can be claimed
    }
}

void Scribble::saveImageConfirmed()
{
    QSaveFile file(path);
    bool written = !path.isEmpty() && file.open(QIODevice::WriteOnly);
    if (written) {
        const QByteArray svg = sketchNote->toSvg(QRect());
        written = file.write(svg) == svg.size() && file.commit();
    }
    if (!written) {
        // The old file stays as it was; an empty placeholder of ours is not left behind.
        if (reservedEmpty && !path.isEmpty() && QFile(path).size() == 0)
            QFile::remove(path);
        qCWarning(ui) << Q_FUNC_INFO << "failed to open output file" << path;
        return;
    }
    reservedEmpty = false;
    N3FSSyncManager::sharedInstance()->rescan({QStringLiteral("/mnt/onboard/")});
    ConfirmationDialogFactory::showOKDialog(tr("Image saved"), fileName());
    emit setHeaderText(fileName());
}

void Scribble::loadFile(const QString &filePath)
{
    path = filePath;
    reservedEmpty = false;
    QTimer::singleShot(0, this, [this] {
        sketchNote->fromSvg(path, QTransform(), QRect(), QRect());
    });
}

void Scribble::renderVolume(Volume volume)
{
    loadFile(volume.getFileUrl().mid(7));
}

void Scribble::quit()
{
    MainWindowController::sharedInstance()->clear(nullptr, false);
}

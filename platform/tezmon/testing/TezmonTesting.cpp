#include "TezmonTesting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTouchDevice>

#include <gtest/gtest.h>

#include "tezmon/ConfirmationDialog.h"

namespace tezmon::testing {

namespace {
QTemporaryDir *g_root = nullptr;
QTemporaryDir *g_settings = nullptr;
} // namespace

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

void spin(int ms)
{
    waitFor([] { return false; }, ms);
}

QString deviceRoot()
{
    return g_root->path();
}

QString settingsFolder()
{
    return g_settings->path();
}

QList<ConfirmationDialog *> openDialogs()
{
    QList<ConfirmationDialog *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<ConfirmationDialog *>(widget); dialog && dialog->isVisible())
            dialogs.append(dialog);
    }
    return dialogs;
}

ConfirmationDialog *dialogTitled(const QString &title)
{
    for (ConfirmationDialog *dialog : openDialogs()) {
        if (dialog->title() == title)
            return dialog;
    }
    return nullptr;
}

void closeAllDialogs()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<ConfirmationDialog *>(widget)) {
            QObject::disconnect(dialog, nullptr, nullptr, nullptr);
            delete dialog;
        }
    }
}

QTouchDevice *touchScreen()
{
    static QTouchDevice *device = QTest::createTouchDevice(QTouchDevice::TouchScreen);
    return device;
}

void tap(QWidget *widget, const QPoint &p, bool pen)
{
    if (!pen) {
        QTest::touchEvent(widget, touchScreen()).press(0, p, widget);
        QTest::touchEvent(widget, touchScreen()).release(0, p, widget);
        return;
    }
    penStroke(widget, {p});
}

void penStroke(QWidget *widget, const QList<QPoint> &points)
{
    if (points.isEmpty())
        return;
    auto point = [widget](Qt::TouchPointState state, const QPoint &p) {
        QTouchEvent::TouchPoint tp(0);
        tp.setState(state);
        tp.setPos(p);
        tp.setScreenPos(widget->mapToGlobal(p));
        tp.setFlags(QTouchEvent::TouchPoint::Pen);
        return tp;
    };
    auto send = [widget](QEvent::Type type, Qt::TouchPointStates states, const QTouchEvent::TouchPoint &tp) {
        QTouchEvent event(type, touchScreen(), Qt::NoModifier, states, {tp});
        event.setTarget(widget);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::TouchBegin, Qt::TouchPointPressed, point(Qt::TouchPointPressed, points.first()));
    for (int i = 1; i < points.size(); ++i)
        send(QEvent::TouchUpdate, Qt::TouchPointMoved, point(Qt::TouchPointMoved, points.at(i)));
    send(QEvent::TouchEnd, Qt::TouchPointReleased, point(Qt::TouchPointReleased, points.last()));
}

} // namespace tezmon::testing

int main(int argc, char **argv)
{
    // Test discovery runs the program outside the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir root;
    QTemporaryDir settings;
    tezmon::testing::g_root = &root;
    tezmon::testing::g_settings = &settings;
    qputenv("QVR_DEVICE_ROOT", root.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Pelu"));
    QCoreApplication::setApplicationName(QStringLiteral("tezmon-test"));
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        tezmon::testing::closeAllDialogs();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}

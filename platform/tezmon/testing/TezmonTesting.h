#pragma once
// Test support for the stand-in and its plug-ins: a widget application (offscreen), a
// private settings folder and device root per test program, real touch input.
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class ConfirmationDialog;
class QTouchDevice;

namespace tezmon::testing {

// Processes events until done() holds or timeoutMs passed; returns done().
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);
// Processes events for a while.
void spin(int ms);

// The device root and the settings folder of this test program (temporary folders).
QString deviceRoot();
QString settingsFolder();

// Open confirmation dialogs, oldest first.
QList<ConfirmationDialog *> openDialogs();
ConfirmationDialog *dialogTitled(const QString &title);
void closeAllDialogs();

// A finger (or the pen) touching down and lifting at p, in widget coordinates.
void tap(QWidget *widget, const QPoint &p, bool pen = false);
// A pen stroke through the points.
void penStroke(QWidget *widget, const QList<QPoint> &points);
QTouchDevice *touchScreen();

} // namespace tezmon::testing

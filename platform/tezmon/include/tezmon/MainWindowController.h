#pragma once
// The application's main window: a stack of views, the top one shown.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include "tezmon/AbstractController.h"
#include "tezmon/StatusBarController.h"

class QStackedWidget;
class QWidget;

class MainWindowController : public QObject
{
    Q_OBJECT
public:
    static MainWindowController *sharedInstance();

    // Shows view on top of the stack and returns its controller, a child of the view.
    AbstractController *push(QWidget *view);
    // Closes the view of controller (and deletes it later); an unknown controller is ignored.
    void pop(AbstractController *controller);
    // Closes every view above keep (all of them when keep is null).
    void clear(AbstractController *keep, bool animate);

    int viewCount() const;
    QWidget *currentView() const;
    QWidget *mainWindow() const;
    QRect uiGeometry() const;
    StatusBarController *statusBarController() { return &m_statusBar; }

signals:
    void viewClosed(QWidget *view);

private:
    MainWindowController();
    ~MainWindowController() override;
    QStackedWidget *stack() const;

    mutable QPointer<QStackedWidget> m_stack;
    QList<QPointer<QWidget>> m_views;
    StatusBarController m_statusBar;
};

#include "tezmon/MainWindowController.h"

#include <QApplication>
#include <QScreen>
#include <QStackedWidget>

#include "tezmon/QObjectUtil.h"

AbstractController::~AbstractController() = default;

namespace {

// The controller of one pushed view; a child of the view, so the view can find it.
class ViewController final : public QObject, public AbstractController
{
public:
    explicit ViewController(QWidget *view) : QObject(view), m_view(view) {}
    QWidget *view() const override { return m_view; }

private:
    QWidget *m_view;
};

} // namespace

MainWindowController *MainWindowController::sharedInstance()
{
    static MainWindowController *instance = new MainWindowController;
    return instance;
}

MainWindowController::MainWindowController() = default;
MainWindowController::~MainWindowController() = default;

QStackedWidget *MainWindowController::stack() const
{
    if (!m_stack) {
        m_stack = new QStackedWidget;
        m_stack->setObjectName(QStringLiteral("MainWindow"));
        m_stack->setGeometry(uiGeometry());
    }
    return m_stack;
}

QWidget *MainWindowController::mainWindow() const
{
    return stack();
}

QRect MainWindowController::uiGeometry() const
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return QRect(QPoint(0, 0), screen->size());
    return QRect(0, 0, 1072, 1448);
}

AbstractController *MainWindowController::push(QWidget *view)
{
    if (view == nullptr)
        return nullptr;
    if (auto *existing = QObjectUtil::findNonQObjectChild<AbstractController *>(view))
        return existing;
    auto *controller = new ViewController(view);
    stack()->addWidget(view);
    stack()->setCurrentWidget(view);
    m_views.append(view);
    stack()->show();
    return controller;
}

void MainWindowController::pop(AbstractController *controller)
{
    if (controller == nullptr)
        return;
    for (int i = m_views.size() - 1; i >= 0; --i) {
        QWidget *view = m_views.at(i);
        if (view != nullptr && view == controller->view()) {
            m_views.removeAt(i);
            stack()->removeWidget(view);
            view->hide();
            emit viewClosed(view);
            view->deleteLater();
            return;
        }
    }
}

void MainWindowController::clear(AbstractController *keep, bool)
{
    while (!m_views.isEmpty()) {
        QWidget *top = m_views.last();
        if (top == nullptr) {
            m_views.removeLast();
            continue;
        }
        if (keep != nullptr && keep->view() == top)
            break;
        auto *controller = QObjectUtil::findNonQObjectChild<AbstractController *>(top);
        if (controller == nullptr) {
            m_views.removeLast();
            continue;
        }
        pop(controller);
    }
}

int MainWindowController::viewCount() const
{
    int count = 0;
    for (const auto &view : m_views)
        count += view != nullptr ? 1 : 0;
    return count;
}

QWidget *MainWindowController::currentView() const
{
    for (int i = m_views.size() - 1; i >= 0; --i) {
        if (m_views.at(i) != nullptr)
            return m_views.at(i);
    }
    return nullptr;
}

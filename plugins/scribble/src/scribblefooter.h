#pragma once
#include <QWidget>

class N3ButtonLabel;
class QFrame;
class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;

// The widgets of the footer, built the way a form is.
struct Ui_ScribbleFooter
{
    QVBoxLayout *mainLayout;
    QFrame *line;
    QSpacerItem *topSpacer;
    QWidget *horizontalContainer;
    QHBoxLayout *horizontalLayout;
    N3ButtonLabel *saveBrisel;
    N3ButtonLabel *clear;
    N3ButtonLabel *refresh;
    N3ButtonLabel *undo;
    N3ButtonLabel *redo;
    QSpacerItem *buttonSpacer;
    N3ButtonLabel *quit;
    QSpacerItem *bottomSpacer;

    void setupUi(QWidget *footer);
    void retranslateUi(QWidget *footer);
};

// The sketch pad's button bar.
class ScribbleFooter : public QWidget
{
    Q_OBJECT
public:
    explicit ScribbleFooter(QWidget *parent = nullptr);
    ~ScribbleFooter() override;

    N3ButtonLabel *saveButton() const { return ui.saveBrisel; }
    N3ButtonLabel *clearButton() const { return ui.clear; }
    N3ButtonLabel *refreshButton() const { return ui.refresh; }
    N3ButtonLabel *undoButton() const { return ui.undo; }
    N3ButtonLabel *redoButton() const { return ui.redo; }
    N3ButtonLabel *quitButton() const { return ui.quit; }

private:
    Ui_ScribbleFooter ui;
};

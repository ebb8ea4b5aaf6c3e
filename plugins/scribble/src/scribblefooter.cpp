#include "scribblefooter.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariant>

#include "tezmon/N3ButtonLabel.h"

void Ui_ScribbleFooter::setupUi(QWidget *footer)
{
    if (footer->objectName().isEmpty())
        footer->setObjectName(QStringLiteral("ScribbleFooter"));
    footer->setProperty("styleSheetFile", QStringLiteral(":/qss/ScribbleFooter.qss"));
    footer->setEnabled(true);
    footer->resize(600, 60);
    footer->setProperty("footerFixedHeight", true);

    mainLayout = new QVBoxLayout(footer);
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    line = new QFrame(footer);
    line->setObjectName(QStringLiteral("line"));
    line->setMinimumSize(QSize(0, 1));
    line->setMaximumSize(QSize(16777215, 1));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    mainLayout->addWidget(line);
    topSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    mainLayout->addItem(topSpacer);

    horizontalContainer = new QWidget(footer);
    horizontalContainer->setObjectName(QStringLiteral("horizontalContainer"));
    horizontalLayout = new QHBoxLayout(horizontalContainer);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(30, 0, 30, 0);
    auto button = [this](const char *name) {
        auto *label = new N3ButtonLabel(horizontalContainer);
        label->setObjectName(QString::fromLatin1(name));
        label->setIndent(0);
        return label;
    };
    saveBrisel = button("saveBrisel");
    horizontalLayout->addWidget(saveBrisel);
    clear = button("clear");
    horizontalLayout->addWidget(clear);
    refresh = button("refresh");
    horizontalLayout->addWidget(refresh);
    undo = button("undo");
    horizontalLayout->addWidget(undo);
    redo = button("redo");
    horizontalLayout->addWidget(redo);
    buttonSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(buttonSpacer);
    quit = button("quit");
    horizontalLayout->addWidget(quit);

    mainLayout->addWidget(horizontalContainer);
    bottomSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    mainLayout->addItem(bottomSpacer);

    retranslateUi(footer);
    QMetaObject::connectSlotsByName(footer);
}

void Ui_ScribbleFooter::retranslateUi(QWidget *)
{
    saveBrisel->setText(QCoreApplication::translate("ScribbleFooter", "Save"));
    clear->setText(QCoreApplication::translate("ScribbleFooter", "Clear"));
    refresh->setText(QCoreApplication::translate("ScribbleFooter", "Refresh"));
    undo->setText(QCoreApplication::translate("ScribbleFooter", "Undo"));
    redo->setText(QCoreApplication::translate("ScribbleFooter", "Redo"));
    quit->setText(QCoreApplication::translate("ScribbleFooter", "Quit"));
}

ScribbleFooter::ScribbleFooter(QWidget *parent) : QWidget(parent)
{
    ui.setupUi(this);
}

ScribbleFooter::~ScribbleFooter() = default;

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "tezmon/ConfirmationDialog.h"
#include "tezmon/ConfirmationDialogFactory.h"
#include "tezmon/N3ButtonLabel.h"

ConfirmationDialog::ConfirmationDialog(QWidget *parent)
    : QDialog(parent)
    , m_title(new QLabel(this))
    , m_text(new QLabel(this))
    , m_contentLayout(new QVBoxLayout)
    , m_accept(new N3ButtonLabel(this))
    , m_reject(new N3ButtonLabel(this))
{
    setObjectName(QStringLiteral("ConfirmationDialog"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_text->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reject);
    buttons->addStretch();
    buttons->addWidget(m_accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addLayout(m_contentLayout);
    layout->addLayout(buttons);
    m_title->hide();
    m_text->hide();
    m_accept->hide();
    m_reject->hide();
    connect(m_accept, &TouchLabel::tapped, this, &QDialog::accept);
    connect(m_reject, &TouchLabel::tapped, this, &QDialog::reject);
}

void ConfirmationDialog::addWidget(QWidget *widget)
{
    if (widget == nullptr)
        return;
    m_contentLayout->addWidget(widget);
    m_contents.append(widget);
}

void ConfirmationDialog::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    setWindowTitle(title);
}

void ConfirmationDialog::setText(const QString &text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
}

void ConfirmationDialog::setAcceptButtonText(const QString &text)
{
    m_accept->setText(text);
    m_accept->setVisible(!text.isEmpty());
}

void ConfirmationDialog::setRejectButtonText(const QString &text)
{
    m_reject->setText(text);
    m_reject->setVisible(!text.isEmpty());
}

QString ConfirmationDialog::title() const
{
    return m_title->text();
}

QString ConfirmationDialog::text() const
{
    return m_text->text();
}

namespace ConfirmationDialogFactory {

ConfirmationDialog *getConfirmationDialog(QWidget *parent)
{
    return new ConfirmationDialog(parent);
}

ConfirmationDialog *showOKDialog(const QString &title, const QString &text)
{
    auto *dialog = new ConfirmationDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(title);
    dialog->setText(text);
    dialog->setAcceptButtonText(QObject::tr("OK"));
    dialog->open();
    return dialog;
}

} // namespace ConfirmationDialogFactory

#pragma once
#include <QDialog>

class QLabel;
class QVBoxLayout;
class N3ButtonLabel;

// A dialog with a title, a text, extra widgets and up to two buttons.
class ConfirmationDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConfirmationDialog(QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    void setTitle(const QString &title);
    void setText(const QString &text);
    // An empty text hides the button.
    void setAcceptButtonText(const QString &text);
    void setRejectButtonText(const QString &text);

    QString title() const;
    QString text() const;
    QList<QWidget *> contentWidgets() const { return m_contents; }
    N3ButtonLabel *acceptButton() const { return m_accept; }
    N3ButtonLabel *rejectButton() const { return m_reject; }

private:
    QLabel *m_title;
    QLabel *m_text;
    QVBoxLayout *m_contentLayout;
    N3ButtonLabel *m_accept;
    N3ButtonLabel *m_reject;
    QList<QWidget *> m_contents;
};

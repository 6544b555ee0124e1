#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

// A small borderless note with a bold title, a word-wrapped text and its own close button.
// It is not modal: the user goes on working while it is up.
class TPopupNotifier : public QWidget {
    Q_OBJECT

public:
    explicit TPopupNotifier(QWidget* owner);

    QString Title() const { return m_title; }
    void SetTitle(const QString& title);
    // The text as given; a carriage return shows as a line break.
    QString Text() const { return m_text; }
    void SetText(const QString& text);
    // Shows the note at the top right of its owner.
    void ShowNote();

    QToolButton* CloseButton() const { return m_close; }

private:
    QWidget* m_owner;
    QString m_title;
    QString m_text;
    QLabel* m_titleLabel;
    QLabel* m_textLabel;
    QToolButton* m_close;
};

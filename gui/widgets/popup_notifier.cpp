/*
 * A frameless note window of fixed width, shown at the top right of its owner. SetTitle and
 * SetText fill the labels, and ShowNote then measures, places and shows the window, so the text is
 * set before it. Closing only hides the note, so the same object can be shown again.
 */
#include "popup_notifier.h"

#include "design.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

TPopupNotifier::TPopupNotifier(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_owner(owner), m_titleLabel(new QLabel(this)),
      m_textLabel(new QLabel(this)), m_close(new QToolButton(this))
{
    const TDesignScale scale(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 220));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFixedWidth(scale(420));

    m_titleLabel->setObjectName(QStringLiteral("pnHelpTitle"));
    m_titleLabel->setFont(DesignFont(scale, 17, true));
    m_textLabel->setObjectName(QStringLiteral("pnHelpText"));
    m_textLabel->setFont(DesignFont(scale, 15));
    m_textLabel->setWordWrap(true);
    // Left to itself, a label guesses the format and would render text that looks like markup.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_close->setObjectName(QStringLiteral("pnHelpClose"));
    m_close->setText(QStringLiteral("\u00D7"));
    m_close->setToolTip(tr("Close"));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(scale(12), scale(8), scale(8), scale(12));
    layout->setHorizontalSpacing(scale(8));
    layout->setVerticalSpacing(scale(8));
    layout->addWidget(m_titleLabel, 0, 0);
    layout->addWidget(m_close, 0, 1, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(m_textLabel, 1, 0, 1, 2);
    hide();
}

void TPopupNotifier::SetTitle(const QString& title)
{
    m_title = title;
    m_titleLabel->setText(title);
}

void TPopupNotifier::SetText(const QString& text)
{
    m_text = text;
    QString shown = text;
    // The pairs go first; replacing single carriage returns first would turn each "\r\n" into two
    // line breaks. Only the shown copy is changed, while m_text keeps the text as given.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_textLabel->setText(shown);
}

void TPopupNotifier::ShowNote()
{
    // The wrapped text is as high as it needs at the note's fixed width; the size hint would
    // measure it at the label's own preferred width, which is narrower, and cut it.
    QLayout* grid = layout();
    // Drops the layout's cached sizes, which may stem from an earlier text.
    grid->invalidate();
    resize(width(), grid->hasHeightForWidth() ? grid->totalHeightForWidth(width()) : sizeHint().height());
    if (m_owner) {
        // The owner has to be a top-level window: its geometry is then in screen coordinates,
        // which move() expects for this window.
        const QRect area = m_owner->geometry();
        move(area.right() - width() - TDesignScale(this)(16), area.top() + TDesignScale(this)(16));
    }
    show();
    raise();
}

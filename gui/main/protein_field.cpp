#include "protein_field.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

// Either text of a replacement above this many characters (or bytes) makes it a whole-text step
// of the field's own; below, the document's undo keeps it, with the typing around it.
constexpr qsizetype SmallText = 1 << 20;
// What the document's own history may keep of small replacements before it starts afresh.
constexpr qsizetype DocumentBudget = 8 << 20; // characters
// Replaced texts kept as UTF-8; past this, the oldest steps go, but the newest always stays.
constexpr qsizetype HistoryBudget = 64 << 20; // bytes

constexpr qsizetype Piece = 1 << 20; // bytes read and decoded at a time

std::function<qsizetype(QByteArray&)> ReaderOf(QByteArrayView bytes)
{
    return [bytes, at = qsizetype(0)](QByteArray& buffer) mutable {
        const qsizetype n = std::min(Piece, bytes.size() - at);
        buffer = bytes.sliced(at, n).toByteArray();
        at += n;
        return n;
    };
}

// Line ends as the document takes them: CR LF and a lone CR become LF.
void NormaliseLineEnds(QString& text)
{
    if (text.contains(QLatin1Char('\r')))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

TProteinField::TProteinField(QWidget* parent) : QPlainTextEdit(parent)
{
    // A new edit, typed or replaced, ends what could be redone; Qt's history drops its part itself.
    connect(document(), &QTextDocument::undoCommandAdded, this, &TProteinField::DropRedoSteps);
}

QByteArray TProteinField::Utf8Text(bool breaksAsNewlines) const
{
    QByteArray out;
    out.reserve(document()->characterCount()); // exact for ASCII text
    Utf8Pieces([&out](QByteArrayView piece) { out += piece; }, breaksAsNewlines);
    return out;
}

void TProteinField::Utf8Pieces(const std::function<void(QByteArrayView)>& take, bool breaksAsNewlines) const
{
    // A stretch of characters at a time: the whole text as one QString would take two bytes a
    // character, and a QString for each line would cost an allocation and a search for each.
    constexpr int PieceChars = 1 << 18;
    QTextDocument* doc = document();
    const int end = doc->characterCount() - 1; // the last line's separator is no part of the text
    QTextCursor cursor(doc);
    for (int at = 0; at < end;) {
        int to = std::min(end, at + PieceChars);
        cursor.setPosition(at);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        QString text = cursor.selectedText(); // raw: no-break spaces stay as they are
        if (to < end && !text.isEmpty() && text.back().isHighSurrogate()) {
            text.chop(1); // the pair goes whole into the next piece
            --to;
        }
        for (QChar& c : text)
            if (c == QChar::ParagraphSeparator || (breaksAsNewlines && c == QChar::LineSeparator))
                c = QLatin1Char('\n');
        take(text.toUtf8());
        at = to;
    }
}

bool TProteinField::IsUndoAvailable() const
{
    return document()->isUndoAvailable() || m_done > 0;
}

bool TProteinField::IsRedoAvailable() const
{
    return document()->isRedoAvailable() || m_done < m_steps.size();
}

void TProteinField::ReplaceText(QByteArrayView utf8)
{
    QTextDocument* doc = document();
    if (utf8.isEmpty() && doc->isEmpty())
        return; // no change, and no empty step to undo
    if (doc->characterCount() <= SmallText && utf8.size() <= SmallText) {
        QString text = QStringDecoder(QStringDecoder::Utf8)(utf8);
        NormaliseLineEnds(text);
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1); // it ends the last line and starts no further one
        // The document keeps every text it replaced; past a budget its older steps go.
        const qsizetype replaced = doc->characterCount();
        if (m_replacedInDocument + replaced > DocumentBudget) {
            doc->clearUndoRedoStacks(QTextDocument::UndoAndRedoStacks);
            m_replacedInDocument = 0;
        }
        m_replacedInDocument += replaced;
        // One edit step instead of setPlainText, which would also throw away the undo history.
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.insertText(text);
        cursor.endEditBlock();
        return;
    }
    ReplaceWhole(ReaderOf(utf8));
}

bool TProteinField::ReplaceText(QFile& file)
{
    const qint64 size = file.size() - file.pos();
    if (document()->characterCount() > SmallText || size > SmallText)
        return ReplaceWhole([&file](QByteArray& buffer) {
            buffer.resize(Piece);
            const qint64 n = file.read(buffer.data(), Piece);
            buffer.resize(std::max<qint64>(n, 0));
            return static_cast<qsizetype>(n);
        });
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    ReplaceText(bytes);
    return true;
}

bool TProteinField::ReplaceWhole(const TReader& read)
{
    // What could be redone, and the oldest steps that the text shown would put over the budget, go
    // before that text is copied, so that they are never in memory together with it.
    DropRedoSteps();
    DropOldSteps(document()->characterCount(), 0);
    QByteArray before = Utf8Text(false);
    if (!Fill(read, true)) {
        Fill(ReaderOf(before), false);
        return false;
    }
    m_replacedInDocument = 0;
    m_historyBytes += before.size();
    m_steps.push_back(std::move(before));
    m_done = m_steps.size();
    DropOldSteps(0, 1);
    return true;
}

void TProteinField::DropOldSteps(qsizetype coming, std::size_t keep)
{
    std::size_t dropped = 0;
    while (m_historyBytes + coming > HistoryBudget && m_steps.size() - dropped > keep)
        m_historyBytes -= m_steps[dropped++].size();
    m_steps.erase(m_steps.begin(), m_steps.begin() + static_cast<std::ptrdiff_t>(dropped));
    m_done -= std::min(m_done, dropped);
}

bool TProteinField::Fill(const TReader& read, bool chopFinalBreak)
{
    QTextDocument* doc = document();
    m_filling = true;
    // The scroll bar that a long text needs is up before the text comes: coming up afterwards, it
    // would narrow the field, which then lays out every line again and keeps a layout of some
    // hundred bytes for each. Where it is hidden now, the text shown is short.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    doc->clear(); // frees the text and every record of the document's own history
    doc->setUndoRedoEnabled(false);
    bool ok = true;
    {
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        // A piece at a time: the whole text as one QString would take two bytes a character.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString held; // a line break at the end of a piece, and a CR that may begin a CR LF
        QByteArray bytes;
        for (qsizetype n; (n = read(bytes)) != 0;) {
            if (n < 0) {
                ok = false;
                break;
            }
            QString piece = held + decoder(bytes);
            const bool cr = piece.endsWith(QLatin1Char('\r'));
            if (cr)
                piece.chop(1);
            NormaliseLineEnds(piece);
            const bool lf = piece.endsWith(QLatin1Char('\n'));
            if (lf)
                piece.chop(1);
            held = QString(lf ? QStringLiteral("\n") : QString()) + (cr ? QStringLiteral("\r") : QString());
            if (!piece.isEmpty())
                cursor.insertText(piece);
        }
        NormaliseLineEnds(held);
        if (chopFinalBreak && !held.isEmpty())
            held.chop(1);
        if (!held.isEmpty())
            cursor.insertText(held);
        cursor.endEditBlock();
    }
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    doc->setUndoRedoEnabled(true);
    m_filling = false;
    return ok;
}

void TProteinField::SwapWithStep(std::size_t index)
{
    QByteArray shown = Utf8Text(false);
    const QByteArray kept = std::exchange(m_steps[index], QByteArray());
    Fill(ReaderOf(kept), false);
    m_historyBytes += shown.size() - kept.size();
    m_steps[index] = std::move(shown);
    moveCursor(QTextCursor::Start);
}

void TProteinField::DropRedoSteps()
{
    if (m_filling)
        return;
    for (std::size_t i = m_done; i < m_steps.size(); ++i)
        m_historyBytes -= m_steps[i].size();
    m_steps.resize(m_done);
}

void TProteinField::undo()
{
    if (document()->isUndoAvailable()) {
        QPlainTextEdit::undo();
        return;
    }
    if (m_done == 0)
        return;
    --m_done;
    SwapWithStep(m_done);
}

void TProteinField::redo()
{
    if (document()->isRedoAvailable()) {
        QPlainTextEdit::redo();
        return;
    }
    if (m_done == m_steps.size())
        return;
    SwapWithStep(m_done);
    ++m_done;
}

void TProteinField::keyPressEvent(QKeyEvent* event)
{
    // The document would only undo its own steps, not the ones kept here.
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        if (event == QKeySequence::Undo)
            undo();
        else
            redo();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TProteinField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu(event->pos());
    // The menu's Undo and Redo reach the document alone; these stand in for them.
    for (QAction* standard : menu->actions()) {
        const bool isUndo = standard->objectName() == QLatin1String("edit-undo");
        if (!isUndo && standard->objectName() != QLatin1String("edit-redo"))
            continue;
        auto* action = new QAction(standard->icon(), standard->text(), menu);
        action->setObjectName(standard->objectName());
        action->setEnabled(isUndo ? IsUndoAvailable() : IsRedoAvailable());
        connect(action, &QAction::triggered, this, isUndo ? &TProteinField::undo : &TProteinField::redo);
        menu->insertAction(standard, action);
        menu->removeAction(standard);
    }
    emit ContextMenuAboutToShow(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

#pragma once

#include <QByteArray>
#include <QPlainTextEdit>

#include <functional>
#include <vector>

class QFile;

// The main window's protein field: a plain text field whose whole text can be replaced (Load,
// Clear, a dropped file, a protein sent from a proteome) as one step that undo() takes back.
//
// A text of many megabytes would cost a great deal as the text document's own undo step: the
// document keeps every text it ever held, in UTF-16, with a record for each line. So a replacement
// where either text is large empties the document and refills it with undo recording off, and
// keeps the replaced text here, as UTF-8; undo and redo swap it with the text shown. Small texts
// are replaced by an ordinary edit step, so the typing before them stays undoable one step at a
// time; before a large replacement the typing becomes part of the text that it replaced.
class QMenu;

class TProteinField : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TProteinField)

public:
    explicit TProteinField(QWidget* parent = nullptr);

    // Replaces the whole text by `utf8` as one step. Its lines may end in LF, CR LF or a lone CR;
    // a line break at its very end ends the last line and starts no further one.
    void ReplaceText(QByteArrayView utf8);
    // The same with the text that `file` holds from where it stands, read a piece at a time. False
    // on a read error, and the text shown stays what it was.
    bool ReplaceText(QFile& file);

    // The text as UTF-8 with the lines separated by '\n'. A line break typed within a line
    // (Shift+Return) becomes '\n' too where `breaksAsNewlines`; otherwise it stays as it is, so
    // that the text comes back exactly.
    QByteArray Utf8Text(bool breaksAsNewlines = true) const;
    // The same text handed to `take` in pieces of some kilobytes, never whole.
    void Utf8Pieces(const std::function<void(QByteArrayView)>& take, bool breaksAsNewlines = true) const;

    bool IsUndoAvailable() const;
    bool IsRedoAvailable() const;

    // Bytes of replaced text that the history holds.
    qsizetype HistoryBytes() const { return m_historyBytes; }

signals:
    // The context menu is about to come up: others may add their entries.
    void ContextMenuAboutToShow(QMenu* menu);

public slots:
    // The typing steps of the document first, then the whole-text steps kept here. They hide
    // QPlainTextEdit's own, which know only the document's steps: call them on a TProteinField.
    void undo();
    void redo();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Puts the next piece of a text into the buffer: its size, 0 at the end, -1 on an error.
    using TReader = std::function<qsizetype(QByteArray& buffer)>;

    // A replacement too large for the document's history: the text shown is kept here.
    bool ReplaceWhole(const TReader& read);
    // Empties the document and fills it with what `read` gives, recording no undo step; false
    // when `read` fails, with the document holding what came before.
    bool Fill(const TReader& read, bool chopFinalBreak);
    // Swaps the text shown with the one step `index` keeps.
    void SwapWithStep(std::size_t index);
    void DropRedoSteps();
    // Drops the oldest steps while the history and `coming` bytes more would be over its budget,
    // keeping the newest `keep` steps.
    void DropOldSteps(qsizetype coming, std::size_t keep);

    // The text each whole-text step keeps: the text before it while it is done, the text after it
    // once undone.
    std::vector<QByteArray> m_steps;
    std::size_t m_done = 0; // steps done, from the front of m_steps
    qsizetype m_historyBytes = 0;
    qsizetype m_replacedInDocument = 0; // characters that small replacements left in the document's history
    bool m_filling = false;
};

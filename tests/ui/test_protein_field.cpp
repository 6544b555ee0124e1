// The protein field as the user meets it: replaced text comes back with Ctrl+Z, dropped files
// load, a refused code is selected where it stands, Tab moves on, and the text is readable.

#include "ui_support.h"

#include <QAccessible>

#include "design.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// What Counts brought up: a box's text, or a statistics window with what it shows.
struct Outcome {
    QString box;
    QString window;
    QString protein;
    QString count;

    bool operator==(const Outcome&) const = default;
};

Outcome PressCounts(TfOrmidex& w)
{
    Outcome outcome;
    WhenModal([&outcome](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            outcome.box = box->text();
            return;
        }
        outcome.window = modal->objectName();
        if (auto* protein = modal->findChild<QLabel*>(QStringLiteral("stProtein")))
            outcome.protein = protein->text();
        if (auto* count = modal->findChild<QLineEdit*>(QStringLiteral("edCount")))
            outcome.count = count->text();
    });
    w.btCounts->click();
    return outcome;
}

// Keys go where the running program sends them: to the window's focus widget.
void Keys(TfOrmidex& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = w.focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

void Undo(TfOrmidex& w)
{
    Keys(w, Qt::Key_Z, Qt::ControlModifier);
}

void Redo(TfOrmidex& w)
{
    Keys(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

QString Write(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// Drags `data` onto `target` and drops it there; whether the drag was taken.
bool Drop(QWidget* target, QMimeData* data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QMimeData* Files(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

} // namespace

TEST(ProteinField, ClearedOrLoadedTextComesBackWithUndo)
{
    QTemporaryDir folder;
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    w.show();
    w.edProtein->setFocus();
    QTest::keyClicks(w.edProtein, QStringLiteral(">typed"));
    QTest::keyClick(w.edProtein, Qt::Key_Return);
    QTest::keyClicks(w.edProtein, QStringLiteral("MKV LAGG"));
    const QString typed = w.edProtein->toPlainText();
    const Outcome before = PressCounts(w);
    ASSERT_EQ(before.window, QStringLiteral("fAACount"));
    ASSERT_EQ(before.count, QStringLiteral("7"));

    w.btClear->click();
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    Undo(w);
    EXPECT_EQ(w.edProtein->toPlainText(), typed + QLatin1Char('\n')) << "with the line Counts appended";
    EXPECT_TRUE(TfOrmidexProbe::ProteinChanged(w));
    Redo(w);
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    Undo(w);
    EXPECT_EQ(PressCounts(w), before);

    // Typing after Clear is a step of its own: the first undo takes only it back.
    w.btClear->click();
    Keys(w, Qt::Key_K);
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral("k"));
    Undo(w);
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    Undo(w);
    EXPECT_TRUE(w.edProtein->toPlainText().startsWith(typed));

    const QString text = w.edProtein->toPlainText();
    ASSERT_TRUE(w.LoadProteinFile(Write(folder, QStringLiteral("p.fasta"), ">loaded\nACDE\n")));
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral(">loaded\nACDE"));
    w.btLoad->setFocus(); // as after clicking Load
    w.LoadProteinFile(Write(folder, QStringLiteral("q.fasta"), ">second\nWY\n"));
    Undo(w);
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral(">loaded\nACDE"));
    Undo(w);
    EXPECT_EQ(w.edProtein->toPlainText(), text);
    Redo(w);
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral(">loaded\nACDE"));
    Undo(w);
    EXPECT_EQ(PressCounts(w), before);
}

TEST(ProteinField, DroppedFileLoadsAsLoadDoes)
{
    QTemporaryDir folder;
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    w.show();
    const QString file = Write(folder, QStringLiteral("p.fasta"), ">dropped\r\nMKV\r\n");
    for (QWidget* target : {w.edProtein->viewport(), static_cast<QWidget*>(w.Label2), static_cast<QWidget*>(&w)}) {
        w.edProtein->setPlainText(QStringLiteral("typed"));
        std::unique_ptr<QMimeData> data(Files({file}));
        EXPECT_TRUE(Drop(target, data.get())) << target->objectName().toStdString();
        EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral(">dropped\nMKV"));
        EXPECT_TRUE(TfOrmidexProbe::ProteinChanged(w));
        Undo(w);
        EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral("typed"));
    }

    // The same message as Load for a file that cannot be opened; the text stays.
    const QString missing = folder.filePath(QStringLiteral("missing.fasta"));
    std::unique_ptr<QMimeData> gone(Files({missing}));
    QString box;
    ExpectBox(&box);
    EXPECT_TRUE(Drop(w.edProtein->viewport(), gone.get()));
    EXPECT_EQ(box, QStringLiteral("Unable to open file \"%1\"").arg(missing));
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral("typed"));

    // Two files, or a web address, are no file to load.
    std::unique_ptr<QMimeData> two(Files({file, file}));
    EXPECT_FALSE(Drop(&w, two.get()));
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl(QStringLiteral("https://example.org/p.fasta"))});
    EXPECT_FALSE(Drop(&w, web.get()));
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral("typed"));
}

// A text long enough that replacing it is a step of the field's own, not of the document's: lines
// of 60 residues, a header with non-ASCII letters, a no-break space and an emoji, a line break
// typed within a line (U+2028), CR LF line ends in the file, one of them cut between its CR and
// its LF where the file is read in two pieces (at 1 MiB), and an empty last line.
struct LongText {
    QByteArray file;  // as written to disk
    QString shown;    // the field's raw text after Load
    QString residues; // what Counts prepares
};

LongText MakeLongText()
{
    LongText t;
    QString text = QStringLiteral(">caf\u00E9\u00A0\U0001F600 long protein #1\n");
    for (int line = 0; line < 20000; ++line) {
        const QString residues = QString(60, QLatin1Char("ACDEFGHIKLMNPQRSTVWY"[line % 20]));
        text += line == 1 ? residues.left(30) + QChar::LineSeparator + residues.mid(30) : residues;
        text += QLatin1Char('\n');
        t.residues += residues;
    }
    text += QLatin1Char('\n'); // an empty last line, then the break that ends it
    t.file = text.toUtf8().replace("\n", "\r\n");
    text.chop(1);
    t.shown = text;
    t.shown.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    return t;
}

// Equal texts, or where they part; gtest would print every character of both.
testing::AssertionResult Same(const QString& actual, const QString& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return testing::AssertionFailure() << "lengths " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << at << ": \"" << actual.mid(at, 20).toStdString()
                                       << "\" for \"" << expected.mid(at, 20).toStdString() << "\"";
}

TEST(ProteinField, LongTextsComeBackExactlyWithUndoAndRedo)
{
    QTemporaryDir folder;
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    w.show();
    const LongText big = MakeLongText();
    ASSERT_GT(big.file.size(), 1 << 20) << "beyond what the document's own history keeps";
    ASSERT_EQ(big.file.mid((1 << 20) - 1, 2), "\r\n");
    const QString bigFile = Write(folder, QStringLiteral("big.fasta"), big.file);
    const auto raw = [&w] { return w.edProtein->document()->toRawText(); };

    w.edProtein->setFocus();
    QTest::keyClicks(w.edProtein, QStringLiteral("MKV"));
    ASSERT_TRUE(w.LoadProteinFile(bigFile));
    ASSERT_TRUE(Same(raw(), big.shown));
    const Outcome counted = PressCounts(w);
    QString digits = counted.count;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]"))); // digit grouping as the locale has it
    EXPECT_EQ(digits, QString::number(big.residues.size()));
    EXPECT_TRUE(TfOrmidexProbe::ProteinSeq(w) == big.residues.toStdString());
    const QString afterCounts = raw(); // with the line Counts appended
    ASSERT_TRUE(Same(afterCounts, big.shown + QChar::ParagraphSeparator));

    // Load, Clear and a drop, each taken back and done again, with the keys and with the
    // field's own calls; the text each time exactly as it was.
    w.btClear->click();
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    Undo(w);
    EXPECT_TRUE(Same(raw(), afterCounts));
    EXPECT_TRUE(TfOrmidexProbe::ProteinChanged(w));
    Redo(w);
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    Keys(w, Qt::Key_Y, Qt::ControlModifier); // nothing more to redo
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    w.edProtein->undo();
    EXPECT_TRUE(Same(raw(), afterCounts));

    const QString small = Write(folder, QStringLiteral("small.fasta"), ">small\nWY\n");
    std::unique_ptr<QMimeData> data(Files({small}));
    ASSERT_TRUE(Drop(w.edProtein->viewport(), data.get()));
    EXPECT_TRUE(Same(raw(), QStringLiteral(">small\u2029WY")));
    Undo(w);
    EXPECT_TRUE(Same(raw(), afterCounts));
    Redo(w);
    EXPECT_TRUE(Same(raw(), QStringLiteral(">small\u2029WY")));
    Undo(w);
    EXPECT_TRUE(Same(raw(), afterCounts));

    // Back past the drop and the Load: the typed text, then nothing more to undo. Redone, the Load
    // brings the long text back as it last was, with the line Counts added to it.
    Undo(w);
    EXPECT_TRUE(Same(raw(), QStringLiteral("MKV")));
    Undo(w);
    EXPECT_TRUE(Same(raw(), QStringLiteral("MKV")));
    Redo(w);
    EXPECT_TRUE(Same(raw(), afterCounts));
    EXPECT_EQ(PressCounts(w), counted);
    EXPECT_LE(w.edProtein->HistoryBytes(), 4 * big.file.size()) << "kept as UTF-8, not as documents";
}

TEST(ProteinField, TypingIsUndoneKeyByKeyAroundLongTexts)
{
    QTemporaryDir folder;
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    w.show();
    const LongText big = MakeLongText();
    const auto raw = [&w] { return w.edProtein->document()->toRawText(); };
    ASSERT_TRUE(w.LoadProteinFile(Write(folder, QStringLiteral("big.fasta"), big.file)));

    // Typing into the long text: undone and redone as ever, and then the Load.
    w.edProtein->moveCursor(QTextCursor::End);
    Keys(w, Qt::Key_K);
    Keys(w, Qt::Key_Return);
    Keys(w, Qt::Key_W);
    EXPECT_TRUE(Same(raw(), big.shown + QStringLiteral("k\u2029w")));
    Undo(w);
    EXPECT_TRUE(Same(raw(), big.shown + QStringLiteral("k\u2029")));
    Redo(w);
    EXPECT_TRUE(Same(raw(), big.shown + QStringLiteral("k\u2029w")));
    Undo(w);
    Undo(w);
    Undo(w);
    EXPECT_TRUE(Same(raw(), big.shown));
    Undo(w);
    EXPECT_TRUE(w.edProtein->document()->isEmpty());

    // Typing after an undo is a new edit: what could be redone is gone.
    Keys(w, Qt::Key_A);
    EXPECT_FALSE(w.edProtein->IsRedoAvailable());
    Redo(w);
    EXPECT_TRUE(Same(raw(), QStringLiteral("a")));
    Undo(w);
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    EXPECT_FALSE(w.edProtein->IsUndoAvailable());

    // The context menu's Undo and Redo reach the long text's steps too.
    ASSERT_TRUE(w.LoadProteinFile(Write(folder, QStringLiteral("big.fasta"), big.file)));
    const auto menuAction = [&w](const char* name) -> QAction* {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w.edProtein->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w.edProtein->viewport(), &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return nullptr;
        QAction* found = nullptr;
        for (QAction* action : menu->actions())
            if (action->objectName() == QLatin1String(name))
                found = action;
        menu->hide();
        return found;
    };
    QAction* undo = menuAction("edit-undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    QAction* redo = menuAction("edit-redo");
    ASSERT_NE(redo, nullptr);
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_TRUE(Same(raw(), big.shown));
}

TEST(ProteinField, RefusedCodeIsSelectedAfterTheBox)
{
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    w.show();
    QString lines;
    for (int i = 0; i < 40; ++i)
        lines += QString(60, QLatin1Char('A')) + QLatin1Char('\n');
    struct Case {
        QString text;
        bool code3;
        QString box;
        int start;
        QString selected; // paragraph breaks as QTextCursor gives them
    };
    const Case cases[] = {
        {QStringLiteral(">caf\u00E9 \U0001F600\n") + lines + QStringLiteral("AC B"), false,
         QStringLiteral("Invalid IUP/IUPAC code \"B\" at position 2403!"), 9 + 40 * 61 + 3, QStringLiteral("B")},
        {QStringLiteral("Ala Gly\nA\nsx"), true, QStringLiteral("Invalid 3-letter code \"Asx\" at position 7!"), 8,
         QStringLiteral("A\u2029sx")},
        {QStringLiteral("AlaGl\nyK"), true, QStringLiteral("Invalid 3-letter code format!"), 7, QStringLiteral("K")},
        {QStringLiteral("MK\u00E9V"), false, QStringLiteral("Invalid IUP/IUPAC code \"\u00E9\" at position 3!"), 2,
         QStringLiteral("\u00E9")},
    };
    for (const Case& c : cases) {
        w.edProtein->setPlainText(c.text);
        w.rbCode3->setChecked(c.code3);
        w.rbCode1->setChecked(!c.code3);
        for (int press = 0; press < 2; ++press) { // prepared, then as prepared before
            w.edProtein->moveCursor(QTextCursor::Start);
            w.btCounts->setFocus();
            EXPECT_EQ(PressCounts(w).box, c.box);
            const QTextCursor cursor = w.edProtein->textCursor();
            EXPECT_EQ(cursor.selectionStart(), c.start) << c.box.toStdString();
            EXPECT_EQ(cursor.selectedText(), c.selected) << c.box.toStdString();
            EXPECT_EQ(w.focusWidget(), w.edProtein);
            EXPECT_TRUE(w.edProtein->viewport()->rect().intersects(w.edProtein->cursorRect())) << "scrolled into view";
        }
    }
}

TEST(ProteinField, TabMovesTheFocusAndATabFromElsewhereIsRefused)
{
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.edProtein->setFocus();
    QTest::keyClicks(w.edProtein, QStringLiteral("MK"));
    Keys(w, Qt::Key_Tab);
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral("MK"));
    EXPECT_EQ(QApplication::focusWidget(), w.rbCode1);
    Keys(w, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.edProtein);

    w.edProtein->insertPlainText(QStringLiteral("\tV")); // as a paste brings it
    EXPECT_EQ(PressCounts(w).box, QStringLiteral("Invalid IUP/IUPAC code \"\t\" at position 3!"));
    EXPECT_EQ(w.edProtein->textCursor().selectedText(), QStringLiteral("\t"));
}

TEST(ProteinField, AccessibleNamesAndBuddies)
{
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    EXPECT_FALSE(w.edProtein->accessibleName().isEmpty());
    EXPECT_FALSE(w.edProtein->accessibleDescription().isEmpty());
    EXPECT_EQ(w.Label2->buddy(), w.edProtein);
    EXPECT_EQ(w.Label1->buddy(), w.cobStatistics);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Statistics &graph for ")) << "Alt+G reaches the list";
    for (QRadioButton* button : {w.rbCode1, w.rbCode3})
        EXPECT_FALSE(
            QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).startsWith(QLatin1Char(' ')))
            << "read without the blank that lines the caption up";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.rbCode3)->text(QAccessible::Name),
              QStringLiteral("3-letter code"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Proteine:"));
}

TEST(ProteinField, CaptionsAndTextAtTheirSizesWithNothingClippedOrOverlapping)
{
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    const TDesignScale scale(&w);
    const QList<QWidget*> captions{w.Label1, w.cobStatistics, w.Label2, w.rbCode1, w.rbCode3};
    const int size = w.Label1->font().pixelSize();
    // Whole pixels: one less than the scaled height where rounding up would overflow a box.
    EXPECT_GE(size, scale(17) - 1);
    EXPECT_LE(size, scale(17));
    for (QWidget* caption : captions) {
        EXPECT_EQ(caption->font().pixelSize(), size) << caption->objectName().toStdString();
        EXPECT_LE(caption->sizeHint().width(), caption->width()) << caption->objectName().toStdString();
    }
    for (int item = 0; item < w.cobStatistics->count(); ++item) {
        const int text = w.cobStatistics->fontMetrics().horizontalAdvance(w.cobStatistics->itemText(item));
        EXPECT_LT(text, w.cobStatistics->width() - scale(30)) << "room for the arrow";
    }
    for (QPushButton* button : {w.btLoad, w.btClear, w.btCounts})
        EXPECT_EQ(button->font().pixelSize(), scale(15));
    EXPECT_EQ(w.edProtein->font().pixelSize(), scale(15));
    const QFontMetricsF metrics(w.edProtein->font());
    for (const QChar c : QStringLiteral(" |-.1MWi"))
        EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('A')))
            << "fixed pitch: " << c.toLatin1();

    const QList<QWidget*> controls{w.Label1,  w.cobStatistics, w.Label2,  w.edProtein, w.rbCode1,
                                   w.rbCode3, w.btLoad,        w.btClear, w.btCounts};
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(controls[i]->parentWidget()->rect().contains(controls[i]->geometry()))
            << controls[i]->objectName().toStdString();
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " overlaps " << controls[j]->objectName().toStdString();
    }
}

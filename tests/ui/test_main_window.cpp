/*
 * Drives the main window through its own widgets, menus, dialogs and key events, and checks what
 * the user would then see. Each test builds a TAppWindows, takes the window from app.Main() and
 * reads inner state, such as the changed flag and the amino acid table, through TfOrmidexProbe. A
 * modal box or dialog holds up the call that opens it, so ExpectBox or WhenModal has to be armed
 * before that call. Tests that need files or a known working directory create an InFolder first,
 * so that the program already starts inside it. Settings and the list of recent files outlive a
 * TAppWindows, which one test uses to imitate two runs.
 */
#include "ui_support.h"

#include "popup_notifier.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Runs the test body in a folder of its own; back in the scratch folder afterwards.
class InFolder {
public:
    // The previous directory is read while m_previous is initialised, before the body switches, so
    // the destructor has the right place to return to.
    InFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_folder.path()); }
    // The body of the destructor runs before m_folder is destroyed. The process has therefore left
    // the temporary folder by the time QTemporaryDir removes it.
    ~InFolder() { QDir::setCurrent(m_previous); }
    QString Path(const QString& name) const { return m_folder.filePath(name); }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves Write, not the calling
    // test. The local QFile closes on return, so the bytes are on disk before the caller lets the
    // program read them.
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QString m_previous;
    QTemporaryDir m_folder;
};

// Builds the table as it stands with the presets and no data file, to compare with what a start
// without aa.txt leaves behind.
TAminoAcids PresetsOnly()
{
    TAminoAcids table;
    WritePresetAminoAcids(table);
    return table;
}

// Splitting an empty text still gives one empty string, so the result has at least one entry.
QStringList Lines(const QPlainTextEdit* memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

} // namespace

TEST(MainWindow, StartState)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Proteins: Amino acids statistics"));
    EXPECT_EQ(w.cobStatistics->currentIndex(), 0);
    QStringList items;
    // The entries are collected first and compared as two slices: 0 to 7 for the classic
    // statistics, and from 8 to the end, which also catches an unexpected extra entry.
    for (int i = 0; i < w.cobStatistics->count(); ++i)
        items << w.cobStatistics->itemText(i);
    // The eight classic statistics in their order, then the properties of the whole chain.
    EXPECT_EQ(items.mid(0, 8), (QStringList{"Number", "Structure", "Volume", "Polarity", "Charge", "Hydropathy",
                                            "Diet-requirement", "Metabolism"}));
    EXPECT_EQ(items.mid(8), QStringList{"Properties"});
    EXPECT_FALSE(w.cobStatistics->isEditable());
    // Only the Tab bit is tested. The list may still take the focus by other means, such as its
    // label's shortcut.
    EXPECT_FALSE(w.cobStatistics->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(w.rbCode1->isChecked());
    EXPECT_FALSE(w.rbCode3->isChecked());
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    EXPECT_FALSE(w.mSettingsCode1LC->isChecked());
    EXPECT_TRUE(w.mSettingsCode3UC->isChecked());
    EXPECT_FALSE(TfOrmidexProbe::ProteinChanged(w));
    EXPECT_FALSE(w.pnHelp->isVisible());
    EXPECT_TRUE(w.dlgOpenInitialDir().isEmpty());
    // The window offers minimising but no maximising, and both are read from the flags, so no
    // window has to be shown.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

    struct Text {
        const char* name;
        QString text;
    };
    // The label is checked for null before use, because a renamed object would otherwise crash the
    // run instead of failing this test.
    for (const Text& t : {Text{"Label1", "Statistics graph for "}, Text{"Label2", "Proteine:"}}) {
        auto* label = Child<QLabel>(&w, t.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(QString(label->text()).remove(QLatin1Char('&')), t.text) << "as shown, but for an underline";
        // A width below the size hint would cut off the text in the font of the running system,
        // even where the text itself is right.
        EXPECT_GE(label->width(), label->sizeHint().width()) << t.name << " is clipped";
    }
    for (const Text& t : {Text{"rbCode1", " 1-letter code"}, Text{"rbCode3", " 3-letter code"}}) {
        auto* button = Child<QRadioButton>(&w, t.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), t.text);
        EXPECT_GE(button->width(), button->sizeHint().width()) << t.name << " is clipped";
    }
    for (const Text& t : {Text{"btLoad", "Load"}, Text{"btClear", "Clear"}, Text{"btCounts", "Counts"}})
        EXPECT_EQ(Child<QPushButton>(&w, t.name)->text(), t.text);
    EXPECT_TRUE(w.btCounts->font().bold());

    QStringList menus;
    // Flattens the menu bar into one list: a top entry as it is, its items behind two blanks. A
    // separator has no text and so appears as the two blanks alone. Submenus are listed by their
    // title and not entered, so the recent files do not affect the comparison.
    for (const QAction* top : w.mMenu->actions()) {
        menus << top->text();
        for (const QAction* item : top->menu()->actions())
            menus << QStringLiteral("  ") + item->text();
    }
    // Each with its underlined letter (Alt+F, then x), no two alike in one menu.
    // The separators before Exit and before the proteomes' settings have no text.
    EXPECT_EQ(menus, (QStringList{"&File", "  Open &proteome…", "  Open &recent", "  ", "  E&xit", "&Settings",
                                  "  Allow &lowercase 1-letter codes", "  Allow all &uppercase 3-letter codes",
                                  "  Allow U, O, B, Z, J, X and a final &*", "  ", "  &Residue set for proteomes",
                                  "  p&K set for proteomes", "&Help", "  &Help", "  &About"}));

    // The shipped data file filled the table.
    const TAminoAcids& table = TfOrmidexProbe::AminoAcids(w);
    // The table is indexed by the one-letter code itself. B stands for an ambiguous residue, so it
    // shows that the table holds more than the twenty standard ones.
    EXPECT_EQ(table['W'].Code3, "Trp");
    EXPECT_EQ(table['B'].Code3, "Asx");
}

TEST(MainWindow, StartWithoutDataFileReportsItAndGoesOn)
{
    InFolder empty;
    QString text;
    // The box comes up while TAppWindows is being constructed, so it must be expected before that
    // line. When the constructor returns, the text has been filled in.
    ExpectBox(&text);
    TAppWindows app;
    EXPECT_EQ(text, QStringLiteral("File not found"));
    // A missing file is reported but not fatal: the table then holds exactly the presets, and the
    // unchanged flag shows that the start did not count as an edit.
    EXPECT_EQ(TfOrmidexProbe::AminoAcids(app.Main()), PresetsOnly());
    EXPECT_FALSE(TfOrmidexProbe::ProteinChanged(app.Main()));
    EXPECT_NE(fAAOthers, nullptr) << "the other windows are created after the box";
}

TEST(MainWindow, MalformedDataFileKeepsTheLinesBeforeTheFault)
{
    InFolder folder;
    QFile shipped(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray bytes = shipped.readAll();
    // The search includes the line end before D, so that it matches only at the start of a line.
    // Adding 1 steps over that line end, and dLine is the offset of the D itself. Offset 29 from
    // there is the thirtieth character, as offsets count from 0.
    const qsizetype dLine = bytes.indexOf("\nD ") + 1;
    bytes[dLine + 29] = 'x'; // column 30 of the line for D
    folder.Write(QStringLiteral("aa.txt"), bytes);

    QString text;
    ExpectBox(&text);
    TAppWindows app;
    EXPECT_EQ(text, QStringLiteral("\"x\" is an invalid integer"));
    // Reading stops in the middle of a line, and what was read before stays. C is complete. D has
    // its three-letter code, which precedes the fault, but its volume class is still 0. E was not
    // reached, so its code is the null character.
    const TAminoAcids& table = TfOrmidexProbe::AminoAcids(app.Main());
    EXPECT_EQ(table['C'].Code3, "Cys");
    EXPECT_EQ(table['D'].Code3, "Asp");
    EXPECT_EQ(table['D'].VolumeClass, 0);
    EXPECT_EQ(table['E'].Code1, '\0');
}

TEST(MainWindow, ProteinChangedFollowsEditsThatLeaveText)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    w.btClear->click(); // Clear on an empty field changes nothing
    EXPECT_FALSE(TfOrmidexProbe::ProteinChanged(w));
    EXPECT_TRUE(w.edProtein->document()->isEmpty());

    // Typed keys need a shown window and the focus in the field, unlike the click() calls, which
    // work on a hidden window.
    w.show();
    w.edProtein->setFocus();
    QTest::keyClicks(w.edProtein, QStringLiteral("M"));
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral("M"));
    EXPECT_TRUE(TfOrmidexProbe::ProteinChanged(w));
    // The flag records that an edit happened, not whether the text differs from before: typing M
    // and deleting it leaves an empty field with the flag still up.
    QTest::keyClick(w.edProtein, Qt::Key_Backspace);
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    EXPECT_TRUE(TfOrmidexProbe::ProteinChanged(w)) << "emptying never clears the flag";

    // The flag is already up from the typing, so this part shows that Clear on a filled field
    // empties it without lowering the flag.
    w.edProtein->setPlainText(QStringLiteral("MKV"));
    w.btClear->click();
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    EXPECT_TRUE(TfOrmidexProbe::ProteinChanged(w));
}

TEST(MainWindow, SettingsTogglesFlipTheirOwnItem)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    // Each item is triggered twice, the second time to undo the first. The second pass thus starts
    // from the same state, and a toggle that also moved the other item would show at once.
    for (QAction* item : {w.mSettingsCode1LC, w.mSettingsCode3UC}) {
        QAction* other = item == w.mSettingsCode1LC ? w.mSettingsCode3UC : w.mSettingsCode1LC;
        const bool first = item->isChecked(), otherFirst = other->isChecked();
        item->trigger();
        EXPECT_NE(item->isChecked(), first);
        EXPECT_EQ(other->isChecked(), otherFirst);
        item->trigger();
        EXPECT_EQ(item->isChecked(), first);
    }
}

// The Settings, the files opened last, and Ctrl+Return for Counts.
TEST(MainWindow, SettingsAndRecentFilesHoldBetweenRuns)
{
    InFolder folder;
    // Ten files, p0 to p9, are two more than the recent list keeps, so the oldest two, p0 and p1,
    // must drop out.
    for (int i = 0; i < 10; ++i)
        folder.Write(QStringLiteral("p%1.fasta").arg(i), ">p" + QByteArray::number(i) + "\nMKV\n");
    {
        // This instance ends with the inner block. The one built after it is a second start, which
        // can know the choices only from what the first one stored.
        TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
        TfOrmidex& w = app.Main();
        EXPECT_FALSE(w.mSettingsCode1LC->isChecked()) << "each test starts from the defaults";
        w.mSettingsCode1LC->trigger();
        w.mSettingsCode3UC->trigger();
        w.mSettingsResiduesExtended->trigger();
        w.mSettingsPKSets[2]->trigger();
        // The order of loading decides the order of the list: p9 is loaded last and must come
        // first.
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(w.LoadProteinFile(folder.Path(QStringLiteral("p%1.fasta").arg(i))));
    }
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    EXPECT_TRUE(w.mSettingsCode1LC->isChecked());
    EXPECT_FALSE(w.mSettingsCode3UC->isChecked());
    EXPECT_TRUE(w.mSettingsResiduesExtended->isChecked());
    EXPECT_FALSE(w.mSettingsResiduesStandard->isChecked());
    // Only the set at index 2 may be checked. Going through the whole list also shows that the
    // earlier choice was released.
    for (qsizetype i = 0; i < w.mSettingsPKSets.size(); ++i)
        EXPECT_EQ(w.mSettingsPKSets[i]->isChecked(), i == 2) << i;

    // The last eight, the latest first, each opening its file again.
    emit w.mFileRecent->aboutToShow();
    // Emitting aboutToShow by hand stands in for opening the menu, so its entries are read as the
    // user would find them at that moment.
    QStringList names;
    for (const QAction* action : w.mFileRecent->actions())
        if (!action->isSeparator())
            names.push_back(action->text());
    EXPECT_EQ(names.join(QLatin1Char('|')).toStdString(),
              "&1 p9.fasta|&2 p8.fasta|&3 p7.fasta|&4 p6.fasta|&5 p5.fasta|&6 p4.fasta|&7 p3.fasta|&8 p2.fasta|"
              "&Clear the list");
    w.edProtein->clear();
    // Index 0 is p9, so index 3 is the entry "&4 p6.fasta". The field was cleared first, so the
    // text found afterwards can come only from this entry.
    w.mFileRecent->actions()[3]->trigger();
    EXPECT_EQ(w.edProtein->toPlainText().toStdString(), ">p6\nMKV");
    // The last entry is "&Clear the list". After it the menu, asked for again, holds a single
    // disabled entry instead of being empty.
    w.mFileRecent->actions().back()->trigger();
    emit w.mFileRecent->aboutToShow();
    ASSERT_EQ(w.mFileRecent->actions().size(), 1);
    EXPECT_FALSE(w.mFileRecent->actions().front()->isEnabled());

    // Ctrl+Return in the protein field presses Counts, and adds no line.
    w.mSettingsCode1LC->trigger();
    w.show();
    w.activateWindow();
    // Key events go to the active window, so the test waits for the activation, which the window
    // system grants in its own time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    bool counted = false;
    // Notes whether the window that came up is the one for the Number statistic, then closes it.
    // Until it is closed, the click that opened it does not return.
    const auto answer = [&](QWidget* modal) {
        counted = modal == fAACount;
        modal->close();
    };
    WhenModal(answer);
    w.btCounts->click(); // the text as Counts leaves it
    ASSERT_TRUE(counted);
    // Counts may rewrite the text in the field, so the later comparison is with the text after a
    // first Counts. Any difference then comes from the key press, such as an added line.
    const QString afterCounts = w.edProtein->toPlainText();
    counted = false;
    w.edProtein->setFocus();
    // The handler is armed again, and counted is reset, before the second opening. A value left
    // over from the first would make the wait below succeed at once.
    WhenModal(answer);
    QTest::keyClick(w.edProtein, Qt::Key_Return, Qt::ControlModifier);
    // Waits instead of checking directly, so that the window may also open after keyClick has
    // returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counted; }));
    EXPECT_EQ(w.edProtein->toPlainText(), afterCounts);
}

TEST(MainWindow, HelpAndAboutNotes)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    w.show();
    const QString help = QStringLiteral(
        "Choose the desired classification, enter a protein or load one from file (raw data or FASTA), select the "
        "appropriate amino acid coding (1 or 3 letters) and push the \"Counts\" button. Use the \"Settings\" menu to "
        "allow lowercase 1-letter codes.");
    w.mHelpHelp->trigger();
    EXPECT_TRUE(w.pnHelp->isVisible());
    // The note must not be modal, so the main window can be used while it is open.
    EXPECT_FALSE(w.pnHelp->isModal());
    EXPECT_EQ(w.pnHelp->Title(), QStringLiteral("Ormidex Help."));
    EXPECT_EQ(w.pnHelp->Text(), help);
    EXPECT_EQ(w.pnHelp->palette().color(QPalette::Window), QColor(255, 255, 220));

    w.mHelpHelp->trigger(); // hidden and shown again with the same content
    EXPECT_TRUE(w.pnHelp->isVisible());
    EXPECT_EQ(w.pnHelp->Text(), help);

    w.mHelpAbout->trigger(); // the same note turns into the about note
    EXPECT_TRUE(w.pnHelp->isVisible());
    EXPECT_EQ(w.pnHelp->Title(), QStringLiteral("About Ormidex."));
    EXPECT_TRUE(w.pnHelp->Text().startsWith(QStringLiteral(
        "Quantitative protein statistics, graphing amino acids by number, class, volume, charge, polarity, "
        "hydropathy, diet-requirements and metabolism.\r\r")));
    // The note's text separates its lines by a carriage return, so section -1 is what follows the
    // last one: the line with version and date.
    const QString lastLine = w.pnHelp->Text().section(QLatin1Char('\r'), -1);
    EXPECT_TRUE(lastLine.contains(QStringLiteral("1.0")) && lastLine.contains(QStringLiteral("September 2018")))
        << lastLine.toStdString();
    // The label holds line feeds where Text() has carriage returns. Two of them make three lines:
    // the description, an empty one and the version line.
    EXPECT_EQ(Child<QLabel>(w.pnHelp, "pnHelpText")->text().count(QLatin1Char('\n')), 2) << "an empty line shows";

    w.pnHelp->CloseButton()->click();
    EXPECT_FALSE(w.pnHelp->isVisible());
}

TEST(MainWindow, LoadReplacesTheTextByTheFilesLines)
{
    InFolder folder;
    // The working directory is now the temporary folder, so the data file is named by its full
    // path.
    TAppWindows app(QString(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt")).toStdString());
    TfOrmidex& w = app.Main();
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // Line ends of all three kinds become a single line feed. The final one adds no empty line,
    // while an empty line in the middle stays. A UTF-8 byte order mark is dropped. In the last
    // case the escape \xE9 ends before G, as G is no hexadecimal digit, and that lone byte shows
    // as U+FFFD.
    const Case cases[] = {
        {"lf.fasta", ">P1 test\nMKV LA\n\nGG\n", ">P1 test\nMKV LA\n\nGG"},
        {"crlf.fasta", ">P1\r\nMKV\r\nGG\r\n", ">P1\nMKV\nGG"},
        {"cr.txt", "MKV\rGG", "MKV\nGG"},
        {"bom.fasta", "\xEF\xBB\xBF>P1\nAC", ">P1\nAC"},
        {"latin1.txt", "AC\xE9GG", QStringLiteral("AC\uFFFDGG")}, // not UTF-8: shown, and refused by Counts
    };
    for (const Case& c : cases) {
        folder.Write(QLatin1String(c.name), c.bytes);
        // The old text is set anew for each file, so a load that appended instead of replacing
        // would be noticed.
        w.edProtein->setPlainText(QStringLiteral("old text"));
        EXPECT_TRUE(w.LoadProteinFile(folder.Path(QLatin1String(c.name))));
        EXPECT_EQ(w.edProtein->toPlainText(), c.text) << c.name;
        EXPECT_TRUE(TfOrmidexProbe::ProteinChanged(w));
    }
    // The field still holds the last case, a single line.
    EXPECT_EQ(Lines(w.edProtein).size(), 1);
}

TEST(MainWindow, LoadOfAnEmptyFileEmptiesTheFieldAndLeavesTheFlag)
{
    InFolder folder;
    TAppWindows app(QString(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt")).toStdString());
    TfOrmidex& w = app.Main();
    folder.Write(QStringLiteral("empty.txt"), QByteArray());
    // Setting the text raises the flag, and Counts lowers it again. Only from that lowered state
    // can the test tell whether loading an empty file raises it.
    w.edProtein->setPlainText(QStringLiteral("MKV"));
    WhenModal([](QWidget*) {}); // Counts' window
    w.btCounts->click();
    ASSERT_FALSE(TfOrmidexProbe::ProteinChanged(w));
    EXPECT_TRUE(w.LoadProteinFile(folder.Path(QStringLiteral("empty.txt"))));
    EXPECT_TRUE(w.edProtein->document()->isEmpty());
    EXPECT_FALSE(TfOrmidexProbe::ProteinChanged(w));
}

TEST(MainWindow, FileThatCannotBeOpenedIsReportedAndChangesNothing)
{
    InFolder folder;
    TAppWindows app(QString(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt")).toStdString());
    TfOrmidex& w = app.Main();
    // A directory exists but cannot be read as a file, so it covers a failure other than the
    // missing name.
    QDir(folder.Path(QString())).mkdir(QStringLiteral("folder"));
    for (const QString& name : {folder.Path(QStringLiteral("vanished.fasta")), folder.Path(QStringLiteral("folder"))}) {
        // The text must survive the failed load: it is set before each attempt and compared after
        // the box, whose message quotes the path exactly as it was passed.
        w.edProtein->setPlainText(QStringLiteral("MKV"));
        QString text;
        ExpectBox(&text);
        EXPECT_FALSE(w.LoadProteinFile(name));
        EXPECT_EQ(text, QStringLiteral("Unable to open file \"%1\"").arg(name));
        EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral("MKV"));
    }
}

TEST(MainWindow, LoadDialogStartsInTheWorkingDirectoryOnce)
{
    InFolder folder;
    TAppWindows app(QString(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt")).toStdString());
    TfOrmidex& w = app.Main();
    folder.Write(QStringLiteral("p.fasta"), ">P\nMKV");
    // The tests find the dialog's child widgets by class and name, which only Qt's own dialog has.
    // A native one could not be driven this way.
    w.dlgOpen->setOption(QFileDialog::DontUseNativeDialog);

    QString shownIn;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        shownIn = dialog->directory().absolutePath();
        dialog->reject(); // cancelled: nothing changes
    });
    w.edProtein->setPlainText(QStringLiteral("kept"));
    w.btLoad->click();
    // Compared as QDir and not as strings, so that two spellings of the same folder count as
    // equal.
    EXPECT_EQ(QDir(shownIn), QDir(folder.Path(QString())));
    EXPECT_EQ(QDir(w.dlgOpenInitialDir()), QDir(folder.Path(QString())));
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral("kept"));

    const QString firstDir = w.dlgOpenInitialDir();
    // The working directory is moved between the two loads. Were the initial directory taken from
    // it on every Load, the second check of dlgOpenInitialDir would fail.
    QDir::setCurrent(QDir::tempPath());
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(folder.Path(QStringLiteral("p.fasta")));
        // QFileDialog::accept is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    w.btLoad->click();
    EXPECT_EQ(w.dlgOpenInitialDir(), firstDir) << "set on the first Load only";
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral(">P\nMKV"));
}

TEST(MainWindow, ExitClosesTheMainWindow)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    // The setting is saved first, since it belongs to the whole application and later tests share
    // it. The saved value is also checked at the end: it is what makes closing the main window end
    // the program.
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false); // keep the test run alive
    w.show();
    w.mFileExit->trigger();
    EXPECT_FALSE(w.isVisible());
    w.show();
    w.close(); // the title bar's close box
    EXPECT_FALSE(w.isVisible());
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
    EXPECT_TRUE(quitOnClose) << "closing the main window ends the program";
}

// Every control without a mouse: the underlined letters, F10 for the menus, and Alt+G for the
// statistic list that Tab skips. Key events only.
TEST(MainWindow, EveryControlIsReachedFromTheKeyboard)
{
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    QTest::keyClick(&w, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.cobStatistics);
    // The list starts at Number, index 0, so one step down reaches Structure.
    QTest::keyClick(w.cobStatistics, Qt::Key_Down);
    EXPECT_EQ(w.cobStatistics->currentText(), QStringLiteral("Structure"));

    // F10 opens the first menu; the arrows move on to the next.
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), w.mFile);
    QTest::keyClick(w.mFile, Qt::Key_Right);
    EXPECT_EQ(QApplication::activePopupWidget(), w.mSettings);
    // The underlined letter triggers the item and closes the menu, so no pop-up may be left to
    // receive the next keys.
    QTest::keyClick(w.mSettings, Qt::Key_L);
    EXPECT_TRUE(w.mSettingsCode1LC->isChecked());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), w.mSettings);
    // The three-letter option is on at the start, so its letter switches it off, the opposite of
    // the lowercase option above.
    QTest::keyClick(w.mSettings, Qt::Key_U);
    EXPECT_FALSE(w.mSettingsCode3UC->isChecked());
    QTest::keyClick(&w, Qt::Key_H, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), w.mHelp);
    QTest::keyClick(w.mHelp, Qt::Key_A);
    EXPECT_TRUE(w.pnHelp->isVisible());
    EXPECT_EQ(w.pnHelp->Title(), QStringLiteral("About Ormidex."));
    // The note that was just shown may have taken the activation, so the main window asks for it
    // back before the next key.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), w.mFile);
    QTest::keyClick(w.mFile, Qt::Key_X);
    EXPECT_FALSE(w.isVisible());
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
}

// A name typed into the Load dialog and Return: the dialog's completion list goes with it, also
// when it would come up after the dialog closed, and the next click reaches its button.
TEST(MainWindow, TheFirstClickAfterATypedLoadReachesItsButton)
{
    InFolder folder;
    TAppWindows app(ORMIDEX_SOURCE_DIR "/aa.txt");
    TfOrmidex& w = app.Main();
    folder.Write(QStringLiteral("ubiquitin.fasta"), ">ubiquitin\nMQIFVKTLTG");
    w.dlgOpen->setOption(QFileDialog::DontUseNativeDialog);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // The completer may be destroyed together with its dialog. A QPointer then turns null, so the
    // check further down fails properly instead of following a dangling pointer.
    QPointer<QCompleter> completer;
    WhenModal([&](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        completer = name->completer();
        ASSERT_NE(completer, nullptr);
        // The dialog lists the folder on a thread of its own, which under load may take long: the
        // typing waits for the listing to hold the file (a bound only against a hang), so that the
        // completer has it to offer whatever the timing.
        auto* listing = modal->findChild<QFileSystemModel*>();
        ASSERT_NE(listing, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The rows are looked up below the model's root path, which is the folder the
                // dialog is showing.
                const QModelIndex folderIndex = listing->index(listing->rootPath());
                for (int row = 0; row < listing->rowCount(folderIndex); ++row)
                    if (listing->index(row, 0, folderIndex).data().toString() == QStringLiteral("ubiquitin.fasta"))
                        return true;
                return false;
            },
            120000))
            << "the dialog lists the folder";
        name->setFocus();
        // The first three letters bring up the list, and the rest is typed while it is open.
        // Return is thus pressed in the situation this test is about: a visible completion list as
        // the dialog closes.
        QTest::keyClicks(name, QStringLiteral("ubi"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 120000))
            << "the list offers the file";
        QTest::keyClicks(name, QStringLiteral("quitin.fasta"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    // The Space key presses Load, and the call returns when the dialog has closed, so the text can
    // be compared at once.
    QTest::keyClick(w.btLoad, Qt::Key_Space);
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral(">ubiquitin\nMQIFVKTLTG"));
    ASSERT_NE(completer, nullptr);
    EXPECT_FALSE(completer->popup()->isVisible());
    // Asks the completer for its list after the dialog is gone. The pending events are then
    // processed, so that a list shown with a delay would be seen by the checks below.
    completer->complete(); // as when the folder's listing arrives late
    QCoreApplication::processEvents();
    EXPECT_FALSE(completer->popup()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The click goes the way of a real one, through the window, where a pop-up would catch it.
    bool counted = false;
    WhenModal([&](QWidget* modal) { counted = modal == fAACount; });
    // The button's centre is converted to window coordinates because the click is sent to the
    // window, not to the button.
    const QPoint center = w.btCounts->mapTo(&w, w.btCounts->rect().center());
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, center);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counted; }));
}

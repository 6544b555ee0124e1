/*
 * Feeds damaged, binary and oversized data files and protein texts to the program and checks the
 * message or the counts that follow. Folder supplies a temporary current directory from which
 * start-up reads aa.txt, so a test must write its file before it creates TAppWindows. Protein
 * files are loaded through LoadProteinFile and then judged by pressing Counts, since loading
 * accepts bytes that the walk refuses. Where the data file is not the subject of a protein test,
 * the shipped one is named explicitly or the text is set directly.
 */
#include "ui_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

// What the program does with files and texts that are not what it expects: a clear message or
// the specified result, and never a crash.

namespace {

class Folder {
public:
    // The old directory is saved by the initializer before the body switches to the new one.
    Folder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary directory by the time m_dir removes it.
    ~Folder() { QDir::setCurrent(m_previous); }
    // Returns the full path. The local QFile closes on return, so the bytes are written out before
    // the caller opens the file.
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

// Uses the source directory's path and not the current directory, which Folder changes.
QByteArray Shipped()
{
    QFile file(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The seed fixes the byte sequence, so a failing case can be repeated exactly.
QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random.bounded(256));
    return bytes;
}

// An empty result means that no box came up; the caller can then learn the name of the opened
// window through the optional pointer.
QString PressCounts(TfOrmidex& w, QString* window = nullptr)
{
    QString text;
    WhenModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        else if (window)
            *window = modal->objectName();
    });
    w.btCounts->click();
    return text;
}

} // namespace

TEST(HostileDataFile, EachGivesItsResultAndStartUpGoesOn)
{
    const QByteArray shipped = Shipped();
    QByteArray withOddFirsts = "a lowercase line\n1 digit\n- dash\n" + shipped;
    QByteArray digits = shipped;
    // Overwrites one character 29 places after the start of the line. The length does not change,
    // so the other lines stay where they are.
    digits[shipped.indexOf("A Ala") + 29] = '0';
    digits[shipped.indexOf("C Cys") + 29] = '8';
    digits[shipped.indexOf("D Asp") + 29] = '9';
    struct Case {
        const char* what;
        QByteArray bytes;
        QString box; // empty: no box
        char filled; // a letter whose entry must be filled, or 0 for presets only
    };
    // Reading keeps what came before a bad line: in the last case the shipped lines are complete,
    // so Y is filled although the added W line ends in a box. In the case before it the very first
    // line fails, and nothing is filled.
    const Case cases[] = {
        {"empty", QByteArray(), QString(), 0},
        {"only CRs", QByteArray(5000, '\r'), QString(), 0},
        {"odd first characters", withOddFirsts, QString(), 'Y'},
        {"structure digits 0, 8 and 9", digits, QString(), 'Y'},
        {"1 MB line without a line end", "A" + QByteArray(1 << 20, 'x'), QStringLiteral("\"x\" is an invalid integer"),
         0},
        {"1 MB of blanks after a good line", shipped + "W" + QByteArray(1 << 20, ' '),
         QStringLiteral("\" \" is an invalid integer"), 'Y'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        folder.Write(QStringLiteral("aa.txt"), c.bytes);
        QString box = QStringLiteral("<none>");
        // The box appears while TAppWindows is being constructed, so the expectation has to be set
        // up first. Without an expected box the marker text stays unchanged.
        if (!c.box.isEmpty())
            ExpectBox(&box);
        TAppWindows app;
        EXPECT_EQ(box, c.box.isEmpty() ? QStringLiteral("<none>") : c.box);
        const TAminoAcids& table = TfOrmidexProbe::AminoAcids(app.Main());
        const char letter = c.filled ? c.filled : 'Y';
        // With filled at 0, Y serves as the probe and its Code1 must be 0 too; otherwise Code1
        // must be the letter itself.
        EXPECT_EQ(table[letter].Code1, c.filled);
        EXPECT_EQ(table['B'].Code3, "Asx");
    }

    // Binary: whatever the box says, the program starts and the presets stand.
    for (quint32 seed = 1; seed <= 5; ++seed) {
        Folder folder;
        folder.Write(QStringLiteral("aa.txt"), RandomBytes(64 * 1024, seed));
        QString box;
        ExpectBox(&box);
        TAppWindows app;
        // The rejected text depends on the random bytes, so only the fixed end of the message is
        // compared.
        EXPECT_TRUE(box.endsWith(QStringLiteral("\" is an invalid integer"))) << box.toStdString();
        EXPECT_EQ(TfOrmidexProbe::AminoAcids(app.Main())['B'].Name, "(D or N)");
    }
}

TEST(HostileDataFile, StructureDigitsOutsideTheClassesAreLeftOutOfTheCounts)
{
    QByteArray digits = Shipped();
    digits[digits.indexOf("A Ala") + 29] = '0';
    digits[digits.indexOf("C Cys") + 29] = '8';
    digits[digits.indexOf("D Asp") + 29] = '9';
    Folder folder;
    folder.Write(QStringLiteral("aa.txt"), digits);
    TAppWindows app;
    TfOrmidex& w = app.Main();
    w.edProtein->setPlainText(QStringLiteral("ACDEFG"));
    w.cobStatistics->setCurrentIndex(1); // Structure
    QString window;
    EXPECT_EQ(PressCounts(w, &window), QString());
    EXPECT_EQ(window, QStringLiteral("fAAClass"));
    EXPECT_EQ(fAAClass->ResidueCount, 6);
    // A, C and D carry the digits 0, 8 and 9 and drop out; E, F and G remain. The residue count of
    // 6 still includes all of them.
    EXPECT_EQ(fAAClass->ClassCounts.Sum(), 3);
}

TEST(HostileProteinFile, BinaryAndBrokenTextLoadAndAreRefusedByCounts)
{
    Folder folder;
    // The current directory is now the temporary one, which holds no aa.txt, so the path is passed
    // in.
    TAppWindows app(QString(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt")).toStdString());
    TfOrmidex& w = app.Main();

    const QString binary = folder.Write(QStringLiteral("binary.bin"), RandomBytes(256 * 1024, 7));
    EXPECT_TRUE(w.LoadProteinFile(binary));
    const QString refusal = PressCounts(w);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Invalid IUP/IUPAC code \""))) << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(QLatin1Char('!')));

    // A lone E9 byte is not valid UTF-8 and is replaced by U+FFFD. In the sequence it becomes the
    // character at position 3, in the name it appears as the three bytes EF BF BD.
    const QString latin1 = folder.Write(QStringLiteral("latin1.fasta"), ">caf\xE9\nMK\xE9V");
    EXPECT_TRUE(w.LoadProteinFile(latin1));
    EXPECT_EQ(PressCounts(w), QStringLiteral("Invalid IUP/IUPAC code \"\uFFFD\" at position 3!"));
    EXPECT_EQ(TfOrmidexProbe::ProteinName(w), "caf\xEF\xBF\xBD");

    // The length is given explicitly because a plain literal would end at the NUL, leaving just
    // "MK".
    const QString nuls = folder.Write(QStringLiteral("nuls.txt"), QByteArray("MK\0V", 4));
    EXPECT_TRUE(w.LoadProteinFile(nuls));
    EXPECT_EQ(PressCounts(w), QStringLiteral("Invalid IUP/IUPAC code \"%1\" at position 3!").arg(QChar(0)));
}

TEST(HostileProteinFile, FileLargerThanAnyProteinIsNotLoaded)
{
    Folder folder;
    TAppWindows app(QString(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt")).toStdString());
    TfOrmidex& w = app.Main();
    QFile huge(folder.Write(QStringLiteral("genome.fasta"), QByteArray()));
    // One megabyte above the limit of 128 MB.
    ASSERT_TRUE(huge.resize(129LL * 1024 * 1024)); // sparse: no disk is used
    w.edProtein->setPlainText(QStringLiteral("MKV"));
    QString box;
    ExpectBox(&box);
    EXPECT_FALSE(w.LoadProteinFile(huge.fileName()));
    EXPECT_EQ(box, QStringLiteral("Unable to open file \"%1\": it is larger than 128 MB").arg(huge.fileName()));
    // A refused file must leave the text in the field as it was.
    EXPECT_EQ(w.edProtein->toPlainText(), QStringLiteral("MKV"));
}

TEST(HostileProteinFile, LargeFastaStillCounts)
{
    // Five million residues in 60-character lines; the benchmark measures ten times as many.
    Folder folder;
    TAppWindows app(QString(QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt")).toStdString());
    TfOrmidex& w = app.Main();
    const QByteArray line = QByteArray("ACDEFGHIKLMNPQRSTVWY").repeated(3) + '\n';
    // Integer division gives 83333 lines, that is 4,999,980 residues. Each line repeats the 20
    // letters three times, so Tyr, index 20, is expected 249,999 times.
    const int lines = 5'000'000 / 60;
    const QString file = folder.Write(QStringLiteral("large.fasta"), ">large\n" + line.repeated(lines));
    ASSERT_TRUE(w.LoadProteinFile(file));
    QString window;
    EXPECT_EQ(PressCounts(w, &window), QString());
    EXPECT_EQ(window, QStringLiteral("fAACount"));
    EXPECT_EQ(fAACount->ResidueCount, lines * 60);
    EXPECT_EQ(fAACount->AACounts[20], lines * 3);
}

TEST(HostileProteinFile, HugeHeaderIsShownCut)
{
    TAppWindows app;
    TfOrmidex& w = app.Main();
    const QString header(2'000'000, QLatin1Char('h'));
    w.edProtein->setPlainText(QLatin1Char('>') + header + QStringLiteral("\nMKV"));
    w.cobStatistics->setCurrentIndex(2);
    QString window;
    EXPECT_EQ(PressCounts(w, &window), QString());
    EXPECT_EQ(fAAVol->ProteinName, header) << "the window keeps the whole name";
    const auto* shown = fAAVol->findChild<QLabel*>(QStringLiteral("stProtein"));
    // Asserted because the next line dereferences the pointer.
    ASSERT_NE(shown, nullptr);
    // Only the label is shortened; ProteinName still holds all two million characters.
    EXPECT_LT(shown->text().size(), 5000);
}

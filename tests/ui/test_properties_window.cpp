#include "class_window_support.h"

#include "number_text.h"
#include "ormidex_properties.h"
#include "residue_descriptors.h"
#include "results_out.h"

#include <QAction>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QValueAxis>

namespace {

// Human ubiquitin (UniProt P0CG47, chain 1-76) in the three codings the walk accepts.
const QString Ubiquitin1 =
    QStringLiteral("MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG");

QString Ubiquitin3()
{
    static const char* const codes[] = {"Ala", "Cys", "Asp", "Glu", "Phe", "Gly", "His", "Ile", "Lys", "Leu",
                                        "Met", "Asn", "Pro", "Gln", "Arg", "Ser", "Thr", "Val", "Trp", "Tyr"};
    QString text;
    for (const QChar letter : Ubiquitin1)
        text += QLatin1String(codes[StandardIndex(static_cast<char>(letter.unicode())) - 1]);
    return text;
}

// The value column as ExPASy ProtParam reports ubiquitin (the literals the task names: pI 6.56,
// charge -0.40, extinction 1490, GRAVY -0.489, aliphatic index 100.00, instability 36.06 stable,
// aromaticity 0.039, 11 Asp + Glu, 11 Arg + Lys, C378H629N105O118S1); the monoisotopic mass from
// Biopython 1.80 (Debian python3-biopython 1.80+dfsg-4), ProteinAnalysis(seq, monoisotopic=True):
// 8559.6167; the average weight and Abs 0.1 % (1490 / 8564.84) from the shipped table's weights,
// as the Number window shows them. Atoms: the formula's 378 + 629 + 105 + 118 + 1 (ProtParam's
// "Total number of atoms: 1231"). Half-lives of an N-terminal Met from ExPASy's N-end rule table
// (../shared/science/n_end_half_life.tsv): 30 h, >20 h, >10 h. Helix, turn and sheet fractions
// from Biopython 1.80, ProteinAnalysis(ubiquitin).secondary_structure_fraction():
// (0.302632, 0.184211, 0.236842).
const char* const UbiquitinValues =
    "76|8,564.84|8,559.62|C378H629N105O118S1|1,231|6.56|-0.40|11|11|1,490|1,490|"
    "0.174|0.174|36.06|100.00|-0.489|0.039|30 h|>20 h|>10 h|0.303|0.184|0.237";

// Biopython 1.80, IsoelectricPoint(ubiquitin).charge_at_pH(0 / 14) and .pi(), the same pK set.
constexpr double ChargeAtPH0 = 12.999058626949424;
constexpr double ChargeAtPH14 = -12.959596007758527;
constexpr double IsoelectricPoint = 6.56157283782959;
// Biopython 1.80, ProteinAnalysis(ubiquitin).protein_scale(ProtParamData.kd, 9): 68 windows, the
// first centred on residue 5, the last on 72.
constexpr double ProfileFirst = 0.9333333333333331;
constexpr double ProfileLast = 0.28888888888888886;

// A column's cells without the blanks that align them, joined by '|'.
std::string Trimmed(const TStringGrid* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->rowCount(); ++row)
        texts << grid->Cell(column, row).trimmed();
    return texts.join(QLatin1Char('|')).toStdString();
}

TfAAProperties* ShownProperties(QWidget* modal)
{
    auto* w = qobject_cast<TfAAProperties*>(modal);
    EXPECT_NE(w, nullptr) << "a " << modal->metaObject()->className() << " came up";
    return w;
}

} // namespace

TEST(PropertiesWindow, UbiquitinThroughCountsInEveryCoding)
{
    PinnedFormat english;
    TAppWindows app;
    TfOrmidex& main = app.Main();
    struct Case {
        const char* name;
        QString text;
        bool code3, lowercase;
    };
    const Case cases[] = {
        {"1-letter", QStringLiteral(">ubiquitin\n") + Ubiquitin1, false, false},
        {"1-letter lower case", QStringLiteral(">ubiquitin\n") + Ubiquitin1.toLower(), false, true},
        {"3-letter", QStringLiteral(">ubiquitin\n") + Ubiquitin3(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.rbCode3->setChecked(c.code3);
        main.rbCode1->setChecked(!c.code3);
        main.mSettingsCode1LC->setChecked(c.lowercase);
        OpenFromCounts(main, c.text, QStringLiteral("Properties"), [](QWidget* modal) {
            TfAAProperties* w = ShownProperties(modal);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Proteins: Properties"));
            EXPECT_EQ(w->stProtein->text(), QStringLiteral("ubiquitin"));
            EXPECT_EQ(Column(w->sgProperties, 1, 1), UbiquitinValues);
            EXPECT_EQ(Trimmed(w->sgProperties, 2),
                      "Unit||Da|Da|||||||M⁻¹ cm⁻¹|M⁻¹ cm⁻¹|||stable||||in vitro|in vivo|in vivo|||");
            EXPECT_EQ(Column(w->sgProperties, 0, 0, 7),
                      " Property| Amino acids| Molecular weight| Monoisotopic mass| Formula| Atoms|"
                      " Isoelectric point (pI)| Net charge at pH 7.0");
            EXPECT_EQ(Column(w->sgProperties, 0, 17),
                      " Aromaticity| Half-life, mammalian| Half-life, yeast| Half-life, E. coli| Helix fraction|"
                      " Turn fraction| Sheet fraction");

            // Titration from pH 0 to 14 by 0.05, crossing 0 at the marked pI.
            const QList<QPointF> titration = w->chlineTitration->points();
            ASSERT_EQ(titration.size(), 281);
            EXPECT_DOUBLE_EQ(titration.front().x(), 0.0);
            EXPECT_NEAR(titration.front().y(), ChargeAtPH0, 1e-9);
            EXPECT_DOUBLE_EQ(titration.back().x(), 14.0);
            EXPECT_NEAR(titration.back().y(), ChargeAtPH14, 1e-9);
            EXPECT_EQ(w->chTitration->MarkText(), QStringLiteral("pI 6.56"));
            const QList<QPointF> mark = w->chTitration->MarkLine()->points();
            ASSERT_EQ(mark.size(), 2);
            EXPECT_NEAR(mark[0].x(), IsoelectricPoint, 1e-4);
            EXPECT_LE(w->chTitration->AxisY()->min(), ChargeAtPH14);
            EXPECT_GE(w->chTitration->AxisY()->max(), ChargeAtPH0);
            EXPECT_EQ(w->chTitration->ZeroLine()->points(), (QList<QPointF>{QPointF(0, 0), QPointF(14, 0)}));

            const QList<QPointF> profile = w->chlineProfile->points();
            ASSERT_EQ(profile.size(), 68);
            EXPECT_EQ(profile.front().x(), 5.0);
            EXPECT_NEAR(profile.front().y(), ProfileFirst, 1e-9);
            EXPECT_EQ(profile.back().x(), 72.0);
            EXPECT_NEAR(profile.back().y(), ProfileLast, 1e-9);
            EXPECT_EQ(w->chProfile->ZeroLine()->points().size(), 2);
            EXPECT_TRUE(w->chProfile->MarkText().isEmpty());

            EXPECT_EQ(w->chTitration->AxisX()->titleText(), QStringLiteral("pH"));
            EXPECT_EQ(w->chTitration->AxisY()->titleText(), QStringLiteral("Net charge"));
            EXPECT_EQ(w->chProfile->AxisX()->titleText(), QStringLiteral("Residue position (centre of a window of 9)"));
            EXPECT_EQ(w->chProfile->AxisY()->titleText(), QStringLiteral("Kyte–Doolittle"));
            EXPECT_EQ(w->Grids(), QList<TStringGrid*>{w->sgProperties});
            EXPECT_EQ(w->Charts(), (QList<QChartView*>{w->chTitration, w->chProfile}));
        });
    }
    main.mSettingsCode1LC->setChecked(false);
}

TEST(PropertiesWindow, NumbersFollowTheLocaleAndRebuildingRepeatsNothing)
{
    PinnedFormat english;
    TAppWindows app;
    OpenFromCounts(app.Main(), UbiquitinFasta, QStringLiteral("Properties"), [](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        PinNumberFormat(TNumberFormat{".", ","});
        w->FormActivate();
        w->FormActivate();
        EXPECT_EQ(Column(w->sgProperties, 1, 1, 7), "76|8.564,84|8.559,62|C378H629N105O118S1|1.231|6,56|-0,40");
        EXPECT_EQ(Column(w->sgProperties, 1, 21), "0,303|0,184|0,237");
        EXPECT_EQ(w->chTitration->MarkText(), QStringLiteral("pI 6,56"));
        EXPECT_EQ(w->chlineTitration->points().size(), 281);
        EXPECT_EQ(w->chlineProfile->points().size(), 68);
    });
}

TEST(PropertiesWindow, ProteinsTooShortForAFigureSayWhy)
{
    PinnedFormat english;
    TAppWindows app;
    const QString noTitration = QStringLiteral("A titration curve needs at least one residue");
    const QString noProfile = QStringLiteral("A profile needs at least 9 residues");
    struct Case {
        QString text;
        const char* values;
        const char* units;
        QString titrationNote, profileNote;
        int titrationPoints, profilePoints;
    };
    const Case cases[] = {
        // Nothing to compute without residues: only the count, and notes instead of plots.
        {QStringLiteral(">nothing\n"), "0||||||||||||||||||||||",
         "Unit||Da|Da|||||||M⁻¹ cm⁻¹|M⁻¹ cm⁻¹|||||||in vitro|in vivo|in vivo|||", noTitration, noProfile, 0, 0},
        // One residue: no dipeptide, so no instability index and no class. Trp's figures from
        // Biopython 1.80 and pepstats (see the core's tests); the formula by hand (C11H10N2O + H2O)
        // and its 27 atoms; the half-lives of an N-terminal Trp from ExPASy's N-end rule table;
        // the fractions from Biopython 1.80, secondary_structure_fraction(): (1.0, 0.0, 0.0).
        {QStringLiteral("W"),
         "1|204.23|204.09|C11H12N2O2|27|5.53|-0.24|0|0|5,500|5,500|26.931|26.931|–|0.00|-0.900|1.000|"
         "2.8 h|3 min|2 min|1.000|0.000|0.000",
         "Unit||Da|Da|||||||M⁻¹ cm⁻¹|M⁻¹ cm⁻¹|||||||in vitro|in vivo|in vivo|||", QString(), noProfile, 281, 0},
        // Too short for one window of 9: every figure and the titration. pI, charge, monoisotopic
        // mass, GRAVY, instability index and aromaticity from Biopython 1.80 (8.500108, 0.499356,
        // 463.225325, -0.966667, 6.666667, 0.333333); the weight and Abs 0.1 % (5500 / weight)
        // from the shipped table's residue weights plus one water; 22 + 33 + 5 + 4 + 1 = 65 atoms;
        // Met's half-lives; Biopython 1.80's fractions (0.333333, 0.0, 0.333333).
        {QStringLiteral("MKW"),
         "3|463.60|463.23|C22H33N5O4S1|65|8.50|0.50|0|1|5,500|5,500|11.864|11.864|6.67|0.00|-0.967|0.333|"
         "30 h|>20 h|>10 h|0.333|0.000|0.333",
         "Unit||Da|Da|||||||M⁻¹ cm⁻¹|M⁻¹ cm⁻¹|||stable||||in vitro|in vivo|in vivo|||", QString(), noProfile, 281, 0},
        {QStringLiteral("GIGAVLKV"), nullptr, nullptr, QString(), noProfile, 281, 0},
        // Exactly one window: one value, drawn as a dot.
        {QStringLiteral("GIGAVLKVL"), nullptr, nullptr, QString(), QString(), 281, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        OpenFromCounts(app.Main(), c.text, QStringLiteral("Properties"), [&c](QWidget* modal) {
            TfAAProperties* w = ShownProperties(modal);
            ASSERT_NE(w, nullptr);
            if (c.values) {
                EXPECT_EQ(Column(w->sgProperties, 1, 1), c.values);
                EXPECT_EQ(Trimmed(w->sgProperties, 2), c.units);
            }
            EXPECT_EQ(w->chlineTitration->points().size(), c.titrationPoints);
            EXPECT_EQ(w->chTitration->Note(), c.titrationNote);
            EXPECT_EQ(w->chTitration->AxisX()->isVisible(), c.titrationNote.isEmpty());
            EXPECT_EQ(w->chTitration->MarkText().isEmpty(), c.titrationPoints == 0);
            EXPECT_EQ(w->chlineProfile->points().size(), c.profilePoints);
            EXPECT_EQ(w->chProfile->Note(), c.profileNote);
            EXPECT_EQ(w->chProfile->AxisY()->isVisible(), c.profileNote.isEmpty());
            EXPECT_EQ(w->chlineProfile->pointsVisible(), c.profilePoints == 1);
            if (c.profilePoints == 1) {
                // Biopython 1.80, ProteinAnalysis("GIGAVLKVL").protein_scale(kd, 9), at residue 5.
                EXPECT_EQ(w->chlineProfile->points().front().x(), 5.0);
                EXPECT_NEAR(w->chlineProfile->points().front().y(), 1.9555555555555553, 1e-9);
                EXPECT_GE(w->chProfile->AxisY()->max(), 1.9555555555555553);
            }
            // The notes and the dot are drawn: dark text in the middle of the chart, blue dots.
            for (TLineChart* chart : {w->chTitration, w->chProfile}) {
                const QImage image = chart->grab().toImage();
                const QRect middle(image.width() / 3, image.height() / 3, image.width() / 3, image.height() / 3);
                int ink = 0, blue = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor pixel = image.pixelColor(x, y);
                        ink += middle.contains(x, y) && qGray(pixel.rgb()) < 100;
                        blue += pixel.blue() > 150 && pixel.red() < 100 && pixel.green() < 100;
                    }
                if (!chart->Note().isEmpty()) {
                    EXPECT_GT(ink, 20) << chart->objectName().toStdString();
                }
                if (chart == w->chProfile && c.profilePoints == 1) {
                    EXPECT_GT(blue, 10) << "the dot";
                }
            }
        });
    }
}

TEST(PropertiesWindow, PKSetPHScaleAndWindowRecomputeInPlace)
{
    PinnedFormat english;
    TAppWindows app;
    OpenFromCounts(app.Main(), UbiquitinFasta, QStringLiteral("Properties"), [](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cobPKSet->currentText(), QStringLiteral("Bjellqvist"));
        EXPECT_EQ(w->cobPKSet->count(), 15);
        EXPECT_EQ(w->sePH->value(), 7.0);
        EXPECT_EQ(w->cobScale->currentText(), QStringLiteral("Kyte–Doolittle"));
        EXPECT_EQ(w->seWindow->value(), 9);
        EXPECT_EQ(w->chTitration->PointMarkText(), QStringLiteral("pH 7.0: -0.40"));

        // The pH of the net-charge row, marked on the curve. Biopython 1.80,
        // ProteinAnalysis(ubiquitin).charge_at_pH(7.4): -0.689673.
        w->sePH->setValue(7.4);
        EXPECT_EQ(Column(w->sgProperties, 0, 7, 7), " Net charge at pH 7.4");
        EXPECT_EQ(Column(w->sgProperties, 1, 6, 7), "6.56|-0.69");
        EXPECT_EQ(w->chTitration->PointMarkText(), QStringLiteral("pH 7.4: -0.69"));
        const QList<QPointF> dot = w->chTitration->PointMark()->points();
        ASSERT_EQ(dot.size(), 1);
        EXPECT_NEAR(dot[0].x(), 7.4, 1e-9);
        EXPECT_NEAR(dot[0].y(), -0.689673, 1e-6);

        // Another pK set: EMBOSS 6.6 iep gives ubiquitin "Isoelectric Point = 7.0114" with its set.
        const double bjellqvistAtPH0 = w->chlineTitration->points().front().y();
        w->cobPKSet->setCurrentText(QStringLiteral("EMBOSS"));
        EXPECT_EQ(Column(w->sgProperties, 1, 6, 6), "7.01");
        EXPECT_EQ(w->chTitration->MarkText(), QStringLiteral("pI 7.01"));
        EXPECT_NEAR(w->chTitration->MarkLine()->points().front().x(), 7.0114, 0.0015);
        ASSERT_EQ(w->chlineTitration->points().size(), 281);
        EXPECT_NE(w->chlineTitration->points().front().y(), bjellqvistAtPH0);
        EXPECT_NE(w->chTitration->PointMarkText(), QStringLiteral("pH 7.4: -0.69"));
        // The other values stay as they were.
        EXPECT_EQ(Column(w->sgProperties, 1, 1, 4), "76|8,564.84|8,559.62|C378H629N105O118S1");
        w->cobPKSet->setCurrentText(QStringLiteral("Bjellqvist"));
        EXPECT_EQ(Column(w->sgProperties, 1, 6, 7), "6.56|-0.69");

        // Another scale and window. Biopython 1.80, ProteinAnalysis(ubiquitin).protein_scale(
        // ProtParamData.hw, 7): 70 windows, -0.614286 at residue 4 and 0.128571 at 73.
        w->cobScale->setCurrentText(QStringLiteral("Hopp–Woods, hydrophilicity"));
        w->seWindow->setValue(7);
        const QList<QPointF> profile = w->chlineProfile->points();
        ASSERT_EQ(profile.size(), 70);
        EXPECT_EQ(profile.front().x(), 4.0);
        EXPECT_NEAR(profile.front().y(), -0.6142857142857142, 1e-9);
        EXPECT_EQ(profile.back().x(), 73.0);
        EXPECT_NEAR(profile.back().y(), 0.1285714285714286, 1e-9);
        EXPECT_EQ(w->chProfile->AxisY()->titleText(), QStringLiteral("Hopp–Woods, hydrophilicity"));
        EXPECT_EQ(w->chProfile->AxisX()->titleText(), QStringLiteral("Residue position (centre of a window of 7)"));
        // Only odd windows: a typed even size goes to the odd one below it.
        w->seWindow->setValue(12);
        EXPECT_EQ(w->seWindow->value(), 11);
        EXPECT_EQ(w->chlineProfile->points().size(), 66);
        // A window longer than the protein: a note says how long it must be.
        w->seWindow->setValue(41);
        w->cobScale->setCurrentText(QStringLiteral("Kyte–Doolittle"));
        EXPECT_EQ(w->chlineProfile->points().size(), 36);

        // The choices hold over the next activation.
        w->FormActivate();
        EXPECT_EQ(Column(w->sgProperties, 1, 7, 7), "-0.69");
        EXPECT_EQ(w->chlineProfile->points().size(), 36);
        EXPECT_EQ(w->chProfile->AxisY()->titleText(), QStringLiteral("Kyte–Doolittle"));
        EXPECT_EQ(w->chProfile->AxisX()->titleText(), QStringLiteral("Residue position (centre of a window of 41)"));
        w->seWindow->setValue(9);
        w->sePH->setValue(7.0);
    });
    OpenFromCounts(app.Main(), QStringLiteral("MKVLA"), QStringLiteral("Properties"), [](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        w->seWindow->setValue(7);
        EXPECT_EQ(w->chProfile->Note(), QStringLiteral("A profile needs at least 7 residues"));
        w->seWindow->setValue(9);
    });
}

TEST(PropertiesWindow, RefusedCodeGivesTheMessageOfEveryStatisticAndNoWindow)
{
    TAppWindows app;
    TfOrmidex& main = app.Main();
    for (const QString& text : {QStringLiteral("MQIBV"), QStringLiteral(">p\nMQ\u00E9")}) {
        main.edProtein->setPlainText(text);
        QStringList messages;
        for (const QString& statistic : {QStringLiteral("Number"), QStringLiteral("Properties")}) {
            main.cobStatistics->setCurrentIndex(main.cobStatistics->findText(statistic));
            QString message;
            ExpectBox(&message);
            main.btCounts->click();
            messages << message;
        }
        EXPECT_FALSE(messages[0].isEmpty());
        EXPECT_EQ(messages[1], messages[0]) << text.toStdString();
        EXPECT_FALSE(fAAProperties->isVisible());
        EXPECT_EQ(fAAProperties->ResidueCount, 0) << "nothing was handed off";
    }
}

namespace {

// What a program writes on its standard output; empty when it cannot run.
QByteArray Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return process.readAllStandardOutput();
}

// `ormidex-stats profile --format csv` of one protein, without its id column.
QByteArray StatsProfile(const QString& fasta, const QStringList& options)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.fa"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(fasta.toUtf8() + '\n');
    file.close();
    const QByteArray rows =
        Output(QStringLiteral(ORMIDEX_STATS_PROGRAM), QStringList{QStringLiteral("profile"), QStringLiteral("--data"),
                                                                  QStringLiteral(ORMIDEX_SOURCE_DIR "/aa.txt"),
                                                                  QStringLiteral("--format"), QStringLiteral("csv")} +
                                                          options + QStringList{path});
    QByteArray kept; // its rows end in CR LF, as CSV's do
    for (const QByteArray& line : rows.split('\n'))
        if (!line.isEmpty())
            kept += line.mid(line.indexOf(',') + 1) + '\n';
    return kept;
}

} // namespace

TEST(PropertiesWindow, ProfileEndsAtTheChainExportsItsValuesAndMarksStretches)
{
    PinnedFormat english;
    TAppWindows app;
    OpenFromCounts(app.Main(), UbiquitinFasta, QStringLiteral("Properties"), [](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        // The x axis ends at the last residue, not at a round number past it.
        EXPECT_EQ(w->chProfile->AxisX()->min(), 1.0);
        EXPECT_EQ(w->chProfile->AxisX()->max(), 76.0);
        EXPECT_EQ(w->seEdge->value(), 1.0);
        EXPECT_EQ(w->lbEdge->buddy(), w->seEdge);

        // The values, every window, as ormidex-stats profile writes them: the default, then
        // another scale, window and edge weight.
        EXPECT_EQ(w->ProfileCsv(), StatsProfile(UbiquitinFasta, {}).toStdString());
        w->cobScale->setCurrentText(QStringLiteral("Hopp–Woods, hydrophilicity"));
        w->seWindow->setValue(7);
        w->seEdge->setValue(0.5);
        const QByteArray weighted = StatsProfile(
            UbiquitinFasta, {QStringLiteral("--scale"), QStringLiteral("HoppWoods"), QStringLiteral("--window"),
                             QStringLiteral("7"), QStringLiteral("--edge"), QStringLiteral("0.5")});
        ASSERT_TRUE(weighted.startsWith("position,value\r\n4,")) << weighted.left(40).toStdString();
        EXPECT_EQ(w->ProfileCsv(), weighted.toStdString());
        EXPECT_EQ(w->chlineProfile->points().size(), 70);

        // From the chart's menu.
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("profile.csv"));
        QString suggested;
        TResultsOut::SetSaveDialog([&](QWidget*, const QString&, const QString& s, const QString&) {
            suggested = s;
            return saved;
        });
        QMenu* menu = w->Results().Menu(w->chProfile);
        QAction* save = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Save &numbers as CSV..."))
                save = action;
        ASSERT_NE(save, nullptr);
        save->trigger();
        delete menu;
        TResultsOut::SetSaveDialog({});
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), w->ProfileCsv());
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("ubiquitin - Properties - hydropathy profile.csv")))
            << suggested.toStdString();
        w->seEdge->setValue(1.0);
        w->seWindow->setValue(9);
        w->cobScale->setCurrentText(QStringLiteral("Kyte–Doolittle"));
        // Ubiquitin has no membrane-spanning stretch.
        EXPECT_TRUE(w->chProfile->Bands().isEmpty());
        EXPECT_TRUE(w->stStretches->text().startsWith(QStringLiteral("No hydrophobic stretch")));
    });
    // 30 Asp, 30 Ile, 30 Asp: on Kyte and Doolittle's scale (Ile 4.5, Asp -3.5) a window of 19
    // with k Ile has the mean (8k - 66.5) / 19, at least 1.6 from k = 13 on: the centres 34 to 57,
    // whose windows cover residues 25 to 66.
    const QString membrane = QStringLiteral(">tm\n") + QString(30, QLatin1Char('D')) + QString(30, QLatin1Char('I')) +
                             QString(30, QLatin1Char('D'));
    OpenFromCounts(app.Main(), membrane, QStringLiteral("Properties"), [](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->chProfile->Bands(), QList<QPointF>{QPointF(25, 66)});
        EXPECT_TRUE(w->stStretches->toolTip().endsWith(QStringLiteral("over 19 residues): 25–66")))
            << w->stStretches->toolTip().toStdString();
        EXPECT_EQ(w->chProfile->AxisX()->max(), 90.0);
    });
}

// The profile's kinds and weight models, each equal to ormidex-stats profile's, and the scale
// searched among the AAindex indices by accession or words.
TEST(PropertiesWindow, ProfileKindsModelsAndEveryAAindexScale)
{
    PinnedFormat english;
    TAppWindows app;
    const QString melittin = QStringLiteral(">melittin\nGIGAVLKVLTTGLPALISWIKRKRQQ");
    OpenFromCounts(app.Main(), melittin, QStringLiteral("Properties"), [&](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        // EMBOSS 6.6 hmoment -window 11 on melittin: its first window (residues 1 to 11) 0.415.
        w->cobProfileKind->setCurrentIndex(static_cast<int>(TProfileKind::HMoment));
        EXPECT_EQ(w->seWindow->value(), 11);
        EXPECT_FALSE(w->cobScale->isEnabled());
        EXPECT_FALSE(w->seAngle->isHidden());
        EXPECT_TRUE(w->seProfilePH->isHidden());
        ASSERT_EQ(w->chlineProfile->points().size(), 16);
        EXPECT_EQ(w->chlineProfile->points().front().x(), 6.0);
        EXPECT_NEAR(w->chlineProfile->points().front().y(), 0.415, 5e-4);
        w->seAngle->setValue(160);
        EXPECT_EQ(w->ProfileCsv(), StatsProfile(melittin, {QStringLiteral("--kind"), QStringLiteral("hmoment"),
                                                           QStringLiteral("--angle"), QStringLiteral("160")})
                                       .toStdString());
        // EMBOSS 6.6 charge -window 5 gives its formal charges; at a pH, the chosen pK set's.
        w->cobProfileKind->setCurrentIndex(static_cast<int>(TProfileKind::Charge));
        EXPECT_EQ(w->seWindow->value(), 5);
        EXPECT_EQ(w->ProfileCsv(),
                  StatsProfile(melittin, {QStringLiteral("--kind"), QStringLiteral("charge")}).toStdString());
        w->seProfilePH->setValue(7.4);
        w->cobPKSet->setCurrentText(QStringLiteral("EMBOSS"));
        EXPECT_EQ(w->ProfileCsv(),
                  StatsProfile(melittin, {QStringLiteral("--kind"), QStringLiteral("charge"), QStringLiteral("--ph"),
                                          QStringLiteral("7.4"), QStringLiteral("--pk-set"), QStringLiteral("EMBOSS")})
                      .toStdString());
        w->cobProfileKind->setCurrentIndex(static_cast<int>(TProfileKind::Flexibility));
        EXPECT_FALSE(w->seWindow->isEnabled());
        EXPECT_EQ(w->ProfileCsv(),
                  StatsProfile(melittin, {QStringLiteral("--kind"), QStringLiteral("flexibility")}).toStdString());

        // Words of the description in any order list the index; choosing it sets the scale.
        w->cobProfileKind->setCurrentIndex(static_cast<int>(TProfileKind::Scale));
        EXPECT_EQ(w->cobScale->count(), 15 + 1 + 566); // and "From a file…"
        EXPECT_EQ(w->cobScale->itemText(0), QStringLiteral("Kyte–Doolittle"));
        w->cobScale->lineEdit()->clear();
        QTest::keyClicks(w->cobScale->lineEdit(), QStringLiteral("kyte hydropathy"));
        QCompleter* search = w->cobScale->lineEdit()->completer();
        ASSERT_NE(search, nullptr);
        QAbstractItemModel* listed = search->completionModel();
        ASSERT_GE(listed->rowCount(), 1);
        QModelIndex kyte;
        for (int row = 0; row < listed->rowCount(); ++row)
            if (listed->index(row, 0).data().toString().startsWith(QStringLiteral("KYTJ820101 ")))
                kyte = listed->index(row, 0);
        ASSERT_TRUE(kyte.isValid());
        emit search->activated(kyte.data().toString());
        EXPECT_TRUE(w->cobScale->currentText().startsWith(QStringLiteral("KYTJ820101 ")));
        EXPECT_TRUE(w->chProfile->AxisY()->titleText().startsWith(QStringLiteral("KYTJ820101")));
        // ProtScale's exponential weights and the normalised scale, as --edge-model and --normalise.
        w->seWindow->setValue(7);
        w->seEdge->setValue(0.4);
        w->cobEdgeModel->setCurrentIndex(1);
        w->cbNormalise->setChecked(true);
        EXPECT_EQ(w->ProfileCsv(),
                  StatsProfile(melittin, {QStringLiteral("--scale"), QStringLiteral("KYTJ820101"),
                                          QStringLiteral("--window"), QStringLiteral("7"), QStringLiteral("--edge"),
                                          QStringLiteral("0.4"), QStringLiteral("--edge-model"),
                                          QStringLiteral("exponential"), QStringLiteral("--normalise")})
                      .toStdString());
        // Back to the defaults, for the windows that follow.
        w->cbNormalise->setChecked(false);
        w->cobEdgeModel->setCurrentIndex(0);
        w->seEdge->setValue(1.0);
        w->seWindow->setValue(9);
        w->seProfilePH->setValue(-0.1);
        w->cobPKSet->setCurrentText(QStringLiteral("Bjellqvist"));
        w->cobScale->setCurrentIndex(0);
    });
}

// GRAVY on any scale of the profile's choice, found by words, and on the scale mapped onto 0 to 1;
// the row says which. Expected values: Biopython 1.80, ProteinAnalysis(ubiquitin).gravy(name) with
// the scale added to ProtParamData.gravy_scales: ProtParamData.hw 0.273684; AAindex's BASU050103
// (../shared/science/aaindex1.tsv) 0.143297; those tables mapped by hand onto 0 to 1 ((v - lowest)
// / (highest - lowest)): Kyte–Doolittle 0.445614, BASU050103 0.424846. Residues 10-50 on hw:
// 0.443902. ROSM880104 has no value for P and R (AAindex's NA): of MRPAW only M, A and W count,
// (0.96 + 0.39 + 2.13) / 3 = 1.160 by hand, and PRRP has no GRAVY at all.
TEST(PropertiesWindow, GravyOnAnyScaleAndNormalised)
{
    PinnedFormat english;
    TAppWindows app;
    // The GRAVY row's name, value and unit.
    const auto gravyRow = [](const TfAAProperties* w) {
        return Column(w->sgProperties, 0, 16, 16) + "|" + Column(w->sgProperties, 1, 16, 16) + "|" +
               Column(w->sgProperties, 2, 16, 16);
    };
    OpenFromCounts(app.Main(), UbiquitinFasta, QStringLiteral("Properties"), [&](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        // By default Kyte–Doolittle, and the row as it always was.
        EXPECT_EQ(w->cobGravyScale->currentText(), QStringLiteral("Kyte–Doolittle"));
        EXPECT_FALSE(w->cbGravyNormalise->isChecked());
        EXPECT_EQ(gravyRow(w), " GRAVY|-0.489|          ");
        EXPECT_EQ(w->cobGravyScale->count(), 15 + 1 + 566); // and "From a file…"

        struct Case {
            QString title; // typed words, or a named scale's title
            bool normalise;
            std::string row;
        };
        const Case cases[] = {
            {QStringLiteral("Hopp–Woods, hydrophilicity"), false, " GRAVY, Hopp–Woods|0.274|          "},
            {QStringLiteral("Kyte–Doolittle"), true, " GRAVY|0.446| 0 to 1   "},
            {QStringLiteral("barrel interactivity"), false, " GRAVY, BASU050103|0.143|          "},
            {QStringLiteral("barrel interactivity"), true, " GRAVY, BASU050103|0.425| 0 to 1   "},
        };
        for (const Case& c : cases) {
            w->cbGravyNormalise->setChecked(c.normalise);
            if (w->cobGravyScale->findText(c.title) >= 0) {
                w->cobGravyScale->setCurrentText(c.title);
            } else {
                // Found as a user finds it: words typed, then the one entry listed chosen.
                w->cobGravyScale->lineEdit()->clear();
                QTest::keyClicks(w->cobGravyScale->lineEdit(), c.title);
                QAbstractItemModel* listed = w->cobGravyScale->lineEdit()->completer()->completionModel();
                ASSERT_EQ(listed->rowCount(), 1) << c.title.toStdString();
                emit w->cobGravyScale->lineEdit()->completer()->activated(listed->index(0, 0).data().toString());
            }
            EXPECT_EQ(gravyRow(w), c.row) << c.title.toStdString();
            // The other rows and the profile stay as they were.
            EXPECT_EQ(Column(w->sgProperties, 1, 15, 15), "100.00");
            EXPECT_EQ(w->chProfile->AxisY()->titleText(), QStringLiteral("Kyte–Doolittle"));
        }
        // The chosen scale holds for a region and over the next activation.
        w->cbGravyNormalise->setChecked(false);
        w->cobGravyScale->setCurrentText(QStringLiteral("Hopp–Woods, hydrophilicity"));
        w->SetRegion(10, 50);
        EXPECT_EQ(gravyRow(w), " GRAVY, Hopp–Woods|0.444|          ");
        w->SetRegion(1, 76);
        w->FormActivate();
        EXPECT_EQ(gravyRow(w), " GRAVY, Hopp–Woods|0.274|          ");
        w->cobGravyScale->setCurrentIndex(0);
        EXPECT_EQ(gravyRow(w), " GRAVY|-0.489|          ");
    });
    const int rosm = [] {
        TfAAProperties w;
        return w.cobGravyScale->findText(QStringLiteral("ROSM880104"), Qt::MatchStartsWith);
    }();
    ASSERT_GE(rosm, 15);
    for (const auto& [protein, value] : {std::pair{QStringLiteral("MRPAW"), std::string("1.160")},
                                         std::pair{QStringLiteral("PRRP"), std::string("\u2013")}}) {
        OpenFromCounts(app.Main(), protein, QStringLiteral("Properties"), [&](QWidget* modal) {
            TfAAProperties* w = ShownProperties(modal);
            ASSERT_NE(w, nullptr);
            w->cobGravyScale->setCurrentIndex(rosm);
            EXPECT_EQ(gravyRow(w), " GRAVY, ROSM880104|" + value + "|          ") << protein.toStdString();
            w->cobGravyScale->setCurrentIndex(0);
        });
    }
}

// Selenocysteine's pK, with the extended codes only. By Henderson–Hasselbalch each selenol adds
// -1 / (1 + 10^(pK - pH)): with a pK of 5.2 the two of MKUUDE add -1 at pH 5.2 and
// -2 / (1 + 10^-1.8) = -1.968797 at pH 7.
TEST(PropertiesWindow, SelenocysteinePKWithTheExtendedCodes)
{
    PinnedFormat english;
    TAppWindows app;
    OpenFromCounts(app.Main(), QStringLiteral("MKDE"), QStringLiteral("Properties"), [](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->seSecPK->isEnabled()) << "no U among the 20";
    });
    app.Main().mSettingsExtendedCodes->setChecked(true);
    OpenFromCounts(app.Main(), QStringLiteral("MKUUDE"), QStringLiteral("Properties"), [](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->seSecPK->isEnabled());
        EXPECT_EQ(w->seSecPK->text(), QStringLiteral("no charge"));
        const auto curveAt7 = [w] { return w->chlineTitration->points().at(140).y(); };
        const auto charge = [w] { return w->sgProperties->Cell(1, 7).trimmed().toDouble(); };
        const QString pI = w->sgProperties->Cell(1, 6);
        const double plainAt7 = curveAt7();
        w->sePH->setValue(5.2);
        const double plainAt52 = charge();
        w->seSecPK->setValue(5.2);
        EXPECT_NEAR(charge() - plainAt52, -1.0, 0.011);
        EXPECT_NEAR(curveAt7() - plainAt7, -1.968797, 1e-6);
        EXPECT_LT(w->sgProperties->Cell(1, 6).toDouble(), pI.toDouble()) << "two more acid groups";
        // Back to none: the values of before.
        w->seSecPK->setValue(-0.1);
        EXPECT_EQ(w->sgProperties->Cell(1, 6), pI);
        EXPECT_NEAR(curveAt7(), plainAt7, 1e-12);
        w->sePH->setValue(7.0);
    });
}

// Saved as PDF, the page is text and lines: no image in it, the table's words searchable.
TEST(PropertiesWindow, PdfPageIsTextAndLines)
{
    const QString images = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    const QString text = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(images.isEmpty() || text.isEmpty()) << "install poppler-utils (scripts/setup.sh test)";
    PinnedFormat english;
    TAppWindows app;
    const QString name = QStringLiteral(
        ">sp|P0CG47|UBB_HUMAN Polyubiquitin-B OS=Homo sapiens OX=9606 GN=UBB PE=1 SV=3 "
        "with a name long enough to take two lines on the page\n");
    OpenFromCounts(app.Main(), name + Ubiquitin1, QStringLiteral("Properties"), [&](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        TResultsOut::SetSaveDialog([&](QWidget*, const QString&, const QString&, const QString&) { return pdf; });
        ASSERT_TRUE(w->Results().SaveWindow());
        TResultsOut::SetSaveDialog({});
        const QList<QByteArray> listed = Output(images, {QStringLiteral("-list"), pdf}).split('\n');
        ASSERT_GE(listed.size(), 2) << "pdfimages ran";
        EXPECT_TRUE(listed.size() == 2 || (listed.size() == 3 && listed[2].isEmpty()))
            << "images in the page: " << listed.join('\n').toStdString();
        const QString words = QString::fromUtf8(Output(text, {pdf, QStringLiteral("-")}));
        for (const char* expected : {"Net charge at pH 7.0", "Molecular weight", "8,564.84", "C378H629N105O118S1",
                                     "M⁻¹ cm⁻¹", "Bjellqvist", "No hydrophobic stretch"})
            EXPECT_TRUE(words.contains(QString::fromUtf8(expected))) << expected;
        // The name wraps between words: no word is cut over two lines.
        EXPECT_TRUE(words.contains(QStringLiteral("Polyubiquitin-B"))) << words.left(300).toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("enough"))) << words.left(300).toStdString();

        // Ctrl+P's page on a printer that prints to a file, as its dialog leaves it: the same.
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        ASSERT_TRUE(w->Results().PrintWindowOn(printer));
        const QList<QByteArray> printedImages = Output(images, {QStringLiteral("-list"), printed}).split('\n');
        ASSERT_GE(printedImages.size(), 2) << "pdfimages ran";
        EXPECT_TRUE(printedImages.size() == 2 || (printedImages.size() == 3 && printedImages[2].isEmpty()))
            << "images in the print: " << printedImages.join('\n').toStdString();
        EXPECT_TRUE(QString::fromUtf8(Output(text, {printed, QStringLiteral("-")}))
                        .contains(QStringLiteral("Molecular weight")));
    });
}

TEST(PropertiesWindow, TheExtendedCodesWhenSettingsAllowThem)
{
    PinnedFormat english;
    TAppWindows app;
    TfOrmidex& main = app.Main();
    main.mSettingsExtendedCodes->setChecked(true);
    // A selenopeptide with its stop: EMBOSS 6.6 pepstats weighs GUG 282.16 Da; the formula by hand
    // (2 Gly C2H3NO, Sec C3H5NOSe, one water) in Hill notation, 28 atoms; its monoisotopic mass by
    // hand from the IUPAC isotope masses (12C 12, 1H 1.007825, 14N 14.003074, 16O 15.994915,
    // 80Se 79.916522): 283.007.
    OpenFromCounts(main, QStringLiteral(">seleno\nGUG*"), QStringLiteral("Properties"), [](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Column(w->sgProperties, 1, 1, 5), "3|282.16|283.01|C7H13N3O4Se1|28");
    });
}

// A selection in the main window's field goes to the Properties window as its region; every
// value is then of that stretch, and the title and file names say which.
TEST(PropertiesWindow, ARegionOfTheChainFromASelection)
{
    PinnedFormat english;
    TAppWindows app;
    TfOrmidex& main = app.Main();
    main.edProtein->setPlainText(UbiquitinFasta);
    // Residues 10 to 50: the header line ">ubiquitin" and its line end come first.
    QTextCursor cursor(main.edProtein->document());
    cursor.setPosition(11 + 9);
    cursor.setPosition(11 + 50, QTextCursor::KeepAnchor);
    main.edProtein->setTextCursor(cursor);
    ASSERT_EQ(main.SelectedRegion(), (std::pair{10, 50}));
    bool shown = false;
    WhenModal([&](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        shown = true;
        EXPECT_EQ(w->seFrom->value(), 10);
        EXPECT_EQ(w->seTo->value(), 50);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Proteins: Properties — residues 10–50 of 76"));
        EXPECT_EQ(w->ProteinName, QStringLiteral("ubiquitin (residues 10-50)"));
        // Biopython 1.80, ProteinAnalysis("GKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQL"):
        // isoelectric_point() 5.10, gravy() -0.639, aromaticity() 0.024.
        EXPECT_EQ(Column(w->sgProperties, 1, 1, 1), "41");
        EXPECT_EQ(Column(w->sgProperties, 1, 6, 6), "5.10");
        EXPECT_EQ(Column(w->sgProperties, 1, 16, 17), "-0.639|0.024");
        // The profile's positions are the chain's.
        EXPECT_EQ(w->chProfile->AxisX()->min(), 10.0);
        EXPECT_EQ(w->chProfile->AxisX()->max(), 50.0);
        EXPECT_EQ(w->chlineProfile->points().front().x(), 14.0); // the first window of 9 is centred on 14
        EXPECT_TRUE(QString::fromStdString(w->ProfileCsv()).startsWith(QStringLiteral("position,value\r\n14,")))
            << w->ProfileCsv().substr(0, 40);
        // The whole chain again: ubiquitin's own values.
        w->btWholeChain->click();
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Proteins: Properties"));
        EXPECT_EQ(Column(w->sgProperties, 1, 1, 1), "76");
        EXPECT_EQ(Column(w->sgProperties, 1, 6, 6), "6.56");
        // From and to, typed: the same as a selection.
        w->seFrom->setValue(10);
        w->seTo->setValue(50);
        EXPECT_EQ(Column(w->sgProperties, 1, 6, 6), "5.10");
        w->close();
    });
    // The field's context menu offers it, and its entry opens the window.
    QMenu menu;
    emit main.edProtein->ContextMenuAboutToShow(&menu);
    QAction* offered = nullptr;
    for (QAction* action : menu.actions())
        if (action->objectName() == QLatin1String("mnRegionProperties"))
            offered = action;
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->text(), QStringLiteral("Pr&operties of residues 10–50"));
    offered->trigger();
    EXPECT_TRUE(shown);
    // The next Counts is of the whole chain again.
    WhenModal([](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Column(w->sgProperties, 1, 1, 1), "76");
        w->close();
    });
    main.btCounts->click();
}

// Ubiquitin's peer values as EMBOSS 6.6 prints them: pepstats (average residue weight 112.695,
// charge 0.5, "Improbability of expression in inclusion bodies = 0.559", the classes' numbers and
// mole percents, DayhoffStat: Ala 0.306, Gln 2.024, Tyr 0.387) and hmoment -window 11 (0.416,
// 0.593). The descriptors are the core's means (tested against the published tables there).
TEST(PropertiesWindow, PeerValuesOfTheProteinOrItsRegion)
{
    PinnedFormat english;
    TAppWindows app;
    TfOrmidex& main = app.Main();
    bool shown = false;
    OpenFromCounts(
        main, QStringLiteral(">ubiquitin\n") + Ubiquitin1, QStringLiteral("Properties"), [&](QWidget* modal) {
            TfAAProperties* w = ShownProperties(modal);
            ASSERT_NE(w, nullptr);
            WhenModal([&](QWidget* values) {
                auto* v = qobject_cast<TfAAPeerValues*>(values);
                ASSERT_NE(v, nullptr);
                shown = true;
                EXPECT_EQ(v->stProtein->text(), QStringLiteral("ubiquitin"));
                EXPECT_EQ(Column(v->sgPeptide, 1, 1, 4), "112.695|0.5|1.956|0.559");
                EXPECT_EQ(Column(v->sgPeptide, 1, 6, 7), "0.416|0.593");
                EXPECT_EQ(Column(v->sgClasses, 2, 1), "18|32|22|4|35|41|23|12|11");
                EXPECT_EQ(v->sgClasses->Cell(3, 1).trimmed(), QStringLiteral("23.68"));
                EXPECT_EQ(Column(v->sgDayhoff, 2, 1, 1), "0.306");
                EXPECT_EQ(Column(v->sgDayhoff, 2, 14, 14), "2.024");
                EXPECT_EQ(Column(v->sgDayhoff, 2, 20, 20), "0.387");
                EXPECT_EQ(v->sgDescriptors->Cell(1, 1).trimmed().toStdString(),
                          GroupedNumberText(AverageDescriptors(Ubiquitin1.toStdString())[0], 3, TNumberFormat{}));
                EXPECT_EQ(v->sgDescriptors->Cell(3, 10).trimmed().toStdString(),
                          GroupedNumberText(AverageDescriptors(Ubiquitin1.toStdString())[65], 3,
                                            TNumberFormat{}));                // pp3, the last
                EXPECT_EQ(v->sgDescriptors->Cell(6, 2).trimmed(), QString()); // five Z-scales
                EXPECT_EQ(v->Grids(),
                          (QList<TStringGrid*>{v->sgPeptide, v->sgClasses, v->sgDayhoff, v->sgDescriptors}));
                v->close();
            });
            w->btPeerValues->click();
            EXPECT_TRUE(shown);
            // The region's values.
            shown = false;
            w->SetRegion(10, 50);
            WhenModal([&](QWidget* values) {
                auto* v = qobject_cast<TfAAPeerValues*>(values);
                ASSERT_NE(v, nullptr);
                shown = true;
                EXPECT_EQ(v->stProtein->text(), QStringLiteral("ubiquitin (residues 10-50)"));
                EXPECT_EQ(v->ResidueCount, 41);
                v->close();
            });
            w->btPeerValues->click();
            EXPECT_TRUE(shown);
            w->close();
        });
}

namespace {

// The text of the message box that `action` brings up over the window (which is modal itself);
// the box is closed.
QString BoxTextOf(const std::function<void()>& action)
{
    QString text;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    watch.start(10);
    action();
    EXPECT_TRUE(QTest::qWaitFor([&text] { return !text.isEmpty(); }, 5000)) << "no box came up";
    return text;
}

} // namespace

// "From a file…" in both scale choices: the file's scale, named by its base name, gives what the
// same values built in give; a bad file's message comes up as the core words it and the choice
// stays; a cancelled dialog changes nothing.
TEST(PropertiesWindow, ScaleFromAFileInBothChoices)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString& name, const QByteArray& text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return dir.filePath(name);
    };
    // Hopp & Woods, PNAS 1981, 78:3824, as AAindex1 9.2's HOPT810101 lists it.
    const QString hoppWoods = write(QStringLiteral("hw.txt"),
                                    "# Hopp & Woods 1981\n"
                                    "A -0.5\nC -1\nD 3\nE 3\nF -2.5\nG 0\nH -0.5\n"
                                    "I -1.8\nK 3\nL -1.8\nM -1.3\nN 0.2\nP 0\nQ 0.2\n"
                                    "R 3\nS 0.3\nT -0.4\nV -1.5\nW -3.4\nY -2.3\n");
    const QString twice = write(QStringLiteral("twice.txt"), "A 1\nA 2\n");
    TAppWindows app;
    OpenFromCounts(app.Main(), UbiquitinFasta, QStringLiteral("Properties"), [&](QWidget* modal) {
        TfAAProperties* w = ShownProperties(modal);
        ASSERT_NE(w, nullptr);
        QString answer;
        int asked = 0;
        w->ScaleFileDialog = [&](QWidget*) {
            ++asked;
            return answer;
        };
        const auto choose = [&](QComboBox* box, const QString& path) {
            answer = path;
            box->setCurrentIndex(box->findText(QStringLiteral("From a file\u2026")));
            QCoreApplication::processEvents();
        };
        // Among the first screenful of each list.
        EXPECT_EQ(w->cobScale->itemText(15), QStringLiteral("From a file\u2026"));
        EXPECT_EQ(w->cobGravyScale->itemText(15), QStringLiteral("From a file\u2026"));

        // GRAVY: Hopp–Woods' 0.274 (Biopython 1.80, ProtParamData.hw mean: 0.273684).
        choose(w->cobGravyScale, hoppWoods);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(w->cobGravyScale->currentText(), QStringLiteral("hw.txt"));
        EXPECT_EQ(Column(w->sgProperties, 0, 16, 16), " GRAVY, hw.txt");
        EXPECT_EQ(Column(w->sgProperties, 1, 16, 16), "0.274");
        EXPECT_EQ(w->ChosenPropertyOptions().GravyScale->Values, ResidueScales[1].Values);

        // The profile: the points of Hopp–Woods built in, titled by the file's name.
        w->cobScale->setCurrentText(QStringLiteral("Hopp–Woods, hydrophilicity"));
        const QList<QPointF> builtIn = w->chlineProfile->points();
        choose(w->cobScale, hoppWoods);
        EXPECT_EQ(w->cobScale->currentText(), QStringLiteral("hw.txt"));
        EXPECT_EQ(w->chProfile->AxisY()->titleText(), QStringLiteral("hw.txt"));
        EXPECT_EQ(w->chlineProfile->points(), builtIn);
        const int entries = w->cobScale->count();
        if (const QByteArray shots = qgetenv("ORMIDEX_SHOTS"); !shots.isEmpty()) {
            const QString folder = QString::fromLocal8Bit(shots);
            w->grab().save(folder + QStringLiteral("/properties-scale-file.png"));
            w->cobScale->showPopup();
            QTest::qWait(100);
            w->cobScale->view()->window()->grab().save(folder + QStringLiteral("/properties-scale-list.png"));
            w->cobScale->hidePopup();
        }

        // A bad file: the core's message, and the choice as it was.
        const QString text = BoxTextOf([&] { choose(w->cobScale, twice); });
        EXPECT_EQ(text, twice + QStringLiteral(":2: A is given twice (first at line 1)"));
        EXPECT_EQ(w->cobScale->currentText(), QStringLiteral("hw.txt"));
        EXPECT_EQ(w->chlineProfile->points(), builtIn);
        // Cancelled: nothing changes; the same file again: still one entry of a file.
        choose(w->cobScale, QString());
        EXPECT_EQ(w->cobScale->currentText(), QStringLiteral("hw.txt"));
        choose(w->cobScale, hoppWoods);
        EXPECT_EQ(w->cobScale->count(), entries);
        EXPECT_EQ(asked, 5); // each choice of the entry asks once
        // Back to a built-in scale.
        w->cobScale->setCurrentIndex(0);
        EXPECT_EQ(w->chProfile->AxisY()->titleText(), QStringLiteral("Kyte–Doolittle"));
        w->cobGravyScale->setCurrentIndex(0);
        EXPECT_EQ(Column(w->sgProperties, 0, 16, 16), " GRAVY");
    });
}

/*
 * Computes and shows the figures of a protein or of a region of it, with a titration curve and a
 * profile along the chain, and fills a second dialog with further values. A hand-off or a new
 * region goes through ComputeRegion, which stores the residues, figures and default curves;
 * FormActivate then writes the grid and calls ShowProfile, ShowGravy and ShowCharge. The pK set,
 * scale and window controls call these directly and redraw just their own share. ComputeRegion
 * must run before FormActivate, which reads what it stored.
 */
#include "ormidex_properties.h"

#include "charts.h"
#include "colors.h"
#include "number_format.h"
#include "design.h"
#include "number_text.h"
#include "aaindex.h"
#include "pk_sets.h"
#include "residue_scales.h"
#include "scale_file.h"
#include "statistic_texts.h"
#include "remembered.h"
#include "results_out.h"
#include "stats_table.h"
#include "string_grid.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>

TfAAProperties* fAAProperties = nullptr;

namespace {

// The grid's rows below its title row: the name, the unit (or the instability class) beside it.
enum TRow {
    // Starts at 1 because row 0 holds the titles, so RowCount is 24: 23 property rows and the
    // title row. The text tables start at 0, hence the row - 1 in their lookups.
    RowResidues = 1,
    RowMolWeight,
    RowMonoisotopic,
    RowFormula,
    RowAtoms,
    RowIsoelectric,
    RowCharge,
    RowNegative,
    RowPositive,
    RowExtinctionCystines,
    RowExtinctionReduced,
    RowAbsCystines,
    RowAbsReduced,
    RowInstability,
    RowAliphatic,
    RowGravy,
    RowAromaticity,
    RowHalfLifeMammalian,
    RowHalfLifeYeast,
    RowHalfLifeEColi,
    RowHelix,
    RowTurn,
    RowSheet,
    RowCount
};

namespace st = statistic_texts;

// The rows' names and units are the core's, in the order of TRow; the rows the window treats
// apart are where it expects them.
static_assert(st::PropertyRows.size() == RowCount - 1, "one text per row");
// The size check cannot notice rows in another order. These four names catch a shift that would
// send the specially handled rows to the wrong texts.
static_assert(st::PropertyRows[RowFormula - 1].Column == "formula" &&
              st::PropertyRows[RowCharge - 1].Column == "charge_ph7" &&
              st::PropertyRows[RowInstability - 1].Column == "instability_index" &&
              st::PropertyRows[RowSheet - 1].Column == "sheet_fraction");

constexpr int NameColumn = 0, ValueColumn = 1, UnitColumn = 2;
constexpr int NameWidth = 236, ValueWidth = 190, UnitWidth = 96, RowHeight = 27;
constexpr int UnitCharacters = 10; // "unstable" and "M⁻¹ cm⁻¹" between blanks, off the grid's edge

// A unit starts one blank after the value column; the grid draws it at the right of its cell,
// so blanks after it keep the units of all rows starting at one place.
QString UnitText(const QString& unit)
{
    // "unstable" becomes a blank, 8 letters and one more blank, 10 characters in all. An empty
    // unit becomes ten blanks, and a longer one is not cut.
    return (QLatin1Char(' ') + unit).leftJustified(UnitCharacters, QLatin1Char(' '));
}

// A value that rounds to 0 is shown without a sign.
std::string ValueText(double value, int decimals, const TNumberFormat& format)
{
    // Half of the last decimal shown: with 2 decimals it is 0.005, so -0.004 is replaced by 0.0
    // and cannot appear as a negative zero, while -0.006 keeps its sign.
    const double half = 0.5 * std::pow(10.0, -decimals);
    return GroupedNumberText(std::abs(value) < half ? 0.0 : value, decimals, format);
}

// The scales as the profile's axis and the scale choice name them: the core's titles, which the
// web page shows too.
QString ScaleTitle(std::size_t index)
{
    const std::string_view title = statistic_texts::ScaleTitles[index];
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

// What the scale choice's entries hold: the scale (named, AAindex or read from a file), or, on the
// one entry that reads a file, true.
constexpr int ScaleRole = Qt::UserRole;
constexpr int FromFileRole = Qt::UserRole + 1;
constexpr int FileScaleRole = Qt::UserRole + 2; // true on the entry of the scale a file gave
const QString FromFileTitle = QStringLiteral("From a file\u2026");

QVariant ScaleData(const TResidueScale& scale)
{
    // Keeps only the address, so the scale must live as long as the entry that refers to it. A
    // copy would not do either: ShowProfile recognises KyteDoolittleScale by its address and
    // compares scales by pointer.
    return QVariant::fromValue(reinterpret_cast<quintptr>(&scale));
}

// The scale of an entry; Kyte–Doolittle for the entry that reads a file, which is never left chosen.
const TResidueScale& ScaleAt(const QComboBox* box, int index)
{
    // An index of -1, when nothing is chosen, also gives invalid data and so falls back to
    // KyteDoolittleScale.
    const QVariant data = box->itemData(index, ScaleRole);
    return data.isValid() ? *reinterpret_cast<const TResidueScale*>(data.value<quintptr>()) : KyteDoolittleScale;
}

QString ViewText(std::string_view text)
{
    // A string_view need not end in a zero character, so the length has to be passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "KYTJ820101 Hydropathy index (Kyte-Doolittle, 1982)": an AAindex entry as the choice lists it.
QString AAindexTitle(const TAAindexEntry& entry)
{
    return ViewText(entry.Scale.Name) + QLatin1Char(' ') + ViewText(entry.Description);
}

// Every blank-separated word somewhere in the text, in any order and case.
QRegularExpression EveryWord(const QString& words)
{
    // Each word becomes a lookahead from the start of the title, so "hydro kyte" gives
    // ^(?=.*hydro)(?=.*kyte). Lookaheads consume nothing, which is why the order of the words is
    // free. Escaping keeps a typed dot or bracket literal, and an empty text leaves just ^, which
    // matches every title.
    QString pattern = QStringLiteral("^");
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        pattern += QStringLiteral("(?=.*") + QRegularExpression::escape(word) + QLatin1Char(')');
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// A long title shows from its start, the accession first, once the line has taken the text (the
// completer and the box set it after their signals).
void ShowFromStart(QComboBox* box)
{
    // With the box as context object, the timer's call is dropped if the box is destroyed before
    // the event loop gets to it.
    QTimer::singleShot(0, box, [box] { box->lineEdit()->setCursorPosition(0); });
}

// A choice of every scale, the 15 named ones and then the AAindex indices, that lists those whose
// title holds every word typed; choosing one of them sets the scale. The lists are wider than the
// box, up to `listWidth`, so that descriptions show; each title is whole in its tooltip.
QComboBox* NewScaleChoice(QWidget* parent, const QString& name, const QString& searchName, const QFont& font,
                          int listWidth)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setFont(font);
    // Titles and scales are paired by index, so the two tables must keep the same order.
    for (std::size_t index = 0; index < statistic_texts::ScaleTitles.size(); ++index)
        box->addItem(ScaleTitle(index), ScaleData(ResidueScales[index]));
    // Among the first screenful, before the 566 indices.
    box->addItem(FromFileTitle);
    // This entry gets no data under ScaleRole; the flag is how the window and ChooseScaleFile
    // recognise it, so its position in the list may change.
    box->setItemData(box->count() - 1, true, FromFileRole);
    for (const TAAindexEntry& entry : AAindexEntries())
        box->addItem(AAindexTitle(entry), ScaleData(entry.Scale));
    // The popup is as wide as its longest title in the view's own font, plus two average
    // characters and the scroll bar, but never wider than listWidth. The same loop copies each
    // title into its tooltip, for those the limit cuts off.
    const QFontMetrics metrics(box->view()->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i) {
        box->setItemData(i, box->itemText(i), Qt::ToolTipRole);
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
    }
    const int width = std::min(listWidth, widest + 2 * metrics.averageCharWidth() +
                                              box->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    box->view()->setMinimumWidth(width);
    box->setMaxVisibleItems(20);
    // Only an editable box has a line edit, so every use of lineEdit() has to come after this.
    box->setEditable(true);
    // Without this, pressing Enter would add the typed words to the list as an entry that has no
    // scale.
    box->setInsertPolicy(QComboBox::NoInsert);
    // The proxy filters the box's own model for the completer, so the search list follows later
    // changes of the entries, such as a scale read from a file, while the box itself keeps all its
    // rows.
    auto* filter = new QSortFilterProxyModel(box);
    filter->setSourceModel(box->model());
    auto* search = new QCompleter(filter, box);
    search->setObjectName(searchName);
    // The proxy has already chosen the rows. The completer's own matching would look for the typed
    // text at the start of a title and drop those that hold the words further on.
    search->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    search->setMaxVisibleItems(12);
    search->popup()->setMinimumWidth(width);
    // On the line itself: the choice's own handler would read the filtered rows as its own.
    box->lineEdit()->setCompleter(search);
    box->lineEdit()->setPlaceholderText(QStringLiteral("accession or words"));
    // textEdited comes from typing alone, not from texts set by code, so choosing an entry does
    // not open the popup again. The filter is set first so that complete() shows the new rows.
    QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [filter, search](const QString& text) {
        filter->setFilterRegularExpression(EveryWord(text));
        search->complete();
    });
    // Every title is another: the chosen one names its entry.
    QObject::connect(search, qOverload<const QString&>(&QCompleter::activated), box, [box](const QString& title) {
        // The title is looked up in the full list, because a row number of the filtered popup
        // would count just the rows left there.
        if (const int at = box->findText(title, Qt::MatchFixedString); at >= 0)
            box->setCurrentIndex(at);
        ShowFromStart(box);
    });
    // A text that is a scale's whole title chooses it, as a plain choice's current text does.
    QObject::connect(box, &QComboBox::editTextChanged, box, [box](const QString& text) {
        // Setting the index writes the entry's title into the line, which raises this signal once
        // more; the comparison with the current index ends that second round.
        if (const int at = box->findText(text, Qt::MatchFixedString); at >= 0 && at != box->currentIndex())
            box->setCurrentIndex(at);
    });
    // Text left that names no scale goes back to the chosen one's title.
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] {
        box->setEditText(box->itemText(box->currentIndex()));
        ShowFromStart(box);
    });
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box](int at) {
        box->lineEdit()->setToolTip(box->itemText(at));
        ShowFromStart(box);
    });
    // The first entry became current while the list was being filled, before the handler above was
    // connected, so its tooltip is set by hand.
    box->lineEdit()->setToolTip(box->itemText(0));
    return box;
}

QList<QPointF> ChartPoints(const std::vector<TCurvePoint>& points)
{
    QList<QPointF> list;
    list.reserve(static_cast<qsizetype>(points.size()));
    for (const TCurvePoint& point : points)
        list.append(QPointF(point.X, point.Y));
    return list;
}

} // namespace

// Builds the controls in design pixels, restores the remembered choices and connects the redrawing
// handlers after that. Nothing is computed here; the figures wait for the first hand-off.
TfAAProperties::TfAAProperties(QWidget* parent)
    : TStatisticsForm(QStringLiteral("Proteins: Properties"), 3, 12, 1400, 1139, parent)
{
    setObjectName(QStringLiteral("fAAProperties"));
    setProperty(VectorPageProperty, true); // its PDF and print in text and lines, no images

    stProtein = NewStaticText(QStringLiteral("stProtein"), 8, 16, 1384);

    const QFont controlFont = DesignFont(Scale(), 15);
    const int scaleListWidth = Scale()(720); // the scale lists at their widest, inside the window
    lbPKSet = NewLabel(QStringLiteral("lbPKSet"), QStringLiteral("pK set:"), 8, 56, 66, false);
    cobPKSet = new QComboBox(this);
    cobPKSet->setObjectName(QStringLiteral("cobPKSet"));
    for (const TPKSet& set : PKSets)
        cobPKSet->addItem(QText(set.Name));
    cobPKSet->setFont(controlFont);
    PlaceAt(cobPKSet, Scale(), 76, 52, 150, 31);
    lbPH = NewLabel(QStringLiteral("lbPH"), QStringLiteral("Net charge at pH:"), 244, 56, 140, false);
    sePH = new QDoubleSpinBox(this);
    sePH->setObjectName(QStringLiteral("sePH"));
    sePH->setRange(0.0, 14.0);
    sePH->setSingleStep(0.1);
    sePH->setDecimals(1);
    sePH->setValue(7.0);
    sePH->setFont(controlFont);
    PlaceAt(sePH, Scale(), 386, 52, 80, 31);
    // GRAVY's scale, any the profile may take, and its normalisation, over the titration curve.
    lbGravyScale = NewLabel(QStringLiteral("lbGravyScale"), QStringLiteral("GRAVY scale:"), 548, 56, 118, false);
    cobGravyScale = NewScaleChoice(this, QStringLiteral("cobGravyScale"), QStringLiteral("cpGravyScale"), controlFont,
                                   scaleListWidth);
    cobGravyScale->setToolTip(
        QStringLiteral("The residue scale whose mean over the chain is the GRAVY row; type an "
                       "accession or words of a description to find one"));
    PlaceAt(cobGravyScale, Scale(), 668, 52, 380, 31);
    cbGravyNormalise = new QCheckBox(QStringLiteral("0 to &1"), this);
    cbGravyNormalise->setObjectName(QStringLiteral("cbGravyNormalise"));
    cbGravyNormalise->setToolTip(
        QStringLiteral("GRAVY on the scale mapped linearly onto 0 to 1, its lowest value 0, its highest 1"));
    cbGravyNormalise->setAccessibleName(QStringLiteral("GRAVY scale normalised to 0 to 1"));
    cbGravyNormalise->setFont(controlFont);
    PlaceAt(cbGravyNormalise, Scale(), 1056, 52, 110, 31);
    // Selenocysteine's charge, with the extended codes (as --sec-pka); none by default, as in EMBOSS.
    lbSecPK = NewLabel(QStringLiteral("lbSecPK"), QStringLiteral("Sec pK:"), 1176, 56, 62, false);
    seSecPK = new QDoubleSpinBox(this);
    seSecPK->setObjectName(QStringLiteral("seSecPK"));
    // The minimum lies one step below 0 and stands for "no pK": the box shows its special text
    // there, and ChosenPropertyOptions passes on values from 0 upwards only.
    seSecPK->setRange(-0.1, 14.0);
    seSecPK->setDecimals(1);
    seSecPK->setSingleStep(0.1);
    seSecPK->setValue(-0.1);
    seSecPK->setSpecialValueText(QStringLiteral("no charge"));
    seSecPK->setToolTip(
        QStringLiteral("Selenocysteine (U, with the extended codes) as a negative side chain of this "
                       "pK in the pI, the net charge and the titration curve; about 5.2 (Huber & "
                       "Criddle 1967). By default U carries no charge, as in EMBOSS"));
    seSecPK->setFont(controlFont);
    PlaceAt(seSecPK, Scale(), 1240, 52, 152, 31);
    seSecPK->setEnabled(false);

    sgProperties = NewGrid(QStringLiteral("sgProperties"), 3, RowCount, 1, 8, 92);
    sgProperties->SetLayout(Scale(), {NameWidth, ValueWidth, UnitWidth}, RowHeight);
    // The value title ends where the values end.
    const double digit = QFontMetricsF(sgProperties->font()).horizontalAdvance(QLatin1Char('0'));
    // Counts the digits that fit the scaled column. At scale 1 with digits 9 pixels wide, (190 -
    // 4) / 9 gives 20 characters, and the title is padded on the left to 19.
    const int valueCharacters = static_cast<int>((Scale()(ValueWidth) - 4) / digit);
    sgProperties->SetCell(NameColumn, 0, QLatin1Char(' ') + QText(st::PropertyTitles[0]));
    sgProperties->SetCell(ValueColumn, 0,
                          QText(st::PropertyTitles[1]).rightJustified(valueCharacters - 1, QLatin1Char(' ')));
    sgProperties->SetCell(UnitColumn, 0, QLatin1Char(' ') + QText(st::PropertyTitles[2]));
    // The names stay from here on, except those of the charge and GRAVY rows, which ShowCharge and
    // ShowGravy rewrite because they depend on the chosen pH and scale.
    for (int row = 1; row < RowCount; ++row)
        sgProperties->SetCell(NameColumn, row, QLatin1Char(' ') + QText(st::PropertyRows[row - 1].Name));
    // The formula has no unit: a long one runs on into the unit column.
    sgProperties->setSpan(RowFormula, ValueColumn, 1, 2);

    chTitration = NewLineChart(QStringLiteral("chTitration"), QStringLiteral("chlineTitration"),
                               QStringLiteral("titration curve"), QStringLiteral("pH"), QStringLiteral("Net charge"),
                               clRed, 548, 92, 844, 650);
    chlineTitration = chTitration->Series();
    chTitration->SetXRange(0, 14, 8);

    lbProfileKind = NewLabel(QStringLiteral("lbProfileKind"), QStringLiteral("Profile:"), 8, 756, 62, false);
    cobProfileKind = new QComboBox(this);
    cobProfileKind->setObjectName(QStringLiteral("cobProfileKind"));
    for (const std::string_view title : ProfileKindTitles)
        cobProfileKind->addItem(ViewText(title));
    cobProfileKind->setFont(controlFont);
    PlaceAt(cobProfileKind, Scale(), 70, 752, 190, 31);
    lbScale = NewLabel(QStringLiteral("lbScale"), QStringLiteral("Scale:"), 270, 756, 50, false);
    cobScale = NewScaleChoice(this, QStringLiteral("cobScale"), QStringLiteral("cpScale"), controlFont, scaleListWidth);
    PlaceAt(cobScale, Scale(), 322, 752, 300, 31);
    lbWindow = NewLabel(QStringLiteral("lbWindow"), QStringLiteral("Window:"), 632, 756, 66, false);
    seWindow = new QSpinBox(this);
    seWindow->setObjectName(QStringLiteral("seWindow"));
    seWindow->setRange(MinScaleWindow, MaxScaleWindow);
    seWindow->setSingleStep(2); // odd sizes only: 3, 5, …, 41
    seWindow->setValue(9);
    seWindow->setSuffix(QStringLiteral(" residues"));
    seWindow->setFont(controlFont);
    PlaceAt(seWindow, Scale(), 700, 752, 124, 31);
    lbEdge = NewLabel(QStringLiteral("lbEdge"), QStringLiteral("Edge weight:"), 834, 756, 96, false);
    seEdge = new QDoubleSpinBox(this);
    seEdge->setObjectName(QStringLiteral("seEdge"));
    seEdge->setRange(0.0, 1.0);
    seEdge->setSingleStep(0.1);
    seEdge->setDecimals(2);
    seEdge->setValue(1.0);
    seEdge->setToolTip(QStringLiteral("The weight of the window's end residues, rising to 1 at its centre"));
    seEdge->setFont(controlFont);
    PlaceAt(seEdge, Scale(), 932, 752, 72, 31);
    cobEdgeModel = new QComboBox(this);
    cobEdgeModel->setObjectName(QStringLiteral("cobEdgeModel"));
    cobEdgeModel->addItems({QStringLiteral("linear"), QStringLiteral("exponential")});
    cobEdgeModel->setToolTip(
        QStringLiteral("How the weights rise from the edge weight to 1 at the centre (ProtScale)"));
    cobEdgeModel->setAccessibleName(QStringLiteral("Weight model"));
    cobEdgeModel->setFont(controlFont);
    PlaceAt(cobEdgeModel, Scale(), 1010, 752, 124, 31);
    cbNormalise = new QCheckBox(QStringLiteral("&0 to 1"), this);
    cbNormalise->setObjectName(QStringLiteral("cbNormalise"));
    cbNormalise->setToolTip(QStringLiteral("The scale mapped linearly onto 0 to 1, its lowest value 0, its highest 1"));
    cbNormalise->setAccessibleName(QStringLiteral("Scale normalised to 0 to 1"));
    cbNormalise->setFont(controlFont);
    PlaceAt(cbNormalise, Scale(), 1142, 752, 110, 31);
    seAngle = new QDoubleSpinBox(this);
    seAngle->setObjectName(QStringLiteral("seAngle"));
    seAngle->setRange(0.0, 360.0);
    seAngle->setDecimals(0);
    seAngle->setSingleStep(10.0);
    seAngle->setValue(100.0);
    seAngle->setPrefix(QStringLiteral("angle "));
    seAngle->setSuffix(QStringLiteral("°"));
    seAngle->setToolTip(QStringLiteral("100° for an α-helix, 160° for a β-strand"));
    seAngle->setAccessibleName(QStringLiteral("Angle"));
    seProfilePH = new QDoubleSpinBox(this);
    seProfilePH->setObjectName(QStringLiteral("seProfilePH"));
    // As with the Sec pK, the minimum is a marker and not a pH: ChosenProfile leaves the pH and pK
    // set at their defaults for it.
    seProfilePH->setRange(-0.1, 14.0);
    seProfilePH->setDecimals(1);
    seProfilePH->setSingleStep(0.1);
    seProfilePH->setValue(-0.1);
    seProfilePH->setPrefix(QStringLiteral("pH "));
    seProfilePH->setSpecialValueText(QStringLiteral("formal charges"));
    seProfilePH->setToolTip(
        QStringLiteral("Formal charges (K R +1, H +½, D E −1), as EMBOSS charge; or the side chains' "
                       "charges at a pH with the chosen pK set"));
    seProfilePH->setAccessibleName(QStringLiteral("Charge pH"));
    // Both boxes take the same place. This works because ShowKindControls shows the angle for
    // HMoment only and the pH for Charge only, so they are never visible together.
    for (QDoubleSpinBox* box : {seAngle, seProfilePH}) {
        box->setFont(controlFont);
        PlaceAt(box, Scale(), 1262, 752, 130, 31);
    }
    // The stretches below the profile, between the Peer values button and Close.
    stStretches = NewStaticText(QStringLiteral("stStretches"), 702, 1104, 586);
    stStretches->setFont(controlFont);
    for (auto [label, control] : {std::pair<QLabel*, QWidget*>{lbPKSet, cobPKSet},
                                  {lbPH, sePH},
                                  {lbGravyScale, cobGravyScale},
                                  {lbSecPK, seSecPK},
                                  {lbProfileKind, cobProfileKind},
                                  {lbScale, cobScale},
                                  {lbWindow, seWindow},
                                  {lbEdge, seEdge}}) {
        label->setBuddy(control);
        // Drops the colon, so "pK set:" is read out as "pK set". Any label added to this list must
        // end in one character that may be cut off.
        control->setAccessibleName(label->text().chopped(1));
    }

    chProfile = NewLineChart(
        QStringLiteral("chProfile"), QStringLiteral("chlineProfile"), QStringLiteral("hydropathy profile"),
        QStringLiteral("Residue position (centre of a window of 9)"), ScaleTitle(0), clBlue, 8, 790, 1384, 300);
    chlineProfile = chProfile->Series();

    btClose = NewCloseButton(1298, 1100);
    lbRegion = NewLabel(QStringLiteral("lbRegion"), QStringLiteral("Region from:"), 8, 1104, 100, false);
    seFrom = new QSpinBox(this);
    seFrom->setObjectName(QStringLiteral("seFrom"));
    lbRegionTo = NewLabel(QStringLiteral("lbRegionTo"), QStringLiteral("to:"), 236, 1104, 30, false);
    seTo = new QSpinBox(this);
    seTo->setObjectName(QStringLiteral("seTo"));
    for (QSpinBox* box : {seFrom, seTo}) {
        // A placeholder range until TakeCounts sets the limits from the length of the chain.
        box->setRange(1, 1);
        // The value changes when typing is finished, not at each key. Otherwise entering 120 would
        // also compute the regions ending or starting at 1 and 12.
        box->setKeyboardTracking(false);
        box->setFont(controlFont);
    }
    PlaceAt(seFrom, Scale(), 110, 1100, 116, 31);
    PlaceAt(seTo, Scale(), 268, 1100, 116, 31);
    lbRegion->setBuddy(seFrom);
    lbRegionTo->setBuddy(seTo);
    seFrom->setAccessibleName(QStringLiteral("Region from"));
    seTo->setAccessibleName(QStringLiteral("Region to"));
    btWholeChain = new QPushButton(QStringLiteral("&Whole chain"), this);
    btWholeChain->setObjectName(QStringLiteral("btWholeChain"));
    btWholeChain->setFont(controlFont);
    PlaceAt(btWholeChain, Scale(), 396, 1100, 130, 31);
    btPeerValues = new QPushButton(QStringLiteral("&Peer values..."), this);
    btPeerValues->setObjectName(QStringLiteral("btPeerValues"));
    btPeerValues->setFont(controlFont);
    btPeerValues->setToolTip(
        QStringLiteral("pepstats' values and classes, DayhoffStat and the mean residue "
                       "descriptors of the protein or region shown"));
    PlaceAt(btPeerValues, Scale(), 540, 1100, 150, 31);
    // The parent owns the dialog and deletes it along with itself. One instance is kept and
    // refilled at each click.
    fAAPeerValues = new TfAAPeerValues(this);
    connect(btPeerValues, &QPushButton::clicked, this, [this] {
        // The dialog gets the residues and mass of the region shown now, so they must be handed
        // over before exec. The last argument is ProteinName, which already carries the region's
        // range when only a stretch is shown.
        fAAPeerValues->SetResidues(Residues, Properties.MolWeight, m_residues == TResidueSet::Extended, ProteinName);
        fAAPeerValues->exec();
    });
    // Computing comes first, since FormActivate displays the stored results. SetRegion and
    // TakeCounts block the signals that lead here while they set both ends.
    const auto regionChanged = [this] {
        ComputeRegion();
        FormActivate();
    };
    connect(seFrom, &QSpinBox::valueChanged, this, regionChanged);
    connect(seTo, &QSpinBox::valueChanged, this, regionChanged);
    connect(btWholeChain, &QPushButton::clicked, this, [this] { SetRegion(1, m_chainLength); });
    Results().AddPartAction(chProfile, QStringLiteral("Save &numbers as CSV..."), [this] { SaveProfileCsv(); });

    // The choices hold between runs.
    RememberChoice(cobPKSet, QStringLiteral("properties/pkSet"));
    RememberValue(sePH, QStringLiteral("properties/pH"));
    RememberChoice(cobProfileKind, QStringLiteral("properties/profileKind"));
    RememberChoice(cobScale, QStringLiteral("properties/scale"));
    RememberChoice(cobGravyScale, QStringLiteral("properties/gravyScale"));
    // A file is read when chosen, never at start: a kept "From a file…" is no choice.
    for (QComboBox* box : {cobScale, cobGravyScale}) {
        if (box->itemData(box->currentIndex(), FromFileRole).toBool())
            box->setCurrentIndex(0);
        box->setProperty("chosenBefore", box->currentIndex());
        connect(box, &QComboBox::currentIndexChanged, this, [this, box](int at) {
            if (!box->itemData(at, FromFileRole).toBool()) {
                // Setting the index back below enters this handler again with the earlier entry.
                // That inner call takes this branch, so the property always names an entry that
                // has a scale.
                box->setProperty("chosenBefore", at);
                return;
            }
            // The choice stays as it was until a file gives a scale; the dialog opens once the
            // list has closed.
            box->setCurrentIndex(box->property("chosenBefore").toInt());
            QTimer::singleShot(0, this, [this, box] { ChooseScaleFile(box); });
        });
    }
    RememberValue(seWindow, QStringLiteral("properties/window"));
    RememberValue(seEdge, QStringLiteral("properties/edge"));
    RememberChoice(cobEdgeModel, QStringLiteral("properties/edgeModel"));
    RememberValue(seAngle, QStringLiteral("properties/angle"));
    RememberValue(seProfilePH, QStringLiteral("properties/profilePH"));
    // The handler that follows the profile kind is not connected yet, so the controls are matched
    // to the restored kind by hand.
    ShowKindControls();

    // From here on the handlers recompute or redraw. They are connected after the remembered
    // values are back, so that restoring does not run them while there is no protein.
    connect(cobPKSet, &QComboBox::currentIndexChanged, this, [this] { ShowCharge(); });
    connect(sePH, &QDoubleSpinBox::valueChanged, this, [this] { ShowCharge(); });
    // All properties are computed but just Gravy is taken over, since the scale affects no other
    // figure in the grid. Before the first hand-off m_table is null, and only the row's name and
    // unit are refreshed.
    const auto gravyChanged = [this] {
        if (m_table)
            Properties.Gravy = ComputeProperties(Residues, *m_table, ChosenPropertyOptions()).Gravy;
        ShowGravy();
    };
    // This pK belongs to the ionisable groups, so the isoelectric point, the charge and the
    // titration curve all change; redrawing without ComputeRegion would show the old ones.
    connect(seSecPK, &QDoubleSpinBox::valueChanged, this, [this] {
        ComputeRegion();
        FormActivate();
    });
    connect(cobGravyScale, &QComboBox::currentIndexChanged, this, gravyChanged);
    connect(cbGravyNormalise, &QCheckBox::toggled, this, gravyChanged);
    connect(cobProfileKind, &QComboBox::currentIndexChanged, this, [this] {
        // Each kind starts at its own window (flexibility's weights are for 9 alone).
        const QSignalBlocker quiet(seWindow);
        // Blocked signals keep this from drawing a profile of its own. ShowProfile below then
        // draws once, with the new kind and the new window together.
        seWindow->setValue(DefaultProfileWindow(ChosenProfile().Kind));
        ShowKindControls();
        ShowProfile();
    });
    connect(cobScale, &QComboBox::currentIndexChanged, this, [this] { ShowProfile(); });
    connect(seEdge, &QDoubleSpinBox::valueChanged, this, [this] { ShowProfile(); });
    connect(cobEdgeModel, &QComboBox::currentIndexChanged, this, [this] { ShowProfile(); });
    connect(cbNormalise, &QCheckBox::toggled, this, [this] { ShowProfile(); });
    connect(seAngle, &QDoubleSpinBox::valueChanged, this, [this] { ShowProfile(); });
    connect(seProfilePH, &QDoubleSpinBox::valueChanged, this, [this] { ShowProfile(); });
    // The pK set of the charge at a pH is the page's.
    connect(cobPKSet, &QComboBox::currentIndexChanged, this, [this] {
        if (ChosenProfile().Kind == TProfileKind::Charge)
            ShowProfile();
    });
    // A typed even size goes to the odd one below it.
    connect(seWindow, &QSpinBox::valueChanged, this, [this](int size) {
        // Typing 10 sets 9, and that change calls this handler again with an odd size, which draws
        // the profile. An even size is thus never drawn.
        if (size % 2 == 0)
            seWindow->setValue(size - 1);
        else
            ShowProfile();
    });
}

void TfAAProperties::TakeCounts(const THandOff& handOff)
{
    // In 1-letter coding without lower case the walked sequence is the residues themselves; only
    // otherwise is a decoded copy made.
    std::string decoded;
    // The view refers either to the hand-off's sequence or to the decoded string, which is
    // declared outside the if because it must outlive the view. Assigning to m_chain makes a copy,
    // so the chain does not depend on either of them later.
    std::string_view residues = handOff.ProteinSeq;
    if (handOff.Options.Code3 || handOff.Options.LowercaseCode1) {
        decoded = DecodeResidues(handOff.ProteinSeq, handOff.Options, handOff.AminoAcids);
        residues = decoded;
    }
    m_chain.assign(residues);
    // Only the address is kept. ComputeRegion and the GRAVY handler read the table long after this
    // call, so it has to outlive the hand-off.
    m_table = &handOff.AminoAcids;
    m_residues = handOff.Options.Residues;
    seSecPK->setEnabled(m_residues == TResidueSet::Extended); // U is a residue only then
    // Here ProteinName is still the plain name. ComputeRegion later overwrites it with the range
    // appended and always starts from this copy; otherwise the ranges would pile up with each
    // change of region.
    m_chainName = ProteinName;
    m_chainLength = static_cast<int32_t>(m_chain.size());
    // The whole chain, or the region asked for with the hand-off.
    const auto [first, last] = m_nextRegion.value_or(std::pair{1, std::max(1, m_chainLength)});
    // A requested region counts once: the next hand-off without a new request shows the whole
    // chain again.
    m_nextRegion.reset();
    {
        // Without the blockers each setter that changes a value would compute and draw a region
        // made of one new and one old end.
        const QSignalBlocker a(seFrom), b(seTo);
        // A spin box needs at least one value, so an empty chain still gets the range 1 to 1.
        // ComputeRegion tells that case apart by m_chainLength.
        seFrom->setRange(1, std::max(1, m_chainLength));
        seTo->setRange(1, std::max(1, m_chainLength));
        seFrom->setValue(std::clamp(first, 1, std::max(1, m_chainLength)));
        // The end is limited to between the start and the chain's last residue. In a chain of 100,
        // a request for 90 to 250 becomes 90 to 100, and one for 50 to 20 becomes 50 to 50.
        seTo->setValue(std::clamp(last, seFrom->value(), std::max(1, m_chainLength)));
    }
    ComputeRegion();
}

void TfAAProperties::SetNextRegion(int first, int last)
{
    // Nothing is shown yet: the next TakeCounts uses the pair and limits it to the length of its
    // chain, which is not known here.
    m_nextRegion = std::pair{first, last};
}

void TfAAProperties::ForgetNextRegion()
{
    m_nextRegion.reset();
}

void TfAAProperties::SetRegion(int first, int last)
{
    {
        // Both ends are set silently and then computed once. The boxes themselves limit the values
        // to the range TakeCounts gave them.
        const QSignalBlocker a(seFrom), b(seTo);
        seFrom->setValue(first);
        seTo->setValue(last);
    }
    ComputeRegion();
    FormActivate();
}

int TfAAProperties::RegionFirst() const
{
    // With 80 in the first box and 20 in the second, the region is 20 to 80. Code that needs the
    // region must use RegionFirst and RegionLast and not the boxes.
    return std::min(seFrom->value(), seTo->value());
}

int TfAAProperties::RegionLast() const
{
    return std::max(seFrom->value(), seTo->value());
}

bool TfAAProperties::WholeChain() const
{
    // The >= makes an empty chain count as whole: its region reads 1 to 1 while its length is 0.
    return RegionFirst() == 1 && RegionLast() >= m_chainLength;
}

void TfAAProperties::ComputeRegion()
{
    // A "to" before the "from" is read the other way round.
    const int first = RegionFirst();
    const int last = RegionLast();
    // Positions count from 1 and both ends belong to the region: residues 11 to 30 are substr(10,
    // 20). The view refers to m_chain, which must not change while it is in use.
    const std::string_view residues =
        m_chainLength == 0 ? std::string_view()
                           : std::string_view(m_chain).substr(static_cast<std::size_t>(first - 1),
                                                              static_cast<std::size_t>(last - first + 1));
    // With the extended codes allowed, U and O count with their masses and B, Z, J, X as averages.
    if (m_table)
        Properties = ComputeProperties(residues, *m_table, ChosenPropertyOptions());
    // Needs the ionisable groups from the call above, so it cannot move before it.
    TitrationPoints = TitrationCurve(Properties.Ionizable);
    // The profile with the default settings is prepared here; ShowProfile uses it as it is while
    // the controls stand at those settings.
    ProfilePoints = ResidueProfile(residues, KyteDoolittleScale, 9, 1.0, ProfileMaxPoints);
    Residues.assign(residues);
    ResidueCount = static_cast<int32_t>(residues.size());
    // The profile kept in m_profile is of the previous residues. Its settings may be unchanged, so
    // comparing settings alone would not reveal that.
    m_profileStale = true;
    const bool whole = WholeChain();
    // The title, the page and the saved files' names say which stretch.
    ProteinName = whole ? m_chainName : QStringLiteral("%1 (residues %2-%3)").arg(m_chainName).arg(first).arg(last);
    setWindowTitle(
        whole ? QStringLiteral("Proteins: Properties")
              : QStringLiteral("Proteins: Properties — residues %1–%2 of %3").arg(first).arg(last).arg(m_chainLength));
    btWholeChain->setEnabled(!whole);
}

void TfAAProperties::FormActivate()
{
    // Clears the figures of the previous protein first, since an empty one returns early and
    // writes hardly any cells. The units go too and are written again below.
    sgProperties->ClearColumns(ValueColumn, UnitColumn);
    chTitration->Clear();
    chProfile->Clear();
    ShowProteinName(stProtein);
    // A protein too short for a curve gets a note that says so instead of an empty plot.
    chTitration->SetNote(TitrationPoints.empty() ? QStringLiteral("A titration curve needs at least one residue")
                                                 : QString());

    const TNumberFormat format = NumberFormat();
    const auto set = [this](int row, const std::string& value) {
        sgProperties->SetCell(ValueColumn, row, QText(value));
    };
    for (int row = 1; row < RowCount; ++row)
        sgProperties->SetCell(UnitColumn, row, UnitText(QText(st::PropertyRows[row - 1].Unit)));
    set(RowResidues, GroupedNumberText(ResidueCount, 0, format));
    // The axis ends at the chain's last residue.
    const int offset = RegionFirst() - 1; // profile positions are the chain's
    // For residues 101 to 150 the offset is 100 and the axis runs from 101 to 150. A region of one
    // residue gets a second position, so that the axis has some length.
    chProfile->SetXRangeExact(1 + offset, std::max(ResidueCount, 2) + offset);
    ShowProfile();
    ShowGravy();
    if (Properties.Empty()) {
        // Even without residues the charge row's name has to show the pH, and the row heights that
        // an earlier long formula changed must be reset.
        ShowCharge();
        FitFormulaRow();
        return; // every other figure stays empty
    }

    const TProteinProperties& p = Properties;
    set(RowMolWeight, ValueText(p.MolWeight, 2, format));
    set(RowMonoisotopic, ValueText(p.MonoisotopicMass, 2, format));
    set(RowFormula, p.FormulaText());
    // Measures the text in the formula cell, so it must follow the line that writes it.
    FitFormulaRow();
    set(RowAtoms, GroupedNumberText(static_cast<double>(p.AtomCount), 0, format));
    set(RowNegative, GroupedNumberText(p.NegativeCount, 0, format));
    set(RowPositive, GroupedNumberText(p.PositiveCount, 0, format));
    set(RowExtinctionCystines, GroupedNumberText(static_cast<double>(p.ExtinctionCystines), 0, format));
    set(RowExtinctionReduced, GroupedNumberText(static_cast<double>(p.ExtinctionReduced), 0, format));
    set(RowAbsCystines, ValueText(p.Abs01Cystines, 3, format));
    set(RowAbsReduced, ValueText(p.Abs01Reduced, 3, format));
    if (!p.InstabilityDefined()) {
        // No dipeptide: the index is undefined, and so is the class.
        set(RowInstability, std::string(st::Undefined));
    } else {
        set(RowInstability, ValueText(p.InstabilityIndex, 2, format));
        // Replaces the unit written by the loop above with the class, so it has to come after that
        // loop.
        sgProperties->SetCell(UnitColumn, RowInstability, UnitText(QText(p.Unstable ? st::Unstable : st::Stable)));
    }
    set(RowAliphatic, ValueText(p.AliphaticIndex, 2, format));
    set(RowAromaticity, ValueText(p.Aromaticity, 3, format));
    set(RowHalfLifeMammalian, std::string(p.HalfLifeMammalian));
    set(RowHalfLifeYeast, std::string(p.HalfLifeYeast));
    set(RowHalfLifeEColi, std::string(p.HalfLifeEColi));
    set(RowHelix, ValueText(p.HelixFraction, 3, format));
    set(RowTurn, ValueText(p.TurnFraction, 3, format));
    set(RowSheet, ValueText(p.SheetFraction, 3, format));
    // Fills the two rows not written above, the isoelectric point and the charge, which depend on
    // the chosen pK set.
    ShowCharge();
}

void TfAAProperties::ShowCharge()
{
    const TNumberFormat format = NumberFormat();
    // Brings the pH to the one decimal that the row's name shows, so that the name and the charge
    // belong to the same value.
    const double pH = std::round(sePH->value() * 10.0) / 10.0;
    // Written before the test for an empty protein, because the name has to follow the pH box in
    // that case too.
    sgProperties->SetCell(NameColumn, RowCharge,
                          QLatin1Char(' ') + QText(st::ChargeRowName) + QText(GroupedNumberText(pH, 1, format)));
    if (Properties.Empty()) {
        sgProperties->SetCell(ValueColumn, RowCharge, QString());
        return;
    }
    // With nothing chosen the index is -1, which the clamp turns into the first set. This must
    // stay a reference: the comparisons below go by address, and a copy would never equal
    // BjellqvistPKSet.
    const TPKSet& set =
        PKSets[static_cast<std::size_t>(std::clamp(cobPKSet->currentIndex(), 0, static_cast<int>(PKSets.size()) - 1))];
    const TIonizableGroups groups = IonizableWithPKSet(Properties.Ionizable, set);
    // For BjellqvistPKSet the point and the curve that ComputeRegion worked out are used again;
    // another set needs its own search here and its own curve below.
    const double pI = &set == &BjellqvistPKSet ? Properties.IsoelectricPoint : FindIsoelectricPoint(groups);
    const double charge = NetCharge(groups, pH);
    sgProperties->SetCell(ValueColumn, RowIsoelectric, QText(ValueText(pI, 2, format)));
    sgProperties->SetCell(ValueColumn, RowCharge, QText(ValueText(charge, 2, format)));
    chTitration->SetPoints(ChartPoints(&set == &BjellqvistPKSet ? TitrationPoints : TitrationCurve(groups)));
    chTitration->SetMark(pI, QStringLiteral("pI ") + QText(ValueText(pI, 2, format)));
    chTitration->SetPointMark(QPointF(pH, charge), QStringLiteral("pH ") + QText(GroupedNumberText(pH, 1, format)) +
                                                       QStringLiteral(": ") + QText(ValueText(charge, 2, format)));
}

void TfAAProperties::ChooseScaleFile(QComboBox* box)
{
    // ScaleFileDialog, when it is set, supplies the path in place of the standard dialog. In both
    // cases an empty path means that nothing was chosen, and the box keeps the entry it was
    // already put back to.
    const QString path =
        ScaleFileDialog ? ScaleFileDialog(this)
                        : QFileDialog::getOpenFileName(this, QStringLiteral("Residue scale from a file"), QString(),
                                                       QStringLiteral("Scale files (*.txt *.tsv *.csv);;"
                                                                      "All files (*)"));
    if (path.isEmpty())
        return;
    // The entry made below holds just the address of the scale, so the scale has to stay alive
    // after this result goes out of scope.
    const TScaleFileResult read = ReadScaleFile(QFile::encodeName(path).toStdString());
    if (read.Scale == nullptr) {
        QMessageBox::warning(this, QStringLiteral("Residue scale"), QString::fromStdString(read.Message));
        return;
    }
    // One entry of a file's scale, just after the entry that reads one; the next file replaces it.
    const int fromFile = box->findData(true, FromFileRole);
    // The place is found from the flagged entry and not from a fixed number. The first file
    // inserts a row here and moves the entries after it down by one; later files reuse that row.
    const int at = fromFile + 1;
    const QString title = ViewText(read.Scale->Name);
    if (box->itemData(at, FileScaleRole).toBool()) {
        box->setItemText(at, title);
        box->setItemData(at, ScaleData(*read.Scale), ScaleRole);
    } else {
        // insertItem stores its data under Qt::UserRole, which is ScaleRole, so ScaleAt finds it
        // just as in the branch above.
        box->insertItem(at, title, ScaleData(*read.Scale));
        box->setItemData(at, true, FileScaleRole);
    }
    box->setItemData(at, QDir::toNativeSeparators(path), Qt::ToolTipRole);
    // Setting the index that is already current raises no signal, so without the emit a second
    // file would leave the curve or the GRAVY row on the previous scale.
    if (box->currentIndex() == at)
        emit box->currentIndexChanged(at); // the same entry, another scale
    else
        box->setCurrentIndex(at);
    // Must come last: the handler that runs on the change of index sets this tooltip to the
    // entry's title.
    box->lineEdit()->setToolTip(QDir::toNativeSeparators(path));
}

TPropertyOptions TfAAProperties::ChosenPropertyOptions() const
{
    TPropertyOptions options;
    options.Residues = m_residues;
    options.GravyScale =
        ChosenGravyScale(&ScaleAt(cobGravyScale, cobGravyScale->currentIndex()), cbGravyNormalise->isChecked());
    // At the "no charge" position, -0.1, the option keeps its default and selenocysteine gets no
    // pK.
    if (seSecPK->value() >= 0.0)
        options.SecPK = seSecPK->value();
    return options;
}

void TfAAProperties::ShowGravy()
{
    const TResidueScale& scale = ScaleAt(cobGravyScale, cobGravyScale->currentIndex());
    // Name and unit follow the controls even when there are no residues, so they are written
    // before the test for an empty protein.
    sgProperties->SetCell(NameColumn, RowGravy, QLatin1Char(' ') + QText(st::GravyRowName(&scale)));
    sgProperties->SetCell(UnitColumn, RowGravy,
                          UnitText(cbGravyNormalise->isChecked() ? QText(st::NormalisedUnit) : QString()));
    if (Properties.Empty()) {
        sgProperties->SetCell(ValueColumn, RowGravy, QString());
        return;
    }
    // A scale without a value for any residue of the chain gives no mean.
    sgProperties->SetCell(ValueColumn, RowGravy,
                          QText(std::isnan(Properties.Gravy) ? std::string(st::Undefined)
                                                             : ValueText(Properties.Gravy, 3, NumberFormat())));
}

TProfileSettings TfAAProperties::ChosenProfile() const
{
    TProfileSettings settings;
    // The list's order must be that of TProfileKind, since the index is cast directly. The clamp
    // turns -1 into the first kind and lets four kinds through, so a further one needs a higher
    // bound here.
    settings.Kind = static_cast<TProfileKind>(std::clamp(cobProfileKind->currentIndex(), 0, 3));
    settings.Scale = &ScaleAt(cobScale, cobScale->currentIndex());
    settings.Window = seWindow->value();
    settings.Edge = seEdge->value();
    // Index 1 is "exponential" in the order in which the constructor adds the two models; any
    // other index counts as linear.
    settings.Model = cobEdgeModel->currentIndex() == 1 ? TEdgeModel::Exponential : TEdgeModel::Linear;
    settings.Normalise = cbNormalise->isChecked();
    settings.Angle = seAngle->value();
    // The pK set is passed only together with a pH, so at "formal charges" a change of the pK set
    // leaves these settings equal, and ShowProfile can keep its stored curve.
    if (seProfilePH->value() >= 0.0) {
        settings.PH = seProfilePH->value();
        settings.PKSet = &PKSets[static_cast<std::size_t>(
            std::clamp(cobPKSet->currentIndex(), 0, static_cast<int>(PKSets.size()) - 1))];
    }
    return settings;
}

void TfAAProperties::ShowKindControls()
{
    const TProfileKind kind = ChosenProfile().Kind;
    const bool scale = kind == TProfileKind::Scale;
    // Disabled controls keep their values, so going back to the scale kind brings back the scale,
    // edge weight and model set before.
    for (QWidget* control :
         {static_cast<QWidget*>(lbScale), static_cast<QWidget*>(cobScale), static_cast<QWidget*>(lbEdge),
          static_cast<QWidget*>(seEdge), static_cast<QWidget*>(cobEdgeModel), static_cast<QWidget*>(cbNormalise)})
        control->setEnabled(scale);
    seWindow->setEnabled(kind != TProfileKind::Flexibility);
    seAngle->setVisible(kind == TProfileKind::HMoment);
    seProfilePH->setVisible(kind == TProfileKind::Charge);
}

namespace {

bool SameProfile(const TProfileSettings& a, const TProfileSettings& b)
{
    // NaN is unequal even to itself. Without the second test, settings whose pH is NaN would never
    // match, and the profile would be computed again at every draw.
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return a.Kind == b.Kind && a.Scale == b.Scale && a.Window == b.Window && a.Edge == b.Edge && a.Model == b.Model &&
           a.Normalise == b.Normalise && a.Angle == b.Angle && same(a.PH, b.PH) && a.PKSet == b.PKSet;
}

// The profile's axis title: the scale's as the choice shows it, or the kind's.
QString ProfileTitle(const TProfileSettings& settings, const QString& scaleTitle)
{
    if (settings.Kind != TProfileKind::Scale)
        return QString::fromStdString(ProfileValueTitle(settings));
    return settings.Normalise ? scaleTitle + QStringLiteral(" (0 to 1)") : scaleTitle;
}

} // namespace

void TfAAProperties::ShowProfile()
{
    const TProfileSettings settings = ChosenProfile();
    const int window = settings.Window;
    // These are the settings ComputeRegion used for ProfilePoints. The edge model is not compared,
    // because with an edge weight of 1 there is no rise towards the centre for it to shape.
    const bool standard = settings.Kind == TProfileKind::Scale && settings.Scale == &KyteDoolittleScale &&
                          window == 9 && settings.Edge == 1.0 && !settings.Normalise;
    // Computes again only after a change of residues or settings. A plain redraw, such as a new
    // activation, uses the stored curve.
    if (!standard && (m_profileStale || !SameProfile(m_profileSettings, settings))) {
        m_profile = ResidueProfile(Residues, settings, ProfileMaxPoints);
        m_profileSettings = settings;
        m_profileStale = false;
    }
    // A copy, because the shift below changes the points. Shifting the stored ones would add the
    // offset again at every draw. For a region from residue 101 the offset is 100, so a window
    // centred on its fifth residue is drawn at 105.
    std::vector<TCurvePoint> points = standard ? ProfilePoints : m_profile;
    const int offset = RegionFirst() - 1; // positions in the whole chain
    for (TCurvePoint& point : points)
        point.X += offset;
    const QString title = ProfileTitle(settings, cobScale->itemText(cobScale->currentIndex()));
    // Short axis titles: the y axis leaves room for some 25 characters on a small screen.
    chProfile->SetAxisTitles(QStringLiteral("Residue position (centre of a window of %1)").arg(window), title);
    chProfile->SetNote(points.empty() ? QStringLiteral("A profile needs at least %1 residues").arg(window) : QString());
    chProfile->SetPoints(ChartPoints(points));
    // Kyte and Doolittle's membrane-spanning rule, whichever scale is shown.
    QList<QPointF> bands;
    QStringList stretches;
    // Found anew from the residues and not from the curve, so the bands stay the same whatever
    // scale or window is chosen. Their ends are shifted to chain positions like the curve, or the
    // two would not line up.
    for (const TStretch& stretch : HydrophobicStretches(Residues)) {
        bands.push_back(QPointF(stretch.First + offset, stretch.Last + offset));
        stretches.push_back(QStringLiteral("%1–%2").arg(stretch.First + offset).arg(stretch.Last + offset));
    }
    chProfile->SetBands(bands);
    const QString rule = QStringLiteral("Kyte–Doolittle mean ≥ 1.6 over 19 residues");
    const QString all =
        stretches.isEmpty()
            ? QStringLiteral("No hydrophobic stretch (%1)").arg(rule)
            : QStringLiteral("Hydrophobic stretches (%1): %2").arg(rule, stretches.join(QStringLiteral(", ")));
    // As much as the line holds; all of it in the tooltip and for screen readers.
    stStretches->setText(stStretches->fontMetrics().elidedText(all, Qt::ElideRight, stStretches->width()));
    stStretches->setToolTip(all);
    stStretches->setAccessibleName(all);
}

std::string TfAAProperties::ProfileCsv() const
{
    TTextBuffer out;
    out.Append("position,value\r\n");
    const int offset = RegionFirst() - 1; // positions in the whole chain
    // Computed anew instead of taken from m_profile, which was made with the chart's limit of
    // ProfileMaxPoints. The settings are those of the controls at this moment.
    for (const TCurvePoint& point : ResidueProfile(Residues, ChosenProfile())) {
        AppendInteger(static_cast<int64_t>(point.X) + offset, out);
        out.Append(',');
        // Three decimals, without the number format chosen for the window, whose separators could
        // clash with the comma between the columns.
        AppendFixed(point.Y, 3, out);
        out.Append("\r\n");
    }
    // Copies the text out, since the buffer behind the view ends with this function.
    return std::string(out.View());
}

bool TfAAProperties::SaveProfileCsv()
{
    const QString path =
        AskSavePath(this, QStringLiteral("Save profile values as CSV"), Results().SuggestedPath(chProfile, "csv"),
                    QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"));
    // An empty path means that no file was chosen; the caller gets false and nothing is written.
    if (path.isEmpty())
        return false;
    const std::string text = ProfileCsv();
    return SaveBytes(this, path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void TfAAProperties::FitFormulaRow()
{
    // The grid keeps its size: a formula too wide for the value and unit columns together (a
    // protein of some 150,000 residues) takes two lines, and the other rows give up the room.
    sgProperties->SetLayout(Scale(), {NameWidth, ValueWidth, UnitWidth}, RowHeight);
    // Measured after the layout above has put all rows back to their standard height, so pixels
    // moved by an earlier, longer formula do not add up over several calls.
    const QFontMetricsF metrics(sgProperties->font());
    const double room = sgProperties->columnWidth(ValueColumn) + sgProperties->columnWidth(UnitColumn) - 4;
    if (metrics.horizontalAdvance(sgProperties->Cell(ValueColumn, RowFormula)) <= room)
        return;
    // The height missing for two lines and 2 pixels of space. With a line spacing of 20 and a row
    // of 27 pixels it is 40 + 2 - 27 = 15.
    const int extra = static_cast<int>(std::ceil(2 * metrics.lineSpacing())) + 2 - sgProperties->rowHeight(RowFormula);
    int given = 0;
    // Each pass takes one pixel from each other row, from the top down, until there are enough. A
    // need of 15 is met in the first pass by rows 1 to 16 without the formula's own; three passes
    // give at most 3 * 22 = 66. The title row gives nothing.
    for (int pass = 0; pass < 3 && given < extra; ++pass)
        for (int row = 1; row < RowCount && given < extra; ++row)
            if (row != RowFormula) {
                sgProperties->setRowHeight(row, sgProperties->rowHeight(row) - 1);
                ++given;
            }
    // The row grows by exactly what the others lost, so the sum of the heights stays the same even
    // if less was found than needed.
    sgProperties->setRowHeight(RowFormula, sgProperties->rowHeight(RowFormula) + given);
}

namespace {

// The widths of these columns add up to 530, as do those of the class grid below. Both grids start
// at 8, so a change to one sum makes their right edges differ.
constexpr int PeerNameWidth = 330, PeerValueWidth = 110, PeerUnitWidth = 90;
constexpr int ClassNameWidth = 110, ClassResiduesWidth = 240, ClassCountWidth = 90, ClassPercentWidth = 90;
constexpr int DayhoffCodeWidth = 70, DayhoffNameWidth = 170, DayhoffValueWidth = 150;
// 190 + 10 * 88 makes 1070 design pixels, which from a left edge of 8 still fits the window's
// width of 1100.
constexpr int FamilyWidth = 190, DescriptorWidth = 88, DescriptorColumns = 10;

QString Padded(std::string_view text)
{
    return QLatin1Char(' ') + QText(text);
}

// A title over right-aligned numbers ends where they end, as the Properties' "Value" does.
QString RightTitle(const TStringGrid& grid, const TDesignScale& scale, int width, const QString& title)
{
    // The same count of digits as for the value title of the properties grid: a column of 110 at
    // scale 1 with digits of 9 pixels holds (110 - 4) / 9 = 11 characters, so the title is padded
    // to 10. A longer title is left whole.
    const double digit = QFontMetricsF(grid.font()).horizontalAdvance(QLatin1Char('0'));
    const int characters = static_cast<int>((scale(width) - 4) / digit);
    return title.rightJustified(characters - 1, QLatin1Char(' '));
}

} // namespace

// Creates four grids and writes the texts that stay the same for any protein. The numbers come
// later, from SetResidues and FormActivate.
TfAAPeerValues::TfAAPeerValues(QWidget* parent)
    : TStatisticsForm(QStringLiteral("Proteins: Peer values"), 40, 40, 1100, 996, parent)
{
    namespace st = statistic_texts;
    setObjectName(QStringLiteral("fAAPeerValues"));
    stProtein = NewStaticText(QStringLiteral("stProtein"), 8, 16, 1084);

    // The row count comes from the text table plus the title row, so entry i always stands in row
    // i + 1. The other three grids follow the same rule, and FormActivate relies on it.
    sgPeptide = NewGrid(QStringLiteral("sgPeptide"), 3, 1 + static_cast<int>(st::PeptideRows.size()), 1, 8, 52);
    sgPeptide->SetLayout(Scale(), {PeerNameWidth, PeerValueWidth, PeerUnitWidth}, RowHeight);
    sgPeptide->SetCell(0, 0, Padded(st::PropertyTitles[0]));
    sgPeptide->SetCell(1, 0, RightTitle(*sgPeptide, Scale(), PeerValueWidth, QText(st::PropertyTitles[1])));
    sgPeptide->SetCell(2, 0, Padded(st::PropertyTitles[2]));
    for (std::size_t i = 0; i < st::PeptideRows.size(); ++i)
        sgPeptide->SetCell(0, static_cast<int>(i) + 1, Padded(st::PeptideRows[i].Name));

    sgClasses = NewGrid(QStringLiteral("sgClasses"), 4, 1 + static_cast<int>(st::PeptideClassTexts.size()), 2, 8, 312);
    sgClasses->SetLayout(Scale(), {ClassNameWidth, ClassResiduesWidth, ClassCountWidth, ClassPercentWidth}, RowHeight);
    sgClasses->SetCell(0, 0, Padded(st::PeptideClassTitles[0]));
    sgClasses->SetCell(1, 0, Padded(st::PeptideClassTitles[1]));
    sgClasses->SetCell(2, 0, RightTitle(*sgClasses, Scale(), ClassCountWidth, QText(st::PeptideClassTitles[2])));
    sgClasses->SetCell(3, 0, RightTitle(*sgClasses, Scale(), ClassPercentWidth, QText(st::PeptideClassTitles[3])));
    for (std::size_t i = 0; i < st::PeptideClassTexts.size(); ++i) {
        sgClasses->SetCell(0, static_cast<int>(i) + 1, Padded(st::PeptideClassTexts[i].Name));
        sgClasses->SetCell(1, static_cast<int>(i) + 1, Padded(st::PeptideClassTexts[i].Residues));
    }

    sgDayhoff = NewGrid(QStringLiteral("sgDayhoff"), 3, 1 + static_cast<int>(st::Code3s.size()), 2, 580, 52);
    sgDayhoff->SetLayout(Scale(), {DayhoffCodeWidth, DayhoffNameWidth, DayhoffValueWidth}, RowHeight);
    sgDayhoff->SetCell(0, 0, Padded(st::DayhoffTitles[0]));
    sgDayhoff->SetCell(1, 0, Padded(st::DayhoffTitles[1]));
    sgDayhoff->SetCell(2, 0, RightTitle(*sgDayhoff, Scale(), DayhoffValueWidth, QText(st::DayhoffTitles[2])));
    for (std::size_t i = 0; i < st::Code3s.size(); ++i) {
        sgDayhoff->SetCell(0, static_cast<int>(i) + 1, Padded(st::Code3s[i]));
        sgDayhoff->SetCell(1, static_cast<int>(i) + 1, Padded(st::AminoAcidNames[i]));
    }

    sgDescriptors = NewGrid(QStringLiteral("sgDescriptors"), 1 + DescriptorColumns,
                            1 + static_cast<int>(st::DescriptorFamilies.size()), 1, 8, 640);
    // One width for the family names and ten for the values, written out one by one, so a change
    // of DescriptorColumns needs a matching change of this list.
    sgDescriptors->SetLayout(Scale(),
                             {FamilyWidth, DescriptorWidth, DescriptorWidth, DescriptorWidth, DescriptorWidth,
                              DescriptorWidth, DescriptorWidth, DescriptorWidth, DescriptorWidth, DescriptorWidth,
                              DescriptorWidth},
                             RowHeight);
    sgDescriptors->SetCell(0, 0, Padded(st::DescriptorFamilyTitle));
    for (int k = 1; k <= DescriptorColumns; ++k)
        sgDescriptors->SetCell(k, 0, RightTitle(*sgDescriptors, Scale(), DescriptorWidth, QString::number(k)));
    for (std::size_t i = 0; i < st::DescriptorFamilies.size(); ++i)
        sgDescriptors->SetCell(0, static_cast<int>(i) + 1, Padded(st::DescriptorFamilies[i].Name));

    btClose = NewCloseButton(998, 956);
}

void TfAAPeerValues::TakeCounts(const THandOff& handOff)
{
    // The way in for a direct hand-off; the button of the properties window calls SetResidues
    // itself. The copy is replaced by the decoded residues when the sequence is in 3-letter codes
    // or may hold lower case.
    std::string residues(handOff.ProteinSeq);
    if (handOff.Options.Code3 || handOff.Options.LowercaseCode1)
        residues = DecodeResidues(handOff.ProteinSeq, handOff.Options, handOff.AminoAcids);
    // Only the mass is taken from the properties computed here, so the GRAVY scale and the Sec pK
    // stay at their defaults.
    TPropertyOptions options;
    options.Residues = handOff.Options.Residues;
    SetResidues(residues, ComputeProperties(residues, handOff.AminoAcids, options).MolWeight,
                handOff.Options.Residues == TResidueSet::Extended, ProteinName);
}

void TfAAPeerValues::SetResidues(std::string_view residues, double molWeight, bool extended, const QString& name)
{
    // Stores the results without drawing anything; the grids change at the next FormActivate. The
    // residues themselves are not kept, only what is computed from them.
    TPeptideOptions options;
    options.Extended = extended;
    Peptide = ComputePeptideProperties(residues, molWeight, options);
    ProteinName = name;
    ResidueCount = Peptide.ResidueCount;
}

void TfAAPeerValues::FormActivate()
{
    namespace st = statistic_texts;
    ShowProteinName(stProtein);
    sgPeptide->ClearColumns(1, 2);
    sgClasses->ClearColumns(2, 3);
    sgDayhoff->ClearColumns(2, 2);
    sgDescriptors->ClearColumns(1, DescriptorColumns);
    for (std::size_t i = 0; i < st::PeptideRows.size(); ++i)
        sgPeptide->SetCell(2, static_cast<int>(i) + 1, UnitText(QText(st::PeptideRows[i].Unit)));
    const TPeptideProperties& p = Peptide;
    // Also keeps the percentages below from dividing by a count of 0.
    if (p.ResidueCount == 0)
        return; // every figure stays empty
    const TNumberFormat format = NumberFormat();
    // Paired with PeptideRows by position, so the order here must be that of the rows. The
    // optionals let an undefined value through to the loop, which writes the "undefined" text for
    // it; the mean flexibility becomes one only if its flag is set.
    const std::array<std::optional<double>, st::PeptideRows.size()> values{
        p.AvgResidueWeight, p.FormalCharge,
        p.SolubilityCV,     p.InclusionBodyProbability,
        p.BomanIndex,       p.HMomentAlpha,
        p.HMomentBeta,      p.FlexibilityDefined ? std::optional<double>(p.FlexibilityMean) : std::nullopt};
    for (std::size_t i = 0; i < values.size(); ++i)
        sgPeptide->SetCell(1, static_cast<int>(i) + 1,
                           values[i] ? QText(ValueText(*values[i], st::PeptideRows[i].Decimals, format))
                                     : QText(st::Undefined));
    // A class's share is taken of all residues, not of the sum of the classes.
    for (std::size_t i = 0; i < p.Classes.size(); ++i) {
        sgClasses->SetCell(2, static_cast<int>(i) + 1, QText(GroupedNumberText(p.Classes[i], 0, format)));
        sgClasses->SetCell(3, static_cast<int>(i) + 1,
                           QText(PercentText(Percentage(p.Classes[i], p.ResidueCount), format)));
    }
    // Written from row 1 on, beside the codes and names the constructor took from Code3s, so the
    // values must come in that order.
    for (std::size_t i = 0; i < p.DayhoffStat.size(); ++i)
        sgDayhoff->SetCell(2, static_cast<int>(i) + 1, QText(ValueText(p.DayhoffStat[i], 3, format)));
    // Runs on through all families, because the descriptors lie in one flat list. If the first
    // family had 3 values they would be 0 to 2, and the second would begin at 3. The counts must
    // therefore match the list's order and length, and none may exceed DescriptorColumns; a
    // shorter family leaves its last cells empty.
    std::size_t d = 0;
    for (std::size_t i = 0; i < st::DescriptorFamilies.size(); ++i)
        for (int k = 1; k <= st::DescriptorFamilies[i].Count; ++k, ++d)
            sgDescriptors->SetCell(k, static_cast<int>(i) + 1,
                                   QText(ValueText(p.Descriptors[d], st::DescriptorDecimals, format)));
}

#pragma once

#include "peptide_properties.h"
#include "properties.h"
#include "residue_scales.h"
#include "statistics_form.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineSeries;
class QSpinBox;
class QPushButton;
class TLineChart;
class TStringGrid;

// The peer values of the Properties' protein or region, opened from it: pepstats' and the peptide
// literature's values, pepstats' classes, the DayhoffStat of the 20 and the mean residue
// descriptors, with the texts and the decimals of the page and the rows.
class TfAAPeerValues : public TStatisticsForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAAPeerValues)

public:
    // Input field: the values, computed once per hand-off or per SetResidues.
    TPeptideProperties Peptide;

    QLabel* stProtein;
    TStringGrid* sgPeptide;
    TStringGrid* sgClasses;
    TStringGrid* sgDayhoff;
    TStringGrid* sgDescriptors;
    QPushButton* btClose;

    // The values of these residues (upper-case one-letter codes) and this name.
    void SetResidues(std::string_view residues, double molWeight, bool extended, const QString& name);
};

class TfAAProperties : public TStatisticsForm {
    Q_OBJECT
    ORMIDEX_STATISTICS_WINDOW(TfAAProperties)

public:
    // Input fields, written by the hand-off with ResidueCount and ProteinName: the properties and
    // the two curves, computed from the sequence once per hand-off, and the residues, for a
    // profile on another scale or window.
    TProteinProperties Properties;
    std::vector<TCurvePoint> TitrationPoints; // net charge against pH 0..14, Bjellqvist's pKs
    std::vector<TCurvePoint> ProfilePoints;   // Kyte–Doolittle, window 9, thinned
    std::string Residues;                     // upper-case one-letter codes

    QLabel* stProtein;
    // The pK set of the pI, the net charge and the titration curve, and the pH of the net charge,
    // marked on the curve; changing either recomputes them in place.
    QLabel* lbPKSet;
    QComboBox* cobPKSet;
    QLabel* lbPH;
    QDoubleSpinBox* sePH;
    // GRAVY's scale, as the profile's scale choice lists them, and the scale mapped onto 0 to 1
    // (as --gravy-scale and --gravy-normalise); changing either recomputes the GRAVY row.
    QLabel* lbGravyScale;
    QComboBox* cobGravyScale;
    QCheckBox* cbGravyNormalise;
    // Selenocysteine's side-chain pK in the pI, the charge and the curve (as --sec-pka), or none
    // (the lowest value); offered with the extended codes only.
    QLabel* lbSecPK;
    QDoubleSpinBox* seSecPK;
    // What each window of the profile gives: a scale's weighted mean, the flexibility, the
    // hydrophobic moment or the charge (as ormidex-stats profile --kind).
    QLabel* lbProfileKind;
    QComboBox* cobProfileKind;
    // The scale and the window (odd, 3 to 41) of the profile. The scales: the 15 named ones, then
    // every AAindex index; typing lists those whose accession or description holds every word.
    QLabel* lbScale;
    QComboBox* cobScale;
    QLabel* lbWindow;
    QSpinBox* seWindow;
    // The weight of the window's end residues, rising to 1 at its centre linearly or by the same
    // factor each step, and the scale mapped onto 0 to 1 (as --edge, --edge-model, --normalise).
    QLabel* lbEdge;
    QDoubleSpinBox* seEdge;
    QComboBox* cobEdgeModel;
    QCheckBox* cbNormalise;
    // The hydrophobic moment's angle, and the pH of the charge (its lowest value: pepstats' formal
    // charges, as EMBOSS charge takes them).
    QDoubleSpinBox* seAngle;
    QDoubleSpinBox* seProfilePH;
    // The stretches that may span a membrane, shaded on the profile and listed here.
    QLabel* stStretches;
    // The stretch of the chain every value is of (1-based, first and last residue), the whole
    // chain by default; the title and the saved files' names say which.
    QLabel* lbRegion;
    QSpinBox* seFrom;
    QLabel* lbRegionTo;
    QSpinBox* seTo;
    QPushButton* btWholeChain;
    // Opens the peer values of the protein or region shown.
    QPushButton* btPeerValues;
    TfAAPeerValues* fAAPeerValues;
    TStringGrid* sgProperties;
    TLineChart* chTitration;
    QLineSeries* chlineTitration;
    TLineChart* chProfile;
    QLineSeries* chlineProfile;
    QPushButton* btClose;

    // The region of the next hand-off (a selection in the main window's field); cleared by it.
    void SetNextRegion(int first, int last);
    void ForgetNextRegion();
    void SetRegion(int first, int last);
    int RegionFirst() const;
    int RegionLast() const;
    bool WholeChain() const;

    // The profile's values, every window, as `ormidex-stats profile --format csv` writes them
    // without its id column: "position,value".
    std::string ProfileCsv() const;
    bool SaveProfileCsv();
    // The profile the controls choose.
    TProfileSettings ChosenProfile() const;

    // The options of the properties: the residue set of the hand-off, the chosen GRAVY scale and
    // selenocysteine's pK.
    TPropertyOptions ChosenPropertyOptions() const;

    // "From a file…" in either scale choice: asks for a scale file (through ScaleFileDialog when
    // set, for tests; else a file dialog) and chooses its scale, or says why the file is refused
    // and keeps the choice.
    void ChooseScaleFile(QComboBox* box);
    std::function<QString(QWidget* parent)> ScaleFileDialog;

private:
    void FitFormulaRow();
    // The GRAVY row: its name and unit for the chosen scale, and its value.
    void ShowGravy();
    // The pI, the net charge row and the titration curve with the chosen pK set and pH.
    void ShowCharge();
    // The profile with the chosen scale and window, computed again only when they or the protein
    // changed.
    void ShowProfile();

    // The properties, curves and residues of the region, from the whole chain's residues.
    void ComputeRegion();

    std::string m_chain;                            // every residue, upper-case one-letter codes
    const TAminoAcids* m_table = nullptr;           // of the last hand-off
    TResidueSet m_residues = TResidueSet::Standard; // of the last hand-off: the extended codes allowed or not
    QString m_chainName;                            // the protein's name without the region
    int32_t m_chainLength = 0;
    std::optional<std::pair<int, int>> m_nextRegion;
    // The controls that belong to the kind shown, enabled, the others not.
    void ShowKindControls();

    std::vector<TCurvePoint> m_profile; // of m_profileSettings
    TProfileSettings m_profileSettings;
    bool m_profileStale = true;
};

extern TfAAProperties* fAAProperties;

#pragma once

#include "amino_acids.h"
#include "protein.h"
#include "protein_field.h"

#include <QList>
#include <QMainWindow>

#include <optional>
#include <string>
#include <utility>

class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class TPopupNotifier;
class TDesignScale;
class TfProteome;
struct TProteomeSettings;

// The main window: the protein field, the choice of statistic and coding, Load, Clear and
// Counts, and the menu. It owns the amino-acid table, the prepared protein and the counters.
class TfOrmidex : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfOrmidex)

public:
    // Builds the window and wires it; FormCreate, called next, reads what it starts with.
    explicit TfOrmidex(QWidget* parent = nullptr);

    QMenuBar* mMenu;
    QMenu* mFile;
    QAction* mFileOpenProteome;
    QMenu* mFileRecent; // the last files loaded or opened as proteomes
    QAction* mFileExit;
    QMenu* mSettings;
    QAction* mSettingsCode1LC;
    QAction* mSettingsCode3UC;
    // Counts accepts the extended residue set too (the statistics windows show the 20 amino acids).
    QAction* mSettingsExtendedCodes;
    // For the Proteome windows only: the residue set and the pK set of their rows.
    QMenu* mSettingsResidues;
    QAction* mSettingsResiduesStandard;
    QAction* mSettingsResiduesExtended;
    QMenu* mSettingsPKSet;
    QList<QAction*> mSettingsPKSets; // in the order of the core's pK sets
    QMenu* mHelp;
    QAction* mHelpHelp;
    QAction* mHelpAbout;
    QLabel* Label1;
    QComboBox* cobStatistics;
    QLabel* Label2;
    TProteinField* edProtein;
    QRadioButton* rbCode1;
    QRadioButton* rbCode3;
    QPushButton* btLoad;
    QPushButton* btClear;
    QPushButton* btCounts;
    QFileDialog* dlgOpen;
    TPopupNotifier* pnHelp;

    // Reads `dataFile` into the table and the settings kept from the last run.
    void FormCreate(const std::string& dataFile = "aa.txt");
    void mFileExitClick();
    void mSettingsCode1LCClick();
    void mSettingsCode3UCClick();
    void mHelpHelpClick();
    void mHelpAboutClick();
    void btLoadClick();
    void btClearClick();
    void btCountsClick();
    void edProteinChange();

    // The open dialog's initial directory: empty until the first Load.
    QString dlgOpenInitialDir() const { return m_dlgOpenInitialDir; }
    // Replaces the protein text by a file's lines, as one step that Ctrl+Z takes back; false, with
    // the box shown, when it cannot be read. The box adds the system's reason where `sayWhy`: a
    // file named on the command line was never seen in a dialog.
    // A file of more than one FASTA record asks first whether to open it as a proteome instead.
    bool LoadProteinFile(const QString& fileName, bool sayWhy = false);

    void mFileOpenProteomeClick();
    void FillRecentMenu();
    // Opens a window of its own for the file's proteins.
    TfProteome* OpenProteome(const QString& fileName);
    // The residues the field's selection covers (1-based, first and last), as Counts reads the
    // text; none without a selection of residues.
    std::optional<std::pair<int, int>> SelectedRegion() const;
    // Counts for Properties, of the residues first to last alone.
    void CountRegionProperties(int first, int last);
    // What the Settings menu gives a Proteome window to read with; a change reads the open ones again.
    TProteomeSettings ProteomeSettings() const;
    // A protein sent from a proteome: it replaces the field's text as one step that Ctrl+Z takes
    // back; with a statistic, Counts runs for it.
    void ReceiveProtein(const QString& fasta, std::optional<TStatistic> statistic);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TfOrmidexProbe; // tests read the private state

    // The constructor's steps: the menu bar, the controls on their client area (returned), and
    // the signals, shortcuts and drops that tie them to the commands.
    void CreateMenus();
    QWidget* CreateControls(const TDesignScale& scale);
    void ConnectControls();
    void ShowNote(const QString& title, const QString& text);
    // `utf8` with its lines ending in LF, CR LF or CR.
    void ReplaceProteinText(QByteArrayView utf8);
    void SelectRefusedCode(const TWalkError& error);
    // Hands the counts to the statistic's window and shows it modally.
    void HandOff(TStatistic statistic, const TWalkOptions& options, std::string_view residues);

    TCounterBlock Counters; // ResidueCount, TotalMolWeight and the count arrays
    std::string ProteinName;
    bool ProteinChanged = false;
    std::string ProteinSeq;
    TAminoAcids AminoAcids;

    QString m_dlgOpenInitialDir;
};

extern TfOrmidex* fOrmidex;

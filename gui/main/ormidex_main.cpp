#include "ormidex_main.h"

#include "compressed_stream.h"
#include "design.h"
#include "message_boxes.h"
#include "ormidex_properties.h"
#include "popup_notifier.h"
#include "proteome_window.h"
#include "record_walk.h"
#include "remembered.h"
#include "source_position.h"
#include "statistics_form.h"
#include "statistics_windows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QAbstractItemView>
#include <QActionGroup>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTextCursor>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

TfOrmidex* fOrmidex = nullptr;

namespace {

template <typename T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The one local file a drag carries; empty for anything else, which the field takes as text or refuses.
QString DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    return urls.size() == 1 && urls.front().isLocalFile() ? urls.front().toLocalFile() : QString();
}

// True when the file is plain text with no more than one record header ('>' at its start or
// after a line end): the common file of one protein, which so needs no count of its records.
// The count reads each record whole, which for one long protein would take the memory of the
// protein's text once more, just before the field takes it.
bool AtMostOneHeader(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    int headers = 0;
    char before = '\n';
    bool first = true;
    for (qint64 n; (n = file.read(piece.data(), piece.size())) > 0;) {
        if (first &&
            CompressionOf(std::string_view(piece.constData(), static_cast<std::size_t>(n))) != TCompression::None)
            return false; // gzip, xz, zstd or bzip2: the count decompresses it
        first = false;
        const char* const begin = piece.constData();
        for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '>', begin + n - at))); ++at) {
            const char previous = at == begin ? before : at[-1];
            if ((previous == '\n' || previous == '\r') && ++headers > 1)
                return false;
        }
        before = begin[n - 1];
    }
    return file.error() == QFileDevice::NoError;
}

} // namespace

TfOrmidex::TfOrmidex(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fOrmidex"));
    setWindowTitle(QStringLiteral("Proteins: Amino acids statistics"));
    CreateMenus();
    const TDesignScale scale = WindowScale(this, QSize(1079, 348), mMenu->sizeHint().height());
    QWidget* client = CreateControls(scale);
    ConnectControls();
    setFixedSize(client->width(), client->height() + mMenu->sizeHint().height());
    PlaceWindow(this, scale, 249, 143);
}

void TfOrmidex::CreateMenus()
{
    mMenu = Named(menuBar(), "mMenu");
    mFile = Named(mMenu->addMenu(QStringLiteral("&File")), "mFile");
    mFileOpenProteome = Named(mFile->addAction(QStringLiteral("Open &proteome…")), "mFileOpenProteome");
    mFileOpenProteome->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    mFileRecent = Named(mFile->addMenu(QStringLiteral("Open &recent")), "mFileRecent");
    mFile->addSeparator();
    mFileExit = Named(mFile->addAction(QStringLiteral("E&xit")), "mFileExit");
    mSettings = Named(mMenu->addMenu(QStringLiteral("&Settings")), "mSettings");
    mSettingsCode1LC =
        Named(mSettings->addAction(QStringLiteral("Allow &lowercase 1-letter codes")), "mSettingsCode1LC");
    mSettingsCode1LC->setCheckable(true);
    mSettingsCode3UC =
        Named(mSettings->addAction(QStringLiteral("Allow all &uppercase 3-letter codes")), "mSettingsCode3UC");
    mSettingsCode3UC->setCheckable(true);
    mSettingsCode3UC->setChecked(true);
    // Off at start: Counts then refuses these codes as it always has.
    mSettingsExtendedCodes =
        Named(mSettings->addAction(QStringLiteral("Allow U, O, B, Z, J, X and a final &*")), "mSettingsExtendedCodes");
    mSettingsExtendedCodes->setCheckable(true);
    // Additions that only the Proteome windows read.
    mSettings->addSeparator();
    mSettingsResidues = Named(mSettings->addMenu(QStringLiteral("&Residue set for proteomes")), "mSettingsResidues");
    auto* residues = new QActionGroup(this);
    mSettingsResiduesStandard = Named(mSettingsResidues->addAction(QStringLiteral("&Standard: the 20 amino acids")),
                                      "mSettingsResiduesStandard");
    mSettingsResiduesExtended =
        Named(mSettingsResidues->addAction(QStringLiteral("&Extended: also U, O, B, Z, J, X and a final *")),
              "mSettingsResiduesExtended");
    for (QAction* action : {mSettingsResiduesStandard, mSettingsResiduesExtended}) {
        action->setCheckable(true);
        residues->addAction(action);
    }
    // Real proteomes hold selenocysteine, X and the stops of translated genes.
    mSettingsResiduesExtended->setChecked(true);
    mSettingsPKSet = Named(mSettings->addMenu(QStringLiteral("p&K set for proteomes")), "mSettingsPKSet");
    auto* pkSets = new QActionGroup(this);
    for (const TPKSet& set : PKSets) {
        QAction* action =
            mSettingsPKSet->addAction(QString::fromLatin1(set.Name.data(), static_cast<qsizetype>(set.Name.size())));
        action->setCheckable(true);
        action->setChecked(&set == &BjellqvistPKSet);
        pkSets->addAction(action);
        mSettingsPKSets.append(action);
    }
    mHelp = Named(mMenu->addMenu(QStringLiteral("&Help")), "mHelp");
    mHelpHelp = Named(mHelp->addAction(QStringLiteral("&Help")), "mHelpHelp");
    mHelpAbout = Named(mHelp->addAction(QStringLiteral("&About")), "mHelpAbout");
}

QWidget* TfOrmidex::CreateControls(const TDesignScale& scale)
{
    auto* client = new QWidget(this);
    client->setFixedSize(scale(1079), scale(348));
    setCentralWidget(client);

    Label1 = Named(new QLabel(QStringLiteral("Statistics &graph for "), client), "Label1");
    PlaceAt(Label1, scale, 16, 20, 146, 23);

    cobStatistics = Named(new QComboBox(client), "cobStatistics");
    for (const std::string_view name : StatisticNames)
        cobStatistics->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    cobStatistics->setCurrentIndex(0);
    cobStatistics->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    PlaceAt(cobStatistics, scale, 168, 16, 160, 31);

    Label2 = Named(new QLabel(QStringLiteral("Proteine:"), client), "Label2");
    PlaceAt(Label2, scale, 16, 64, 68, 23);
    Label1->setBuddy(cobStatistics); // Alt+G: the list is skipped by Tab, but not out of reach

    edProtein = Named(new TProteinField(client), "edProtein");
    edProtein->setFont(FixedPitchFont(scale, 15)); // the columns of a pasted database entry line up
    edProtein->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edProtein->setTabChangesFocus(true); // a typed tab would only be refused by Counts as an invisible code
    edProtein->setAccessibleName(QStringLiteral("Protein"));
    edProtein->setAccessibleDescription(
        QStringLiteral("The protein sequence: residue codes, or FASTA text whose first line is a \">\" header"));
    PlaceAt(edProtein, scale, 16, 96, 912, 241);
    Label2->setBuddy(edProtein);

    rbCode1 = Named(new QRadioButton(QStringLiteral(" 1-letter code"), client), "rbCode1");
    rbCode1->setChecked(true);
    PlaceAt(rbCode1, scale, 944, 104, 127, 27);
    rbCode3 = Named(new QRadioButton(QStringLiteral(" 3-letter code"), client), "rbCode3");
    PlaceAt(rbCode3, scale, 944, 138, 127, 27);
    for (QRadioButton* button : {rbCode1, rbCode3}) { // the style's indicator is wider than the design's
        button->setFont(DesignFont(scale, 17));
        button->resize(std::min(std::max(button->width(), button->sizeHint().width()), client->width() - button->x()),
                       button->height());
    }
    // The blank before the captions lines them up on screen; a screen reader reads them without it.
    rbCode1->setAccessibleName(rbCode1->text().trimmed());
    rbCode3->setAccessibleName(rbCode3->text().trimmed());
    auto* coding = new QButtonGroup(this);
    coding->addButton(rbCode1);
    coding->addButton(rbCode3);

    btLoad = Named(new QPushButton(QStringLiteral("Load"), client), "btLoad");
    PlaceAt(btLoad, scale, 976, 192, 94, 31);
    btClear = Named(new QPushButton(QStringLiteral("Clear"), client), "btClear");
    PlaceAt(btClear, scale, 976, 240, 94, 31);
    btCounts = Named(new QPushButton(QStringLiteral("Counts"), client), "btCounts");
    PlaceAt(btCounts, scale, 976, 306, 94, 31);
    FitCaptions({Label1, cobStatistics, Label2, rbCode1, rbCode3}, DesignFont(scale, 17));
    FitCaptions({btLoad, btClear}, DesignFont(scale, 15));
    FitCaptions({btCounts}, DesignFont(scale, 15, true));

    dlgOpen = Named(new QFileDialog(this), "dlgOpen");
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    pnHelp = Named(new TPopupNotifier(this), "pnHelp");

    return client;
}

void TfOrmidex::ConnectControls()
{
    connect(mFileRecent, &QMenu::aboutToShow, this, &TfOrmidex::FillRecentMenu);
    // Alt and the underlined letters reach every item; F10 opens the first menu, as on most desktops.
    auto* openMenu = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(openMenu, &QShortcut::activated, this, [this] { mMenu->setActiveAction(mFile->menuAction()); });
    // Ctrl+Return presses Counts from anywhere in the window, the protein field included.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto* counts = new QShortcut(QKeySequence(keys), this);
        connect(counts, &QShortcut::activated, this, [this] {
            if (btCounts->isEnabled())
                btCounts->click();
        });
    }

    connect(mFileOpenProteome, &QAction::triggered, this, &TfOrmidex::mFileOpenProteomeClick);
    connect(mFileExit, &QAction::triggered, this, &TfOrmidex::mFileExitClick);
    connect(mSettingsCode1LC, &QAction::triggered, this, &TfOrmidex::mSettingsCode1LCClick);
    connect(mSettingsCode3UC, &QAction::triggered, this, &TfOrmidex::mSettingsCode3UCClick);
    // Every setting a proteome's rows depend on reads the open Proteome windows again.
    const auto applyToProteomes = [this] {
        const TProteomeSettings settings = ProteomeSettings();
        for (TfProteome* window : findChildren<TfProteome*>(Qt::FindDirectChildrenOnly))
            window->SetSettings(settings);
    };
    for (QAction* action : {mSettingsCode1LC, mSettingsCode3UC, mSettingsResiduesStandard, mSettingsResiduesExtended})
        connect(action, &QAction::toggled, this, applyToProteomes);
    for (QAction* action : std::as_const(mSettingsPKSets))
        connect(action, &QAction::toggled, this, [applyToProteomes](bool on) {
            if (on) // the set left is unchecked too
                applyToProteomes();
        });
    connect(mHelpHelp, &QAction::triggered, this, &TfOrmidex::mHelpHelpClick);
    connect(mHelpAbout, &QAction::triggered, this, &TfOrmidex::mHelpAboutClick);
    connect(btLoad, &QPushButton::clicked, this, &TfOrmidex::btLoadClick);
    connect(btClear, &QPushButton::clicked, this, &TfOrmidex::btClearClick);
    connect(btCounts, &QPushButton::clicked, this, &TfOrmidex::btCountsClick);
    connect(edProtein, &QPlainTextEdit::textChanged, this, &TfOrmidex::edProteinChange);
    // A selection of residues can go to the Properties window as its region.
    connect(edProtein, &TProteinField::ContextMenuAboutToShow, this, [this](QMenu* menu) {
        const std::optional<std::pair<int, int>> region = SelectedRegion();
        if (!region)
            return;
        menu->addSeparator();
        QAction* action =
            menu->addAction(QStringLiteral("Pr&operties of residues %1–%2").arg(region->first).arg(region->second));
        action->setObjectName(QStringLiteral("mnRegionProperties"));
        connect(action, &QAction::triggered, this,
                [this, region] { CountRegionProperties(region->first, region->second); });
    });

    // A file dropped anywhere on the window, the text field included, is loaded as Load does.
    setAcceptDrops(true);
    installEventFilter(this);
    edProtein->viewport()->installEventFilter(this);
    edProtein->installEventFilter(this); // Ctrl+Shift+Z
}

void TfOrmidex::FormCreate(const std::string& dataFile)
{
    // The settings hold between runs.
    RememberChecked(mSettingsCode1LC, QStringLiteral("settings/lowercaseCode1"));
    RememberChecked(mSettingsCode3UC, QStringLiteral("settings/uppercaseCode3"));
    RememberChoice({mSettingsResiduesStandard, mSettingsResiduesExtended}, QStringLiteral("proteome/residues"));
    RememberChoice(mSettingsPKSets, QStringLiteral("proteome/pkSet"));
    WritePresetAminoAcids(AminoAcids);
    const TLoadResult loaded = LoadAminoAcids(AminoAcids, dataFile);
    if (!loaded.Ok)
        ShowUnhandledError(this, QString::fromStdString(loaded.Message)); // start-up goes on
    ProteinChanged = false;
}

void TfOrmidex::mFileExitClick()
{
    close();
}

// A checkable action already flips its own state when triggered; the handlers only receive it.
void TfOrmidex::mSettingsCode1LCClick() {}

void TfOrmidex::mSettingsCode3UCClick() {}

void TfOrmidex::ShowNote(const QString& title, const QString& text)
{
    if (pnHelp->isVisible())
        pnHelp->hide();
    pnHelp->SetTitle(title);
    pnHelp->SetText(text);
    pnHelp->ShowNote();
}

void TfOrmidex::mHelpHelpClick()
{
    ShowNote(QStringLiteral("Ormidex Help."),
             QStringLiteral("Choose the desired classification, enter a protein or load one from file (raw data ") +
                 QStringLiteral("or FASTA), select the appropriate amino acid coding (1 or 3 letters) and push the ") +
                 QStringLiteral("\"Counts\" button. Use the \"Settings\" menu to allow lowercase 1-letter codes."));
}

void TfOrmidex::mHelpAboutClick()
{
    ShowNote(QStringLiteral("About Ormidex."),
             QStringLiteral("Quantitative protein statistics, graphing amino acids by number, class, volume, ") +
                 QStringLiteral("charge, polarity, hydropathy, diet-requirements and metabolism.\r\r") +
                 QStringLiteral("Version 1.0, September 2018."));
}

void TfOrmidex::btLoadClick()
{
    if (m_dlgOpenInitialDir.isEmpty()) {
        m_dlgOpenInitialDir = QDir::currentPath();
        dlgOpen->setDirectory(m_dlgOpenInitialDir);
    }
    // The file name's completion list is a pop-up window of its own. It may still be up when Return
    // closes the dialog, or come up later, when the folder's listing arrives after the name was
    // typed; over a closed dialog it would only swallow the next click on this window. It shows
    // only while the dialog does.
    for (QCompleter* completer : dlgOpen->findChildren<QCompleter*>())
        completer->popup()->installEventFilter(this);
    const int answer = dlgOpen->exec();
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
        popup->hide();
        QWidget* next = QApplication::activePopupWidget();
        popup = next != popup ? next : nullptr;
    }
    if (answer != QDialog::Accepted || dlgOpen->selectedFiles().isEmpty())
        return;
    LoadProteinFile(dlgOpen->selectedFiles().constFirst());
}

void TfOrmidex::mFileOpenProteomeClick()
{
    if (m_dlgOpenInitialDir.isEmpty())
        m_dlgOpenInitialDir = QDir::currentPath();
    const QString fileName = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open proteome"), m_dlgOpenInitialDir,
        QStringLiteral("FASTA files (*.fa *.fasta *.faa *.fas *.fa.gz *.fasta.gz *.faa.gz *.fa.xz *.faa.xz *.fa.zst "
                       "*.faa.zst *.fa.bz2 *.faa.bz2);;All files (*)"));
    if (!fileName.isEmpty())
        OpenProteome(fileName);
}

TfProteome* TfOrmidex::OpenProteome(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable()) {
        ShowUnhandledError(this, QStringLiteral("Unable to open file \"%1\"").arg(fileName));
        return nullptr;
    }
    auto* window = new TfProteome(fileName, AminoAcids, ProteomeSettings(), this);
    AddRecentFile({fileName, true});
    connect(window, &TfProteome::SendProtein, this, &TfOrmidex::ReceiveProtein);
    window->FormCreate();
    window->show();
    return window;
}

TProteomeSettings TfOrmidex::ProteomeSettings() const
{
    TProteomeSettings settings;
    settings.Walk = {false, mSettingsCode1LC->isChecked(), mSettingsCode3UC->isChecked(),
                     mSettingsResiduesExtended->isChecked() ? TResidueSet::Extended : TResidueSet::Standard};
    for (qsizetype i = 0; i < mSettingsPKSets.size(); ++i)
        if (mSettingsPKSets[i]->isChecked())
            settings.PKSet = &PKSets[static_cast<std::size_t>(i)];
    return settings;
}

void TfOrmidex::ReceiveProtein(const QString& fasta, std::optional<TStatistic> statistic)
{
    ReplaceProteinText(fasta.toUtf8());
    raise();
    activateWindow();
    if (statistic) {
        cobStatistics->setCurrentIndex(static_cast<int>(*statistic));
        btCountsClick();
    }
}

bool TfOrmidex::LoadProteinFile(const QString& fileName, bool sayWhy)
{
    // A list of proteins would only be refused by Counts at its second header.
    if (QFileInfo(fileName).isFile() && !AtMostOneHeader(fileName)) {
        const int64_t records = CountFastaRecords(QFile::encodeName(fileName).toStdString());
        if (records > 1) {
            QMessageBox question(
                QMessageBox::Question, QStringLiteral("Proteome"),
                QStringLiteral("%1 holds %2 proteins. Open it as a proteome?")
                    .arg(QFileInfo(fileName).fileName(), QLocale().toString(static_cast<qlonglong>(records))),
                QMessageBox::NoButton, this);
            question.setObjectName(QStringLiteral("dlgProteomeQuestion"));
            QPushButton* open = question.addButton(QStringLiteral("Open as proteome"), QMessageBox::AcceptRole);
            open->setObjectName(QStringLiteral("btOpenAsProteome"));
            QPushButton* text = question.addButton(QStringLiteral("Load as text"), QMessageBox::ActionRole);
            text->setObjectName(QStringLiteral("btLoadAsText"));
            question.addButton(QMessageBox::Cancel);
            question.setDefaultButton(open);
            question.exec();
            if (question.clickedButton() == open)
                return OpenProteome(fileName) != nullptr;
            if (question.clickedButton() != text)
                return false;
        }
    }

    // Far beyond any protein; the text field would need gigabytes for such a file.
    constexpr qint64 LargestFile = 128LL * 1024 * 1024;
    const QFileInfo info(fileName);
    if (info.isFile() && info.size() > LargestFile) {
        ShowUnhandledError(this, QStringLiteral("Unable to open file \"%1\": it is larger than 128 MB").arg(fileName));
        return false;
    }
    // The file's lines become the field's lines, whatever their line ends. A long file goes in a
    // piece at a time, never whole in memory; should reading fail half-way, the text before is put back.
    QFile file(fileName);
    const bool changed = ProteinChanged;
    const bool read = !info.isDir() && file.open(QIODevice::ReadOnly) && edProtein->ReplaceText(file);
    if (!read) {
        ProteinChanged = changed;
        QString message = QStringLiteral("Unable to open file \"%1\"").arg(fileName);
        if (sayWhy)
            message += QStringLiteral(": ") +
                       (info.isDir() ? QString::fromLocal8Bit(std::strerror(EISDIR)) : file.errorString());
        ShowUnhandledError(this, message);
        return false;
    }
    edProtein->moveCursor(QTextCursor::Start);
    edProtein->setFocus(); // where Ctrl+Z and further typing go
    AddRecentFile({fileName, false});
    return true;
}

void TfOrmidex::FillRecentMenu()
{
    mFileRecent->clear();
    const QList<TRecentFile> files = RecentFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const TRecentFile file = files[i];
        // "&1 name": the digit is the mnemonic, so an & in the name is doubled.
        QString name = QFileInfo(file.Path).fileName().replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (file.Proteome)
            name += QStringLiteral(" (proteome)");
        QAction* action = mFileRecent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
        action->setToolTip(file.Path);
        action->setStatusTip(file.Path);
        connect(action, &QAction::triggered, this, [this, file] {
            if (!QFileInfo(file.Path).isFile()) {
                RemoveRecentFile(file.Path);
                ShowUnhandledError(this,
                                   QStringLiteral("Unable to open file \"%1\": it is no longer there").arg(file.Path));
                return;
            }
            if (file.Proteome)
                OpenProteome(file.Path);
            else
                LoadProteinFile(file.Path, true);
        });
    }
    if (files.isEmpty()) {
        mFileRecent->addAction(QStringLiteral("No files opened yet"))->setEnabled(false);
    } else {
        mFileRecent->addSeparator();
        mFileRecent->addAction(QStringLiteral("&Clear the list"), this, [] { ClearRecentFiles(); });
    }
}

void TfOrmidex::btClearClick()
{
    ReplaceProteinText({});
}

void TfOrmidex::ReplaceProteinText(QByteArrayView utf8)
{
    if (utf8.isEmpty() && edProtein->document()->isEmpty())
        return; // no change, and no empty step to undo
    // One step that Ctrl+Z takes back, unlike setPlainText, which would throw the history away.
    edProtein->ReplaceText(utf8);
    edProtein->moveCursor(QTextCursor::Start);
    edProtein->setFocus(); // where Ctrl+Z and further typing go
}

bool TfOrmidex::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show: {
        auto* popup = qobject_cast<QWidget*>(watched);
        if (!popup || popup->windowType() != Qt::Popup || dlgOpen->isVisible())
            break;
        // A completion list of the Load dialog, which has closed. It can only go once it is up.
        QMetaObject::invokeMethod(popup, &QWidget::hide, Qt::QueuedConnection);
        break;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Return presses Counts; the field would take it for a line break.
        if (watched == edProtein && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            event->accept();
            if (event->type() == QEvent::KeyPress && btCounts->isEnabled())
                btCounts->click();
            return true;
        }
        // Ctrl+Shift+Z redoes in the field whatever key scheme the platform follows.
        if (watched != edProtein || key->key() != Qt::Key_Z ||
            key->modifiers() != (Qt::ControlModifier | Qt::ShiftModifier))
            break;
        if (event->type() == QEvent::KeyPress)
            edProtein->redo();
        event->accept();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedFile(drag->mimeData()).isEmpty())
            break;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = DroppedFile(drop->mimeData());
        if (file.isEmpty())
            break;
        drop->acceptProposedAction();
        LoadProteinFile(file);
        return true;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfOrmidex::edProteinChange()
{
    if (!edProtein->document()->isEmpty())
        ProteinChanged = true;
}

void TfOrmidex::btCountsClick()
{
    if (edProtein->document()->isEmpty()) {
        ShowInvalidData(this, QStringLiteral("Please, enter your protein data!"));
        return;
    }
    if (ProteinChanged) {
        edProtein->appendPlainText(QString());
        std::string().swap(ProteinSeq); // the last sequence goes first: it may be as long as the new one
        // From the field a piece at a time: a copy of the whole text would be as large as the sequence.
        TProteinPreparer preparer;
        preparer.Reserve(static_cast<std::size_t>(edProtein->document()->characterCount()));
        edProtein->Utf8Pieces([&preparer](QByteArrayView piece) {
            preparer.Feed(std::string_view(piece.data(), static_cast<std::size_t>(piece.size())));
        });
        TPreparedProtein prepared = preparer.Finish();
        ProteinName = std::move(prepared.ProteinName);
        ProteinSeq = std::move(prepared.ProteinSeq);
        ProteinChanged = false;
    }
    Counters.Zero();
    const auto statistic = static_cast<TStatistic>(cobStatistics->currentIndex());
    const TWalkOptions options{rbCode3->isChecked(), mSettingsCode1LC->isChecked(), mSettingsCode3UC->isChecked(),
                               mSettingsExtendedCodes->isChecked() ? TResidueSet::Extended : TResidueSet::Standard};
    // The extended set drops a final stop, as a proteome's rows do; it counts as no residue.
    const std::string_view residues =
        std::string_view(ProteinSeq).substr(0, TrailingStopAt(ProteinSeq, options.Residues));
    const TWalkError error = WalkProtein(residues, options, AminoAcids, statistic, Counters);
    if (error) {
        ShowInvalidData(this, QString::fromStdString(error.Text()) + QLatin1Char('!'));
        SelectRefusedCode(error);
        return;
    }
    HandOff(statistic, options, residues);
}

std::optional<std::pair<int, int>> TfOrmidex::SelectedRegion() const
{
    const QTextCursor cursor = edProtein->textCursor();
    if (!cursor.hasSelection())
        return std::nullopt;
    // The residues before the selection's start and before its end, as Counts would read them.
    const QString text = edProtein->toPlainText();
    const bool code3 = rbCode3->isChecked();
    const auto residuesIn = [code3](const QString& part) {
        TProteinPreparer preparer;
        const QByteArray utf8 = part.toUtf8();
        preparer.Feed(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        const std::size_t codes = preparer.Finish().ProteinSeq.size();
        return static_cast<int>(code3 ? codes / 3 : codes);
    };
    const int before = residuesIn(text.left(cursor.selectionStart()));
    const int through = residuesIn(text.left(cursor.selectionEnd()));
    if (through <= before)
        return std::nullopt;
    return std::pair{before + 1, through};
}

void TfOrmidex::CountRegionProperties(int first, int last)
{
    cobStatistics->setCurrentIndex(static_cast<int>(TStatistic::Properties));
    fAAProperties->SetNextRegion(first, last);
    btCountsClick();
    fAAProperties->ForgetNextRegion(); // taken by the hand-off, or left by a refused text
}

void TfOrmidex::SelectRefusedCode(const TWalkError& error)
{
    // The field still holds the text that was prepared: any later change would have set
    // ProteinChanged, and Counts would have prepared again.
    const QByteArray text = edProtein->Utf8Text();
    const std::optional<TSourceRange> range =
        RefusedCodeRange(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), ProteinSeq, error,
                         rbCode3->isChecked());
    const auto last = static_cast<std::size_t>(std::max(0, edProtein->document()->characterCount() - 1));
    if (!range || range->End > last)
        return;
    QTextCursor cursor(edProtein->document());
    cursor.setPosition(static_cast<int>(range->Begin));
    cursor.setPosition(static_cast<int>(range->End), QTextCursor::KeepAnchor);
    edProtein->setTextCursor(cursor);
    edProtein->ensureCursorVisible();
    edProtein->setFocus();
}

void TfOrmidex::HandOff(TStatistic statistic, const TWalkOptions& options, std::string_view residues)
{
    TStatisticsForm* window = StatisticsWindow(statistic);
    window->HandOff({statistic, ProteinName, Counters, residues, options, AminoAcids});
    window->exec();
}

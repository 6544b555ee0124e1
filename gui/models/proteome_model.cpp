/*
 * Holds the data side of a proteome table: a model that turns one table of proteins into cells,
 * and a proxy that filters and sorts its rows. The model builds a fixed column list once, and all
 * numeric cells, range filters and numeric sorts go through Number, so they agree on each value.
 * The proxy keeps m_order, every source row in sort order, m_shown, those of them that pass the
 * filters, and m_shownAt, the way back from a source row to its shown row or -1. SetTable resets
 * the model, which makes the proxy rebuild all three; changing a filter rebuilds the last two, and
 * sorting rewrites all three without a reset.
 */
#include "proteome_model.h"

#include "record_walk.h"

#include <QLocale>

#include <algorithm>
#include <cctype>
#include <functional>
#include <numeric>

namespace {

// StandardIndex order.
constexpr std::string_view StandardLetters = "ACDEFGHIKLMNPQRSTVWY";

QString FromUtf8(std::string_view text)
{
    // The size is passed on because a string_view need not end in a null byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An id or description as a cell and its tooltip show it: at most ShownCharacters characters,
// then "…". Only the bytes shown are converted, so that a header of a gigabyte costs a cell no
// more than a short one; the full text stays for copying, saving and sending.
QString ShownText(std::string_view text)
{
    constexpr qsizetype ShownCharacters = 1000;
    // Four bytes at most per character: enough bytes for the characters shown, and one more
    // character to tell whether anything was cut.
    constexpr std::size_t ShownBytes = 4 * (ShownCharacters + 1);
    // UTF-8 never takes fewer bytes than the UTF-16 units it becomes, so 1000 bytes or fewer
    // cannot exceed 1000 characters and need no cut.
    if (text.size() <= static_cast<std::size_t>(ShownCharacters))
        return FromUtf8(text);
    // The cut at 4004 bytes may split a character. That does no harm: a text longer than that
    // gives at least 1001 characters here, so the damaged end falls beyond the 1000 that are kept.
    QString shown = FromUtf8(text.substr(0, ShownBytes));
    // Both tests are needed: 1500 bytes of two-byte letters are only 750 characters and are shown
    // whole, while a text longer than ShownBytes was already shortened above.
    if (shown.size() <= ShownCharacters && text.size() <= ShownBytes)
        return shown;
    qsizetype cut = ShownCharacters;
    // A character outside the basic plane takes two QChars. If the one at index 999 is a first
    // half, its partner would be cut off, so the text ends at 999 instead.
    if (shown.at(cut - 1).isHighSurrogate())
        --cut; // not half a character
    shown.truncate(cut);
    return shown + QChar(0x2026);
}

// Position is meaning here: the eleven fixed columns take 0 to 10, the twenty letters 11 to 30 and
// the classes follow from 31. The column constants of TProteomeModel, FirstCount and FirstClass
// among them, must match these positions, since Number and data choose by index.
std::vector<TProteomeColumn> MakeColumns()
{
    using K = TProteomeKind;
    std::vector<TProteomeColumn> columns = {
        {QStringLiteral("Id"), "id", K::Text, 0, false},
        {QStringLiteral("Description"), "description", K::Text, 0, false},
        {QStringLiteral("Length"), "length", K::Integer, 0, false},
        {QStringLiteral("Mol. weight"), "mol_weight", K::Real, 2, false},
        {QStringLiteral("pI"), "pi", K::Real, 2, false},
        {QStringLiteral("Charge pH 7"), "charge_ph7", K::Real, 2, false},
        {QStringLiteral("GRAVY"), "gravy", K::Real, 3, false},
        {QStringLiteral("Instability"), "instability_index", K::Real, 2, false},
        {QStringLiteral("Aliphatic"), "aliphatic_index", K::Real, 2, false},
        {QStringLiteral("Aromaticity"), "aromaticity", K::Real, 3, false},
        {QStringLiteral("ε280"), "extinction_cystines", K::Integer, 0, false},
    };
    for (const char letter : StandardLetters)
        columns.push_back({QString(QLatin1Char(letter)), std::string(1, letter), K::Integer, 0, true});
    // The classes in the order ormidex-stats writes them.
    const auto addClasses = [&](const char* statistic, const char* title, const TVocabulary& words) {
        for (std::size_t i = 1; i <= words.Count(); ++i) {
            // Builds the key from the statistic and the class name: spaces and hyphens become
            // underscores and an ampersand vanishes. With "charge", a name "a & b-c" gives
            // "charge_a__b_c" once the ampersand is gone, and then "charge_a_b_c".
            std::string key = std::string(statistic) + "_";
            for (const char c : words[i])
                key += c == ' ' || c == '-' ? '_' : c == '&' ? '\0' : c;
            // The null character only marks the place of a dropped ampersand, because the
            // conditional above has to yield some character.
            std::erase(key, '\0');
            if (const auto at = key.find("__"); at != std::string::npos)
                key.erase(at, 1);
            columns.push_back(
                {QStringLiteral("%1: %2").arg(QLatin1String(title), FromUtf8(words[i])), key, K::Integer, 0, true});
        }
    };
    // ForEachClassCounter must visit the statistics in this same order. A statistic added, removed
    // or moved in one place only would put counts under the wrong headings.
    addClasses("structure", "Structure", StructureClassNames);
    addClasses("volume", "Volume", VolumeClassNames);
    addClasses("polarity", "Polarity", PolarityClassNames);
    addClasses("charge", "Charge", ChargeClassNames);
    addClasses("charge_polarity", "Charge/polarity", ChargePolarityClassNames);
    addClasses("hydropathy", "Hydropathy", HydropathyClassNames);
    addClasses("diet", "Diet", DietClassNames);
    addClasses("metabolism", "Metabolism", MetabolismClassNames);
    return columns;
}

// The class counters in the order of the class columns.
template <typename F>
void ForEachClassCounter(const TCounterBlock& c, F&& f)
{
    // Counting starts at 1, as it does for the names in MakeColumns, so the n-th call of `f`
    // belongs to the n-th class column.
    const auto each = [&]<std::size_t N>(const TCounts<N>& counts) {
        for (std::size_t i = 1; i <= N; ++i)
            f(counts[i]);
    };
    each(c.ClassCounts);
    each(c.VolumeCounts);
    each(c.PolarityCounts);
    each(c.ChargeCounts);
    each(c.ChargePolarityCounts);
    each(c.HydropathyCounts);
    each(c.DietCounts);
    each(c.MetabolismCounts);
}

// Case-insensitive (ASCII) search of a lower-case needle.
bool ContainsFolded(std::string_view hay, std::string_view needle)
{
    // An empty needle matches everything; the return also protects needle.front() below.
    if (needle.empty())
        return true;
    if (hay.size() < needle.size())
        return false;
    // Only the first letter is tried in both cases, which passes over most positions cheaply. The
    // needle must already be lower-case, because only the hay is folded in the inner loop.
    // Searching "kin" in "Protein Kinase" stops at index 8, where 'K' equals firstUpper, and then
    // compares "in".
    const char first = needle.front();
    const char firstUpper = static_cast<char>(std::toupper(static_cast<unsigned char>(first)));
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        if (hay[i] != first && hay[i] != firstUpper)
            continue;
        std::size_t k = 1;
        while (k < needle.size() &&
               static_cast<char>(std::tolower(static_cast<unsigned char>(hay[i + k]))) == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

} // namespace

const std::vector<TProteomeColumn>& TProteomeModel::Columns()
{
    // Built on the first call and shared by all models, so the references that callers hold stay
    // valid.
    static const std::vector<TProteomeColumn> columns = MakeColumns();
    return columns;
}

TProteomeModel::TProteomeModel(const TAminoAcids& aminoAcids, QObject* parent) : QAbstractTableModel(parent)
{
    // Which letters each class counts, found by the same tally as the statistics windows use.
    const std::size_t classes = Columns().size() - FirstClass;
    // One bit mask per class column: bit 0 stands for letter 1 (A), bit 1 for letter 2 (C), and so
    // on. A class that counts just A and C gets the mask 3.
    m_classLetters.assign(classes, 0);
    for (std::size_t letter = 1; letter <= 20; ++letter) {
        // A fresh block for each letter, so that any class counter above zero can only come from
        // that letter.
        TCounterBlock one;
        one.AACounts[letter] = 1;
        TallyClassesFromLetters(aminoAcids, one);
        std::size_t k = 0;
        ForEachClassCounter(one, [&](int32_t count) {
            if (count > 0)
                m_classLetters[k] |= 1u << (letter - 1);
            ++k;
        });
    }
}

// The table is exchanged between the two reset calls. A connected proxy begins its own reset with
// the first and rebuilds its row lists at the second, when the new table is in place.
void TProteomeModel::SetTable(TProteomeTable table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int TProteomeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_table.Rows());
}

int TProteomeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Columns().size());
}

// The raw number behind a cell, unrounded; a text column gives 0. The row is not checked, so the
// caller must pass one below Rows().
double TProteomeModel::Number(std::size_t row, int column) const noexcept
{
    const TProteomeTable& t = m_table;
    switch (column) {
    case Length:
        return t.Length[row];
    case MolWeight:
        return t.MolWeight[row];
    case Pi:
        return t.Pi[row];
    case Charge:
        return t.Charge[row];
    case Gravy:
        return t.Gravy[row];
    case Instability:
        return t.Instability[row];
    case Aliphatic:
        return t.Aliphatic[row];
    case Aromaticity:
        return t.Aromaticity[row];
    case Extinction:
        return static_cast<double>(t.Extinction[row]);
    default:
        break;
    }
    // Count numbers the letters from 1, whereas the class sum below reads Counts directly, with
    // letters from 0 and 20 entries per protein.
    if (column >= FirstCount && column < FirstClass)
        return t.Count(row, static_cast<std::size_t>(column - FirstCount + 1));
    if (column >= FirstClass && column < static_cast<int>(Columns().size())) {
        // Class counts are not stored but summed from the letter counts. For row 1 and a mask with
        // bits 0 and 2, the sum is Counts[20] + Counts[22], the A and D of the second protein.
        const uint32_t letters = m_classLetters[static_cast<std::size_t>(column - FirstClass)];
        int64_t sum = 0;
        for (std::size_t i = 0; i < 20; ++i)
            if (letters & (1u << i))
                sum += t.Counts[row * 20 + i];
        return static_cast<double>(sum);
    }
    return 0.0;
}

// Works a column out once per row, so that a sort need not repeat the class sums in each
// comparison.
std::vector<double> TProteomeModel::NumberColumn(int column) const
{
    std::vector<double> values(m_table.Rows());
    for (std::size_t row = 0; row < values.size(); ++row)
        values[row] = Number(row, column);
    return values;
}

QVariant TProteomeModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const int column = index.column();
    const TProteomeColumn& info = Columns()[static_cast<std::size_t>(column)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case ValueRole: {
        // ValueRole returns the full text, however long; the cell and the tooltip get the
        // shortened one.
        if (column == Id || column == Description) {
            const std::string_view text = column == Id ? m_table.Id(row) : m_table.Description(row);
            return role == ValueRole ? FromUtf8(text) : ShownText(text);
        }
        // A protein without residues has no properties, as ormidex-stats leaves them empty.
        // Nor has one of a single residue an instability index (no dipeptide).
        if ((column > MolWeight && column < FirstCount && m_table.Length[row] == 0) ||
            (column == Instability && m_table.Length[row] < 2))
            return role == ValueRole ? QVariant() : QVariant(QString());
        const double value = Number(row, column);
        // ValueRole keeps full precision and a numeric type, where the display role gives text
        // rounded and grouped for the user's locale.
        if (role == ValueRole)
            return info.Kind == TProteomeKind::Real ? QVariant(value) : QVariant(static_cast<qlonglong>(value));
        if (info.Kind != TProteomeKind::Real)
            return QLocale().toString(static_cast<qlonglong>(value));
        // With two decimals, -0.004 is formatted as "-0.00" and loses its sign below, while -0.006
        // becomes "-0.01" and keeps it. The test reads the formatted text back, since only that
        // tells whether the rounding reached zero.
        QString text = QLocale().toString(value, 'f', info.Decimals);
        // No "-0.00": a value that rounds to zero has no sign.
        if (text.startsWith(QLocale().negativeSign()) && QLocale().toDouble(text) == 0.0)
            text.remove(0, QLocale().negativeSign().size());
        return text;
    }
    case Qt::TextAlignmentRole:
        return info.Kind == TProteomeKind::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TProteomeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(Columns().size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const TProteomeColumn& info = Columns()[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return info.Title;
    // The heading's tooltip is the column's key, such as "mol_weight" for "Mol. weight".
    if (role == Qt::ToolTipRole)
        return QString::fromStdString(info.Key);
    if (role == Qt::TextAlignmentRole)
        return info.Kind == TProteomeKind::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

TProteomeProxy::TProteomeProxy(QObject* parent) : QAbstractProxyModel(parent) {}

// Accepts only a TProteomeModel; any other model counts as none and leaves the proxy empty. The
// old source is disconnected first, or its resets would go on rebuilding this proxy.
void TProteomeProxy::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    if (m_proteome)
        disconnect(m_proteome, nullptr, this, nullptr);
    m_proteome = qobject_cast<TProteomeModel*>(source);
    QAbstractProxyModel::setSourceModel(m_proteome);
    if (m_proteome) {
        connect(m_proteome, &QAbstractItemModel::modelAboutToBeReset, this, &TProteomeProxy::beginResetModel);
        // The row lists must be rebuilt before endResetModel, because views ask for rows as soon
        // as the reset ends.
        connect(m_proteome, &QAbstractItemModel::modelReset, this, [this] {
            SourceReset();
            endResetModel();
            emit ShownChanged();
        });
    }
    SourceReset();
    endResetModel();
}

// Rebuilds the row lists for the present source; the caller must have begun a model reset. Text,
// ranges and sort column outlive a change of table, so a new proteome appears filtered and sorted
// as the last one was. Without a source there are no rows, and Accepted, which needs one, is never
// called.
void TProteomeProxy::SourceReset()
{
    const int rows = m_proteome ? m_proteome->rowCount() : 0;
    m_order.resize(static_cast<std::size_t>(rows));
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sortColumn >= 0 && m_sortColumn < columnCount())
        SortOrder(m_sortColumn, m_sortOrder); // sorted as before
    else
        m_sortColumn = -1;
    m_shown.clear();
    m_shownAt.assign(static_cast<std::size_t>(rows), -1);
    for (const int row : m_order)
        if (Accepted(row)) {
            m_shownAt[static_cast<std::size_t>(row)] = static_cast<int>(m_shown.size());
            m_shown.push_back(row);
        }
}

bool TProteomeProxy::TextMatches(int row) const
{
    const TProteomeTable& t = m_proteome->Table();
    const auto r = static_cast<std::size_t>(row);
    return ContainsFolded(t.Id(r), m_needle) || ContainsFolded(t.Description(r), m_needle);
}

// A row must lie within every range, bounds included, and also match the text. The ranges come
// first, so the text search is spared for rows they reject.
bool TProteomeProxy::Accepted(int row) const
{
    for (const TRange& range : m_ranges) {
        const double value = m_proteome->Number(static_cast<std::size_t>(row), range.Column);
        if ((range.Min && value < *range.Min) || (range.Max && value > *range.Max))
            return false;
    }
    return m_needle.empty() || TextMatches(row);
}

void TProteomeProxy::SetShown(std::vector<int> shown)
{
    // An unchanged result causes no reset, so views keep their selection and scroll position.
    if (shown == m_shown)
        return;
    beginResetModel();
    // Clears the entries of the old rows while m_shown still lists them; after the move they could
    // no longer be found, and hidden rows would seem shown.
    for (const int row : m_shown)
        m_shownAt[static_cast<std::size_t>(row)] = -1;
    m_shown = std::move(shown);
    for (std::size_t i = 0; i < m_shown.size(); ++i)
        m_shownAt[static_cast<std::size_t>(m_shown[i])] = static_cast<int>(i);
    endResetModel();
    emit ShownChanged();
}

// `within` may be true only if the filters have become no looser, since rows hidden now are then
// not looked at again. Either source list is in sort order, so the result is too.
void TProteomeProxy::Refilter(bool within)
{
    if (!m_proteome)
        return;
    std::vector<int> shown;
    const std::vector<int>& from = within ? m_shown : m_order;
    shown.reserve(from.size());
    for (const int row : from)
        if (Accepted(row))
            shown.push_back(row);
    SetShown(std::move(shown));
}

void TProteomeProxy::SetText(const QString& text)
{
    if (text == m_text)
        return;
    // Typing on narrows what is shown: only the rows shown now can still match.
    const bool narrower = text.contains(m_text, Qt::CaseInsensitive);
    m_text = text;
    // Lower-case, as ContainsFolded requires of its needle.
    m_needle = text.toUtf8().toStdString();
    for (char& c : m_needle)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Refilter(narrower);
}

void TProteomeProxy::SetRange(int column, std::optional<double> min, std::optional<double> max)
{
    const auto at = std::find_if(m_ranges.begin(), m_ranges.end(), [&](const TRange& r) { return r.Column == column; });
    bool narrower = true;
    if (at != m_ranges.end()) {
        // Tells whether the new range lies inside the old one. From 10 to 50, a change to 20 to 40
        // only removes rows, but 5 to 40 could bring back values from 5 to 10 and needs all rows
        // tested. Dropping a bound that was set counts as wider as well.
        narrower = (!at->Min || (min && *min >= *at->Min)) && (!at->Max || (max && *max <= *at->Max));
        m_ranges.erase(at);
    }
    // With neither bound given, the column's range is simply removed.
    if (min || max)
        m_ranges.push_back({column, min, max});
    Refilter(narrower);
    emit RangesChanged();
}

void TProteomeProxy::ClearRanges()
{
    if (m_ranges.empty())
        return;
    m_ranges.clear();
    Refilter(false);
    emit RangesChanged();
}

void TProteomeProxy::sort(int column, Qt::SortOrder order)
{
    if (!m_proteome || column < 0 || column >= columnCount())
        return;
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as a view's selection, must follow their proteins. Their source
    // rows are noted now, while m_shown still has the old order.
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> persistentRows;
    persistentRows.reserve(static_cast<std::size_t>(persistent.size()));
    for (const QModelIndex& index : persistent)
        persistentRows.push_back(m_shown[static_cast<std::size_t>(index.row())]);

    SortOrder(column, order);

    // The same rows stay shown, in the new order.
    std::vector<int> shown;
    // Here m_shownAt serves only to tell shown rows from hidden ones; its positions are still the
    // old ones and are renumbered after m_shown is replaced.
    shown.reserve(m_shown.size());
    for (const int row : m_order)
        if (m_shownAt[static_cast<std::size_t>(row)] >= 0)
            shown.push_back(row);
    m_shown = std::move(shown);
    for (std::size_t i = 0; i < m_shown.size(); ++i)
        m_shownAt[static_cast<std::size_t>(m_shown[i])] = static_cast<int>(i);
    // m_shownAt now has the new positions, so each noted source row leads to where its protein
    // went. The two lists passed on must match entry by entry.
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (qsizetype i = 0; i < persistent.size(); ++i)
        moved.push_back(index(m_shownAt[static_cast<std::size_t>(persistentRows[static_cast<std::size_t>(i)])],
                              persistent[i].column()));
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit ShownChanged();
}

void TProteomeProxy::SortOrder(int column, Qt::SortOrder order)
{
    // Ties keep the file's order, whichever way the column runs.
    std::iota(m_order.begin(), m_order.end(), 0);
    // Descending swaps the operands instead of reversing the result, since reversing would also
    // turn the ties around.
    const bool descending = order == Qt::DescendingOrder;
    const TProteomeTable& t = m_proteome->Table();
    if (column == TProteomeModel::Id || column == TProteomeModel::Description) {
        const bool id = column == TProteomeModel::Id;
        const auto text = [&](int row) {
            return id ? t.Id(static_cast<std::size_t>(row)) : t.Description(static_cast<std::size_t>(row));
        };
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](int a, int b) { return descending ? text(b) < text(a) : text(a) < text(b); });
    } else {
        const std::vector<double> values = m_proteome->NumberColumn(column);
        const auto v = [&](int row) { return values[static_cast<std::size_t>(row)]; };
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](int a, int b) { return descending ? v(b) < v(a) : v(a) < v(b); });
    }
    m_sortColumn = column;
    m_sortOrder = order;
}

// Gives -1 both for a row that is filtered out and for one outside the table.
int TProteomeProxy::ShownRowOf(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < static_cast<int>(m_shownAt.size())
               ? m_shownAt[static_cast<std::size_t>(sourceRow)]
               : -1;
}

QModelIndex TProteomeProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex TProteomeProxy::parent(const QModelIndex&) const
{
    return {};
}

int TProteomeProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int TProteomeProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_proteome ? 0 : m_proteome->columnCount();
}

QModelIndex TProteomeProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!m_proteome || !proxyIndex.isValid() || proxyIndex.model() != this ||
        proxyIndex.row() >= static_cast<int>(m_shown.size()))
        return {};
    return m_proteome->index(m_shown[static_cast<std::size_t>(proxyIndex.row())], proxyIndex.column());
}

QModelIndex TProteomeProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!m_proteome || !sourceIndex.isValid() || sourceIndex.model() != m_proteome)
        return {};
    // A filtered-out protein has no place in the proxy, so its index maps to an invalid one.
    const int row = ShownRowOf(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QVariant TProteomeProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are the same in both models, so the section passes through unmapped and the headings
    // do not depend on any row being shown.
    if (orientation == Qt::Horizontal && m_proteome)
        return m_proteome->headerData(section, orientation, role);
    // Numbers the shown rows from 1, so the numbers stay in sequence whatever the filter or sort
    // order.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

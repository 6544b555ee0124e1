/*
 * Checks and tallies the residues of one sequence record that may arrive in several pieces, in
 * 1-letter or 3-letter codes. Begin resets the record's state, Feed takes the pieces in order and
 * End turns what was gathered into counters, pair facts or an error. Between them Feed sets a
 * trailing '*' aside, and FeedPart keeps offsets and lines and hands the bytes to FeedCode1 or
 * FeedCode3. After the first refused code only lengths, lines and a few witness bytes are still
 * gathered, since the final length decides which error End reports. The free functions at the end
 * work on the results: class tallies from letter counts, and a test for codes of the extended set.
 */
#include "record_walk.h"

#include "code3_cache.h"
#include "dipeptide_weights.h"
#include "utf8_text.h"

#include <algorithm>
#include <limits>

namespace {

// FeedPart takes just line feeds, carriage returns and blanks off the length, so this has to drop
// exactly those bytes for m_prepared to stay right.
bool IsDropped(char c) noexcept
{
    return IsDroppedFromSequence(c, TLineEnds::LfOrCr);
}

bool IsLineEnd(char c) noexcept
{
    return c == '\n' || c == '\r';
}

// Kept bytes are compacted and decoded a block at a time, so that the counts do not wait on the
// decoding's lookups.
constexpr std::size_t Block = 4096;

// The letter of an extended residue's own 3-letter code (Sec, Pyl, Asx, Glx, Xle, Xaa); '-' for
// any other code.
char ExtendedCode3ToCode1(std::string_view code, bool uppercaseAllowed) noexcept
{
    // A linear search is enough here: DecodeCode3 caches each code it accepts, so a code seen
    // before seldom comes back to this loop.
    for (const TExtendedResidue& r : ExtendedResidues)
        if (code == r.ThreeLetter || (uppercaseAllowed && EqualsUpperCaseOf(code, r.ThreeLetter)))
            return r.Code;
    return '-';
}

// Turns a zero-based index among the kept bytes into a one-based position: index 0 gives 1.
// Indexes from 2147483647 up are clamped; a record that long ends as TooLong in End, so a clamped
// position is not reported.
int32_t PositionOf(int64_t index) noexcept
{
    return static_cast<int32_t>(std::min<int64_t>(index + 1, std::numeric_limits<int32_t>::max()));
}

} // namespace

std::string PrepareRecordSequence(std::string_view body)
{
    std::string seq;
    // The body's size is an upper bound, so push_back does not reallocate.
    seq.reserve(body.size());
    for (const char c : body)
        if (!IsDropped(c))
            seq.push_back(c);
    return seq;
}

// Finds a '*' that is the last kept byte: "MK*\n" gives 2. Only one is taken, so "MK**" gives 3
// and the first '*' stays in the sequence as a code. Under any set but Extended there is no
// trailing stop.
std::size_t TrailingStopAt(std::string_view body, TResidueSet set) noexcept
{
    if (set != TResidueSet::Extended)
        return std::string_view::npos;
    std::size_t end = body.size();
    while (end > 0 && IsDropped(body[end - 1]))
        --end;
    return end > 0 && body[end - 1] == '*' ? end - 1 : std::string_view::npos;
}

// Builds the byte tables once, for use over many records. m_accepted and the front of m_knownBytes
// are filled in step, so slot k of m_counts belongs to m_accepted[k]; End relies on that order.
// The dropped bytes follow behind the accepted ones.
TRecordWalker::TRecordWalker(const TWalkOptions& options, const TAminoAcids& table)
    : m_options(options), m_table(table), m_cache(std::make_unique<TCode3Cache>())
{
    // The bytes WalkProtein accepts, then the bytes it never sees. Any other byte is refused.
    m_letters = AcceptedLetters(options.LowercaseCode1, table, options.Residues);
    for (std::size_t b = 0; b < m_letters.size(); ++b)
        if (const char letter = m_letters[b]; letter != '\0') {
            // One-based, with 0 for a letter that is not an extended residue; hence the "- 1u"
            // wherever it indexes an array.
            const auto extended = static_cast<uint8_t>(ExtendedIndex(letter));
            m_accepted.push_back(
                {static_cast<unsigned char>(b), StandardIndex(letter), extended,
                 extended != 0 ? ExtendedResidues[extended - 1u].AverageMass : table[letter].MolWeight});
            m_knownBytes.push_back(static_cast<unsigned char>(b));
            m_known[b] = true;
            // Pair codes looked up straight from the input byte, one table for each residue set,
            // so that FeedCode1 needs a single lookup per byte.
            m_pairCodes[0][b] = TPairTables::ResidueCodes[static_cast<unsigned char>(letter)];
            m_pairCodes[1][b] = TPairTables::ExtendedResidueCodes[static_cast<unsigned char>(letter)];
        }
    for (std::size_t b = 0; b < 256; ++b) {
        m_kept[b] = IsDropped(static_cast<char>(b)) ? 0 : 1;
        if (m_kept[b] != 0)
            continue;
        // The slot is the size before the push_back below, which is the index this byte is about
        // to get.
        if (b == '\n')
            m_lfSlot = m_knownBytes.size();
        if (b == '\r')
            m_crSlot = m_knownBytes.size();
        if (b == ' ')
            m_blankSlot = m_knownBytes.size();
        m_knownBytes.push_back(static_cast<unsigned char>(b));
        m_known[b] = true;
    }
}

TRecordWalker::~TRecordWalker() = default;

// Adds the bytes to four histograms in turn, so that a run of equal bytes does not make each
// increment wait for the one before it. Nothing is cleared here or in Begin: the totals run on,
// and FeedPart gets a piece's share by subtracting m_mark.
void TRecordWalker::Count(std::string_view body) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t size = body.size();
    std::size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++m_histogram[0][bytes[i]];
        ++m_histogram[1][bytes[i + 1]];
        ++m_histogram[2][bytes[i + 2]];
        ++m_histogram[3][bytes[i + 3]];
    }
    for (; i < size; ++i)
        ++m_histogram[0][bytes[i]];
}

TRecordWalk TRecordWalker::Walk(std::string_view body, TCounterBlock& counters)
{
    Begin(counters);
    Feed(body, true);
    return End();
}

// Starts a record. Both pointers are kept and written through in End, so what they point to must
// live until then; a null facts turns all pair counting off.
void TRecordWalker::Begin(TCounterBlock& counters, TPairFacts* facts, TResidueSet pairSet) noexcept
{
    m_counters = &counters;
    m_facts = facts;
    m_pairSet = pairSet;
    const bool extendedPairs = pairSet == TResidueSet::Extended;
    // m_pairCodeOf is indexed by a decoded letter, for 3-letter input; m_bytePairCodes by the raw
    // input byte, for 1-letter input.
    m_pairCodeOf = extendedPairs ? &TPairTables::ExtendedResidueCodes : &TPairTables::ResidueCodes;
    m_bytePairCodes = &m_pairCodes[extendedPairs ? 1 : 0];
    // Code 0 means no residue, so the record's first residue makes no pair with the last one of
    // the record before.
    m_previousCode = 0;
    m_instability = 0;
    m_firstCode = m_lastCode = 0;
    m_fed = m_prepared = 0;
    m_lines = {};
    m_stopHeld = false;
    if (m_options.Code3)
        m_letterCounts.fill(0);
    else
        m_counts.fill(0);
    // Drops the one or two bytes of an unfinished code that the last record may have left.
    m_codeHeld = 0;
    if (m_failed) {
        m_failed = false;
        m_error = {};
        m_witness.clear();
    }
}

// Takes the next piece; last says that no other follows. A '*' at the end of a piece may be the
// record's stop or the start of more codes, which only later bytes can tell. With "MK*", "\n" and
// "A*", the first '*' stays held over the line feed, is released as a code when 'A' arrives, and
// the second is then held.
void TRecordWalker::Feed(std::string_view piece, bool last)
{
    if (piece.empty())
        return;
    if (m_stopHeld) {
        // A kept byte after the '*' makes it a code like any other.
        std::size_t first = 0;
        while (first < piece.size() && IsDropped(piece[first]))
            ++first;
        if (first == piece.size()) {
            FeedPart(piece, last);
            return;
        }
        // Must come before the piece is fed, so that the '*' takes its place in the sequence ahead
        // of the piece's own bytes.
        ReleaseStop();
    }
    const std::size_t stop = TrailingStopAt(piece, m_options.Residues);
    if (stop == std::string_view::npos) {
        FeedPart(piece, last);
        return;
    }
    // Held back until the record ends or a kept byte follows.
    FeedPart(piece.substr(0, stop), last);
    m_stopHeld = true;
    // Taken before the counters move past the '*'. m_prepared is left alone: a held stop is no
    // part of the length, and ReleaseStop adds it if it turns out to be a code.
    m_stopAt = {m_fed, m_lines.LineEnds, m_lines.Column};
    ++m_fed;
    ++m_lines.Column;
    // The '*' stands between a CR before it and an LF after it, so these are two line ends.
    m_lines.AfterCr = false;
    FeedPart(piece.substr(stop + 1), last);
}

// Feeds the held '*' as an ordinary code byte, at the place noted when it was held. Only dropped
// bytes can have passed since, so m_prepared is still its index.
void TRecordWalker::ReleaseStop()
{
    m_stopHeld = false;
    const unsigned char stop = '*';
    // The first error stands; the '*' can only help to show its bytes, and still counts toward the
    // length below.
    if (m_failed) {
        Witness(&stop, 1);
    } else if (!m_options.Code3) {
        // Never an accepted code; WalkProtein refuses it as any unknown byte.
        Fail({TWalkError::TKind::Code1, PositionOf(m_prepared), {}}, m_stopAt);
        Witness(&stop, 1);
    } else {
        // The '*' opens a new code here. Otherwise it continues one whose start and place
        // FeedCode3 has already noted.
        if (m_codeHeld == 0) {
            m_codeStart = m_prepared;
            m_codeAt = m_stopAt;
        }
        m_code[m_codeHeld++] = stop;
        if (m_codeHeld == 3) {
            m_codeHeld = 0;
            TWalkError error;
            const char letter = DecodeCode3(m_code.data(), error);
            if (letter == '\0') {
                error.Position = PositionOf(m_codeStart);
                Fail(std::move(error), m_codeAt);
                Witness(m_code.data(), 3);
            } else {
                ++m_letterCounts[static_cast<unsigned char>(letter)];
                if (m_facts != nullptr) {
                    const unsigned char code = (*m_pairCodeOf)[static_cast<unsigned char>(letter)];
                    CountPairs(&code, 1);
                }
            }
        }
    }
    ++m_prepared;
}

// Counts one part and passes it on. The order matters: the feeders and PlaceOf read m_prepared and
// m_fed as the part's start, so both move on only at the end, while m_lines moves on first because
// PlaceNearEnd counts back from its new value.
void TRecordWalker::FeedPart(std::string_view part, bool last)
{
    if (part.empty())
        return;
    // The state before the part, which AdvanceLines overwrites and PlaceOf needs to count forward
    // from.
    const TLines start = m_lines;
    const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
    const std::size_t size = part.size();
    uint64_t lf = 0, cr = 0, blank = 0;
    if (!m_options.Code3 && !m_failed) {
        // This piece's count of each known byte, added to the record's.
        Count(part);
        std::array<uint64_t, MaxKnown> n;
        uint64_t known = 0;
        for (std::size_t k = 0; k < m_knownBytes.size(); ++k) {
            const uint64_t counted = Counted(m_knownBytes[k]);
            // The histogram total less the total at the last mark is this part's own count: 120
            // now and 100 before gives 20.
            n[k] = counted - m_mark[k];
            m_mark[k] = counted;
            m_counts[k] += n[k];
            known += n[k];
        }
        lf = n[m_lfSlot];
        cr = n[m_crSlot];
        blank = n[m_blankSlot];
        AdvanceLines(part, lf, cr, last);
        FeedCode1(part, start, known);
    } else {
        for (std::size_t i = 0; i < size; ++i) {
            lf += bytes[i] == '\n';
            cr += bytes[i] == '\r';
            blank += bytes[i] == ' ';
        }
        AdvanceLines(part, lf, cr, last);
        if (m_failed)
            WitnessPart(part);
        else
            FeedCode3(part, start, last);
    }
    m_prepared += static_cast<int64_t>(size - lf - cr - blank);
    m_fed += static_cast<int64_t>(size);
}

// Checks 1-letter codes by arithmetic: if the counts of the known bytes add up to the part's size,
// no byte was refused and no scan is needed. Only a shortfall leads to the search for the first
// refused byte, which the loop is then sure to find.
void TRecordWalker::FeedCode1(std::string_view part, const TLines& start, uint64_t known)
{
    if (known != part.size()) {
        // The first refused byte: WalkProtein's error for it.
        int64_t kept = 0;
        std::size_t at = 0;
        for (; at < part.size(); ++at) {
            const auto b = static_cast<unsigned char>(part[at]);
            if (!m_known[b])
                break;
            kept += m_kept[b];
        }
        const char c = part[at];
        const int32_t position = PositionOf(m_prepared + kept);
        // A valid letter that was still refused has no data in the table, and the error names it
        // in upper case. For any other byte End fills in the text from the witness.
        if (IsValidCode1(c, m_options.LowercaseCode1))
            Fail({TWalkError::TKind::NoData, position, std::string(1, AsciiUpper(c))}, PlaceOf(part, at, start));
        else
            Fail({TWalkError::TKind::Code1, position, {}}, PlaceOf(part, at, start));
        WitnessPart(part.substr(at));
        return;
    }
    if (m_facts == nullptr)
        return;
    // The residues' pair codes, the dropped bytes left out.
    const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
    const TPairTables::TCodeOf& code = *m_bytePairCodes;
    std::array<unsigned char, Block> block;
    for (std::size_t at = 0; at < part.size();) {
        const std::size_t chunk = std::min(Block, part.size() - at);
        std::size_t n = 0;
        for (std::size_t i = 0; i < chunk; ++i) {
            const unsigned char b = bytes[at + i];
            // Written for every byte, but n moves on only past a kept one, so the next byte
            // overwrites a dropped one's code and the loop needs no branch.
            block[n] = code[b];
            n += m_kept[b];
        }
        at += chunk;
        CountPairs(block.data(), n);
    }
}

// Decodes 3-letter codes block by block. A code cut by a block's or a piece's end waits in m_code,
// with its start in m_codeStart, until its missing bytes arrive. Letters are tallied only once
// their whole block has decoded.
void TRecordWalker::FeedCode3(std::string_view part, const TLines& start, bool last)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(part.data());
    const int64_t partStart = m_prepared; // the index of the part's first kept byte among the codes
    std::array<unsigned char, Block> block;
    // A block can finish one held code and decode its own besides: with two bytes held, 4096 kept
    // bytes give 1 + 4095 / 3 = 1366 letters, and there is room for 1367.
    std::array<unsigned char, Block / 3 + 2> letters;
    int64_t kept = 0;
    // A refused code: its place, and the bytes that show it.
    const auto refuse = [&](TWalkError error, int64_t codeStart) {
        error.Position = PositionOf(codeStart);
        // A code begun in an earlier piece can no longer be looked up in this one, so its place
        // was saved in m_codeAt.
        Fail(std::move(error),
             codeStart < partStart ? m_codeAt : PlaceOf(part, IndexOfKept(part, codeStart - partStart), start));
    };
    for (std::size_t at = 0; at < part.size();) {
        const std::size_t chunk = std::min(Block, part.size() - at);
        std::size_t n = 0;
        for (std::size_t i = 0; i < chunk; ++i) {
            const unsigned char b = bytes[at + i];
            block[n] = b;
            n += m_kept[b];
        }
        at += chunk;
        const int64_t blockStart = partStart + kept;
        kept += static_cast<int64_t>(n);

        std::size_t i = 0, decoded = 0;
        if (m_codeHeld > 0) {
            while (m_codeHeld < 3 && i < n)
                m_code[m_codeHeld++] = block[i++];
            // The block held too few kept bytes to finish the code; the next block or piece goes
            // on filling it.
            if (m_codeHeld < 3)
                continue;
            m_codeHeld = 0;
            TWalkError error;
            const char letter = DecodeCode3(m_code.data(), error);
            if (letter == '\0') {
                refuse(std::move(error), m_codeStart);
                Witness(m_code.data(), 3);
                Witness(block.data() + i, n - i);
                WitnessPart(part.substr(at));
                return;
            }
            letters[decoded++] = static_cast<unsigned char>(letter);
        }
        for (; i + 3 <= n; i += 3) {
            TWalkError error;
            const char letter = DecodeCode3(block.data() + i, error);
            if (letter == '\0') {
                refuse(std::move(error), blockStart + static_cast<int64_t>(i));
                Witness(block.data() + i, n - i);
                WitnessPart(part.substr(at));
                return;
            }
            letters[decoded++] = static_cast<unsigned char>(letter);
        }
        // One or two bytes are left over. m_codeHeld is 0 here, as a held code was finished above.
        if (i < n) {
            m_codeStart = blockStart + static_cast<int64_t>(i);
            for (; i < n; ++i)
                m_code[m_codeHeld++] = block[i];
        }
        for (std::size_t k = 0; k < decoded; ++k)
            ++m_letterCounts[letters[k]];
        if (m_facts != nullptr) {
            // The letters are overwritten by their pair codes, so the tally has to come first.
            for (std::size_t k = 0; k < decoded; ++k)
                letters[k] = (*m_pairCodeOf)[letters[k]];
            CountPairs(letters.data(), decoded);
        }
    }
    // A code that goes on in the next piece: its place, while this piece is here to tell it.
    if (m_codeHeld > 0 && m_codeStart >= partStart && !last)
        m_codeAt = PlaceNearEnd(
            part, IndexOfKeptFromEnd(part, static_cast<std::size_t>(partStart + kept - m_codeStart)), start);
}

// Returns the letter of three bytes, or '\0' with the error's kind set; the caller adds the
// position. Only accepted codes enter the cache, so a refused one takes the full path each time
// and gets its error filled in.
char TRecordWalker::DecodeCode3(const unsigned char* code, TWalkError& error)
{
    // One byte each, the first lowest: "Ala" gives 0x616C41.
    const uint32_t key = code[0] | (uint32_t{code[1]} << 8) | (uint32_t{code[2]} << 16);
    if (const char* known = m_cache->Find(key))
        return *known;
    const std::string_view text(reinterpret_cast<const char*>(code), 3);
    const bool upper = m_options.UppercaseCode3;
    // The extended codes by their own 3-letter codes only: the table's placeholders for them
    // ("---") are no codes.
    char letter = m_options.Residues == TResidueSet::Extended ? ExtendedCode3ToCode1(text, upper) : '-';
    if (letter == '-') {
        letter = Code3ToCode1(text, m_table, upper);
        if (!IsAcceptedCode1(letter, false, m_table)) {
            // A real letter without data in the table is NoData; a code that yields no valid
            // letter is Code3.
            if (IsValidCode1(letter, false))
                error = {TWalkError::TKind::NoData, 0, std::string(1, letter)};
            else
                error = {TWalkError::TKind::Code3, 0, {}};
            return '\0';
        }
    }
    m_cache->Insert(key, letter);
    return letter;
}

// Adds the pair weights of a run of codes and keeps the record's first and last residue code.
// Calls must follow the sequence's order, since each run is joined to the one before.
void TRecordWalker::CountPairs(const unsigned char* codes, std::size_t count) noexcept
{
    if (count == 0)
        return;
    // The bytes are codes already; the pair across a piece's cut starts from the code counted last.
    m_instability += PairWeightsThousandths(
        codes, count, [](unsigned char code) { return std::size_t{code}; }, m_previousCode);
    // Code 0 marks no residue and is passed over, so the first code may still be open after
    // several runs.
    if (m_firstCode == 0)
        for (std::size_t k = 0; k < count; ++k)
            if (codes[k] != 0) {
                m_firstCode = codes[k];
                break;
            }
    // A run of zeros only leaves the last code from earlier runs in place.
    for (std::size_t k = count; k-- > 0;)
        if (codes[k] != 0) {
            m_lastCode = codes[k];
            break;
        }
}

// Moves the line count and column past a part, which must not be empty. lf and cr are the part's
// own counts, which let the common cases do without a scan.
void TRecordWalker::AdvanceLines(std::string_view part, uint64_t lf, uint64_t cr, bool last) noexcept
{
    const bool afterCr = m_lines.AfterCr;
    if (cr == 0) {
        // An LF that opens the part after a CR closed the last one was counted with that CR:
        // "AB\r" adds 1, then "\nCD" adds 1 - 1 = 0.
        m_lines.LineEnds += static_cast<int64_t>(lf) - (afterCr && part.front() == '\n' ? 1 : 0);
    } else {
        // CR LF is one line end, also when a piece ends between them.
        bool previousCr = afterCr;
        int64_t ends = 0;
        for (const char c : part) {
            ends += c == '\r' || (c == '\n' && !previousCr);
            previousCr = c == '\r';
        }
        m_lines.LineEnds += ends;
    }
    m_lines.AfterCr = part.back() == '\r';
    if (last)
        return; // no place after the record is asked for
    if (lf + cr == 0) {
        m_lines.Column += static_cast<int64_t>(part.size());
        return;
    }
    std::size_t lineEnd = part.size();
    // Ends without a bound check because lf + cr is above 0. For "AB\nCD" the line end is at 2 and
    // the column becomes 5 - 2 = 3, that of the byte to come.
    while (!IsLineEnd(part[--lineEnd])) {}
    m_lines.Column = static_cast<int64_t>(part.size() - lineEnd);
}

// Finds the place of part[at] by counting forward from the part's start. Columns count every byte
// of the line, dropped blanks too, while the LF of a CR LF resets the column without adding a
// line.
TRecordWalker::TPlace TRecordWalker::PlaceOf(std::string_view part, std::size_t at, const TLines& start) const noexcept
{
    TPlace place{m_fed + static_cast<int64_t>(at), start.LineEnds, start.Column};
    bool previousCr = start.AfterCr;
    for (std::size_t i = 0; i < at; ++i) {
        const char c = part[i];
        if (IsLineEnd(c)) {
            place.LineEnds += c == '\r' || !previousCr;
            place.Column = 1;
        } else {
            ++place.Column;
        }
        previousCr = c == '\r';
    }
    return place;
}

// Gives the same place as PlaceOf, but works back from the part's end. The byte sought is near
// that end, so only the tail and the line it stands on are read, not the whole piece.
TRecordWalker::TPlace TRecordWalker::PlaceNearEnd(std::string_view part, std::size_t at,
                                                  const TLines& start) const noexcept
{
    // The lines after it, from the lines after the part; its column from the line end before it.
    int64_t after = 0;
    for (std::size_t i = at; i < part.size(); ++i)
        after += part[i] == '\r' || (part[i] == '\n' && !(i > at && part[i - 1] == '\r'));
    TPlace place{m_fed + static_cast<int64_t>(at), m_lines.LineEnds - after, start.Column + static_cast<int64_t>(at)};
    // Without a line end before it in the part, the byte is still on the line the part began in,
    // and the column set above holds.
    for (std::size_t i = at; i-- > 0;)
        if (IsLineEnd(part[i])) {
            place.Column = static_cast<int64_t>(at - i);
            break;
        }
    return place;
}

// The index in the part of a kept byte, counted from 0: in "A BC", 1 gives 2. There is no end
// check, so the part must have that many kept bytes.
std::size_t TRecordWalker::IndexOfKept(std::string_view part, int64_t kept) const noexcept
{
    std::size_t at = 0;
    for (;; ++at)
        if (m_kept[static_cast<unsigned char>(part[at])] != 0 && kept-- == 0)
            return at;
}

// Counts from 1 at the end: in "A BC\n", 2 gives index 2. The caller must ask for at least 1 and
// no more than the part has.
std::size_t TRecordWalker::IndexOfKeptFromEnd(std::string_view part, std::size_t fromEnd) const noexcept
{
    std::size_t at = part.size();
    while (at-- > 0)
        if (m_kept[static_cast<unsigned char>(part[at])] != 0 && --fromEnd == 0)
            break;
    return at;
}

// Reached only while m_failed is false, so the record's first error is the one kept.
void TRecordWalker::Fail(TWalkError error, const TPlace& place)
{
    m_failed = true;
    m_error = std::move(error);
    m_errorAt = place;
}

void TRecordWalker::Witness(const unsigned char* bytes, std::size_t count)
{
    // The code, and as many bytes after it as a character that starts in it may take.
    const std::size_t need = m_options.Code3 ? 6 : 4;
    // The inner min keeps the unsigned subtraction from wrapping; a full witness takes 0 bytes.
    const std::size_t take = std::min(count, need - std::min(need, m_witness.size()));
    m_witness.append(reinterpret_cast<const char*>(bytes), take);
}

void TRecordWalker::WitnessPart(std::string_view part)
{
    const std::size_t need = m_options.Code3 ? 6 : 4;
    for (std::size_t i = 0; i < part.size() && m_witness.size() < need; ++i)
        if (m_kept[static_cast<unsigned char>(part[i])] != 0)
            m_witness.push_back(part[i]);
}

// Closes the record. Each error returns before the counters or facts are touched, so a refused
// record adds nothing to them.
TRecordWalk TRecordWalker::End()
{
    TRecordWalk walk;
    walk.LineEnds = m_lines.LineEnds;
    walk.Stop = m_stopHeld;
    // WalkProtein's order: the length first, then the 3-letter format, then the codes.
    if (m_prepared > std::numeric_limits<int32_t>::max()) {
        walk.Error = {TWalkError::TKind::TooLong, 0, {}};
        return walk;
    }
    // Past this check no unfinished code can be left in m_code.
    if (m_options.Code3 && m_prepared % 3 != 0) {
        walk.Error = {TWalkError::TKind::Format, 0, {}};
        return walk;
    }
    if (m_failed) {
        walk.Error = m_error;
        // NoData already names its letter; the other kinds get the refused bytes as text.
        if (walk.Error.Kind != TWalkError::TKind::NoData)
            walk.Error.Code = ShownBytes(m_witness, 0, m_options.Code3 ? 3 : 1);
        walk.ErrorOffset = m_errorAt.Offset;
        walk.ErrorAt = {m_errorAt.LineEnds, m_errorAt.Column};
        return walk;
    }

    TCounterBlock& counters = *m_counters;
    if (m_options.Code3) {
        // As WalkProtein tallies its letters: by byte, in byte order.
        for (std::size_t b = 0; b < m_letterCounts.size(); ++b)
            if (m_letterCounts[b] != 0)
                TallyResidues(AsciiUpper(static_cast<char>(b)), m_table, TStatistic::Number, counters,
                              static_cast<int32_t>(m_letterCounts[b]));
    } else {
        // TallyResidues under "Number", its sums in its order, without a call per letter. The two
        // running sums stay in registers: through `counters` each would wait for its own last store.
        int32_t residueCount = counters.ResidueCount;
        double totalMolWeight = counters.TotalMolWeight;
        for (std::size_t k = 0; k < m_accepted.size(); ++k) {
            const TAccepted& a = m_accepted[k];
            // The length check above bounds each count, so it fits in 32 bits.
            const auto count = static_cast<int32_t>(m_counts[k]);
            if (count == 0)
                continue;
            residueCount += count;
            totalMolWeight += count * a.MolWeight;
            // An extended residue adds to the length and the weight, but has its own count and no
            // entry in the standard arrays.
            if (a.Extended != 0) {
                counters.ExtendedCounts[a.Extended - 1u] += count;
                continue;
            }
            counters.AACounts[a.Index] += count;
            counters.AAMolWeights[a.Index] += count * a.MolWeight;
        }
        counters.ResidueCount = residueCount;
        counters.TotalMolWeight = totalMolWeight;
    }
    if (m_facts != nullptr) {
        TPairFacts& facts = *m_facts;
        facts.Residues = {};
        // Read back from the counters, which are added to and not reset here, so they must start
        // at zero for the facts to describe this record alone. Code 0 is no residue and is
        // skipped.
        for (std::size_t c = 1; c < TResiduePairs::Standard; ++c)
            facts.Residues[c] = counters.AACounts[c];
        if (m_pairSet == TResidueSet::Extended)
            for (std::size_t c = TResiduePairs::Standard; c < TResiduePairs::Codes; ++c)
                facts.Residues[c] = counters.ExtendedCounts[c - TResiduePairs::Standard];
        facts.FirstCode = m_firstCode;
        facts.LastCode = m_lastCode;
        facts.InstabilityThousandths = m_instability;
    }
    return walk;
}

// Fills the class tallies from the finished letter counts, one call per letter with its count n
// instead of one per residue. It adds to the counters, so it belongs after End and once per set of
// counts. Extended residues have no standard index and are passed over.
void TallyClassesFromLetters(const TAminoAcids& table, TCounterBlock& counters) noexcept
{
    TCounts<4> chargePolarityOnce; // Polarity and Charge both tally it; it is filled once
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const uint8_t index = StandardIndex(letter);
        if (index == 0 || counters.AACounts[index] == 0)
            continue;
        const int32_t n = counters.AACounts[index];
        TallyStructure(letter, table, counters.ClassCounts, n);
        TallyVolume(letter, table, counters.VolumeCounts, n);
        TallyPolarity(letter, table, counters.PolarityCounts, counters.ChargePolarityCounts, n);
        TallyCharge(letter, table, counters.ChargeCounts, chargePolarityOnce, n);
        TallyHydropathy(letter, table, counters.HydropathyCounts, n);
        TallyDiet(letter, table, counters.DietCounts, n);
        TallyMetabolism(letter, table, counters.MetabolismCounts, n);
    }
}

// Tells whether a refused code belongs to the extended set, judged by the text that End put in the
// error. NoData and the errors without a code give false. '*' counts as well, since that set
// allows it as a trailing stop.
bool ExtendedSetCode(const TWalkError& error, const TWalkOptions& walk) noexcept
{
    const std::string_view code = error.Code;
    if (error.Kind == TWalkError::TKind::Code1 && code.size() == 1) {
        char c = code[0];
        if (walk.LowercaseCode1 && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        return c == '*' || ExtendedIndex(c) != 0;
    }
    if (error.Kind == TWalkError::TKind::Code3 && code.size() == 3) {
        for (const TExtendedResidue& r : ExtendedResidues) {
            if (code == r.ThreeLetter)
                return true;
            // Only the fully upper-case form matches besides the exact one: "SEC" is taken for
            // "Sec", "sEC" is not.
            if (walk.UppercaseCode3) {
                bool same = true;
                for (std::size_t i = 0; i < 3; ++i)
                    same = same && code[i] == (r.ThreeLetter[i] >= 'a' && r.ThreeLetter[i] <= 'z'
                                                   ? static_cast<char>(r.ThreeLetter[i] - 'a' + 'A')
                                                   : r.ThreeLetter[i]);
                if (same)
                    return true;
            }
        }
    }
    return false;
}

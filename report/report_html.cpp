/*
 * Builds the HTML page by appending text to one string, from the document head to the closing
 * tags. ReportHtml makes a THtml for the input and calls Page, which writes the head and
 * navigation and then runs the section methods in page order. The sections share the input, the
 * list of charted series prepared by the constructor, and the output string, so the order of calls
 * is the order on the page. Charts come back from the Svg functions as markup and are embedded
 * through Figure, while tables are written directly from the summaries.
 */
#include "report.h"
#include "report_parts.h"
#include "svg_chart.h"

#include <algorithm>
#include <cmath>

namespace {

// More inputs than colours: the charts show the first ones and all together, the tables all.
constexpr std::size_t ChartedInputs = 6;

// The class names are shared with the markup strings further down, so renaming one side alone
// loses the styling. The rules that begin with svg reach into the charts because these are inline
// elements of the page. The print block has to stay after the screen rules: with equal selectors
// the later rule wins, which is how the navigation disappears and the two-column grids become
// plain blocks on paper.
constexpr std::string_view Style = R"(
:root { --ink: #1b1b1b; --muted: #5a5a5a; --rule: #d0d0d0; --band: #f3f5f8; --accent: #0072B2; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 "Segoe UI", "Helvetica Neue", "Liberation Sans", "DejaVu Sans", Arial, sans-serif;
  color: var(--ink); background: #fff; }
header.top { background: #1d3557; color: #fff; padding: 22px 32px 16px; }
header.top h1 { margin: 0 0 4px; font-size: 26px; font-weight: 600; }
header.top p { margin: 0; color: #dbe4ee; }
nav { background: var(--band); border-bottom: 1px solid var(--rule); padding: 8px 32px; font-size: 14px; }
nav a { color: var(--accent); text-decoration: none; margin-right: 14px; white-space: nowrap; }
main { max-width: 1120px; margin: 0 auto; padding: 8px 32px 40px; }
section { margin-top: 28px; }
h2 { font-size: 20px; font-weight: 600; border-bottom: 2px solid var(--accent); padding-bottom: 4px; margin: 0 0 12px; }
h3 { font-size: 16px; font-weight: 600; margin: 18px 0 6px; }
p.note { color: var(--muted); font-size: 13px; margin: 4px 0 10px; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(170px, 1fr)); gap: 10px; margin: 10px 0 16px; }
.card { background: var(--band); border-left: 4px solid var(--accent); padding: 8px 12px; }
.card .value { font-size: 22px; font-weight: 600; }
.card .label { font-size: 12.5px; color: var(--muted); }
.card.warn { border-left-color: #D55E00; }
table { border-collapse: collapse; margin: 6px 0 12px; font-size: 13.5px; }
th, td { padding: 4px 10px; border-bottom: 1px solid var(--rule); text-align: right; vertical-align: top; }
th { background: var(--band); font-weight: 600; }
th:first-child, th.text, td.text { text-align: left; }
td.id { text-align: left; font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: 12.5px; word-break: break-all; }
figure { margin: 8px 0 18px; break-inside: avoid; page-break-inside: avoid; }
figure svg { width: 100%; max-width: 900px; height: auto; display: block; }
figcaption { font-size: 13px; color: var(--muted); margin-top: 2px; }
.grid2 { display: grid; grid-template-columns: repeat(auto-fit, minmax(460px, 1fr)); gap: 8px 24px; }
svg text { font-family: "Liberation Sans", "DejaVu Sans", Arial, sans-serif; }
svg .tick { font-size: 12px; fill: #333; }
svg .axis-title { font-size: 13px; fill: #111; font-weight: 600; }
svg .inbar { font-size: 11px; }
svg .grid { stroke: #e2e2e2; stroke-width: 1; }
svg .axis { stroke: #555; stroke-width: 1; }
dl.defs dt { font-weight: 600; margin-top: 8px; }
dl.defs dd { margin: 2px 0 0 18px; }
code { font-family: "DejaVu Sans Mono", Consolas, monospace; font-size: 13px; background: var(--band); padding: 0 3px; }
.scroll { overflow-x: auto; }
@page { size: A4; margin: 14mm 12mm; }
@media print {
  body { font-size: 10.5pt; }
  header.top { background: none; color: #000; padding: 0 0 6px; border-bottom: 2px solid #000; }
  header.top p { color: #333; }
  nav { display: none; }
  main { max-width: none; padding: 0; }
  section { break-before: auto; }
  h2, h3 { break-after: avoid; }
  .grid2 > div { break-inside: avoid; }
  table, figure { break-inside: avoid; }
  .grid2 { display: block; }
  figure svg { max-width: 17cm; }
  .grid2 figure svg { max-width: 13cm; }
  .scroll { overflow: visible; }
  table { font-size: 8pt; }
  th, td { padding: 2px 5px; }
  .cards { grid-template-columns: repeat(4, 1fr); }
  a { color: inherit; text-decoration: none; }
}
)";

// Pairs of element id and heading. The section methods pass fixed positions to Open, so inserting
// or moving an entry means renumbering those calls; with "gel" at position 4, Gel calls Open(4).
// The navigation follows this order, and the summary's note links to "refused" by its id.
const char* const Sections[][2] = {{"summary", "Summary"},
                                   {"composition", "Composition"},
                                   {"length", "Length"},
                                   {"distributions", "Distributions"},
                                   {"gel", "Virtual 2-D gel"},
                                   {"classes", "Classes"},
                                   {"identical", "Identical sequences"},
                                   {"outliers", "Outliers"},
                                   {"refused", "Refused records"},
                                   {"method", "How this was made"}};

// One series as the charts draw it. The summary is borrowed from the report input. The name is
// kept as the user gave it, so it has to be escaped wherever it goes into markup.
struct TShown {
    std::string Name;
    const TProteomeSummary* Summary;
    std::string Colour;
    bool Dashed;
};

// Holds the state of one page while it is written. It keeps a reference to the input, which must
// outlive it, and is meant for a single call of Page.
class THtml {
public:
    // Chooses the chart series once, so that the charts built from m_shown agree on names and
    // colours. All, and the Summary of the series shown, must be set, as the sections follow these
    // pointers without a test.
    explicit THtml(const TReportInput& input) : m_in(input)
    {
        // With one input the loop adds nothing and the entry after it stands for that input, under
        // its own name, solid and in the first colour. Three inputs give three solid series and
        // then a dashed black one for the total. Eight inputs give the first six and the total.
        const bool several = input.Series.size() > 1;
        for (std::size_t k = 0; k < input.Series.size() && k < ChartedInputs && several; ++k)
            m_shown.push_back({input.Series[k].Name, input.Series[k].Summary, std::string(OkabeIto[k]), false});
        // The total goes in last, and the Length section relies on some entry being here. With no
        // inputs at all this is the sole entry, named "input", so m_shown is never empty.
        m_shown.push_back({several                ? "all inputs"
                           : input.Series.empty() ? "input"
                                                  : input.Series.front().Name,
                           input.All, several ? "#000000" : std::string(OkabeIto[0]), several});
    }

    // Writes the whole page and hands over the text. Program, version, date and title are escaped
    // here because they come from the caller.
    std::string Page()
    {
        // The title names the input when there is exactly one; with several, or none, it stays
        // general.
        std::string title = "Proteome report";
        if (m_in.Series.size() == 1)
            title += ": " + m_in.Series.front().Name;
        // The charset must be declared early, since the texts below contain characters outside
        // ASCII, such as the dashes and the middle dot.
        Add("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
        // Nothing may be fetched: the page reads the same offline and when mailed.
        Add("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
            "img-src data:; form-action 'none'; base-uri 'none'\">\n");
        Add("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
        Add("<meta name=\"generator\" content=\"" + EscapeHtml(m_in.Program + " " + m_in.Version) + "\">\n");
        // The style sheet goes in unescaped: browsers do not decode entities inside a style
        // element, so an escaped ">" would break the selector ".grid2 > div".
        Add("<title>" + EscapeHtml(title) + "</title>\n<style>" + std::string(Style) + "</style>\n</head>\n<body>\n");
        Add("<header class=\"top\"><h1>" + EscapeHtml(title) + "</h1><p>" + FormatCount(m_in.All->Records()) +
            " records, " + FormatCount(m_in.All->Residues()) + " residues · " + EscapeHtml(m_in.Program) + " " +
            EscapeHtml(m_in.Version) + " · " + EscapeHtml(m_in.Date) + "</p></header>\n<nav>");
        // Links and section ids are both taken from Sections, so a link and its target cannot
        // drift apart.
        for (const auto& s : Sections)
            Add("<a href=\"#" + std::string(s[0]) + "\">" + s[1] + "</a>");
        Add("</nav>\n<main>\n");
        // These calls run in the order of Sections. Each method opens and closes its own section,
        // so a new one has to do the same or the sections after it end up nested inside it.
        Summary();
        Composition();
        Length();
        DistributionsSection();
        Gel();
        Classes();
        Identical();
        Outliers();
        Refused();
        Method();
        Add("</main>\n</body>\n</html>\n");
        // m_out is a member, so a plain return would copy the whole page. Moving it out leaves the
        // member in an unspecified state, hence one call of Page per object.
        return std::move(m_out);
    }

private:
    void Add(std::string_view text) { m_out += text; }
    // Starts a section from its position in Sections, which is not checked against the array's
    // size. It needs a matching Close on every way out of the calling method.
    void Open(int k) { Add("<section id=\"" + std::string(Sections[k][0]) + "\">\n<h2>" + Sections[k][1] + "</h2>\n"); }
    void Close() { Add("</section>\n"); }
    // Both arguments are inserted as markup, which lets a caption use bold text. Callers therefore
    // escape names before they put them into a caption.
    void Figure(const std::string& svg, const std::string& caption)
    {
        Add("<figure>" + svg + "<figcaption>" + caption + "</figcaption></figure>\n");
    }
    // Gives the note back as text for the caller to add; up to six inputs it is empty, and from
    // the seventh on it explains why charts and tables differ.
    std::string ChartNote() const
    {
        if (m_in.Series.size() <= ChartedInputs)
            return {};
        return "<p class=\"note\">The charts show the first " + std::to_string(ChartedInputs) +
               " inputs and all inputs together; the tables show every input.</p>\n";
    }
    // Table columns: every input, then all together when there are several.
    std::vector<std::pair<std::string, const TProteomeSummary*>> Columns() const
    {
        // Pairs of name and borrowed summary, in input order. Headers and rows both walk this
        // list, which keeps the table columns aligned.
        std::vector<std::pair<std::string, const TProteomeSummary*>> c;
        for (const TReportSeries& s : m_in.Series)
            c.emplace_back(s.Name, s.Summary);
        // A single input would only repeat itself as a total. With no inputs the total becomes the
        // one column, so the tables still have content.
        if (m_in.Series.size() != 1)
            c.emplace_back("all inputs", m_in.All);
        return c;
    }

    // Value and label are inserted as markup, so they must be escaped already; the callers pass
    // formatted numbers and fixed texts. The warn flag adds a second class that changes the colour
    // of the card's border.
    void Card(const std::string& value, const std::string& label, bool warn = false)
    {
        Add(std::string("<div class=\"card") + (warn ? " warn" : "") + "\"><div class=\"value\">" + value +
            "</div><div class=\"label\">" + label + "</div></div>");
    }

    // The cards describe all inputs together, and the table below repeats the main figures for
    // each column.
    void Summary()
    {
        const TProteomeSummary& a = *m_in.All;
        // Kept in a local because two values of the same result are used below, the count and
        // whether it is above zero.
        const TIdenticalSequences identical = a.Identical();
        Open(0);
        Add("<div class=\"cards\">");
        Card(FormatCount(a.Counted()), "proteins counted");
        Card(FormatCount(a.Refused()), "records refused", a.Refused() > 0);
        Card(FormatCount(a.Residues()), "residues");
        Card(FormatNumber(a.MeanLength(), 1), "mean length (residues)");
        Card(FormatCount(a.LengthQuantile(0.5)), "median length (residues)");
        Card(FormatNumber(a.MolWeightKDa().Quantile(0.5), 1), "median molecular weight (kDa)");
        Card(FormatNumber(a.IsoelectricPoint().Quantile(0.5), 2), "median pI");
        Card(FormatCount(identical.Groups), "sequences found more than once", identical.Groups > 0);
        Add("</div>\n");

        Add("<div class=\"scroll\"><table><tr><th>input</th><th>size (bytes)</th><th>records</th><th>counted</th>"
            "<th>refused</th><th>residues</th><th>mean length</th><th>N50</th><th>median MW (kDa)</th>"
            "<th>median pI</th><th>not starting with M</th><th>with a stop (*)</th><th>lowercase</th></tr>\n");
        for (const auto& [name, s] : Columns()) {
            // The dash stays when the size is unknown, which the input marks with 0. The size
            // belongs to the series and not to the summary, so the row is matched to its series by
            // the summary's address. The row of the total normally matches none and keeps the
            // dash.
            std::string bytes = "–";
            for (const TReportSeries& one : m_in.Series)
                if (one.Summary == s && one.InputBytes > 0)
                    bytes = FormatCount(static_cast<long long>(one.InputBytes));
            Add("<tr><td class=\"text\">" + EscapeHtml(name) + "</td><td>" + bytes + "</td><td>" +
                FormatCount(s->Records()) + "</td><td>" + FormatCount(s->Counted()) + "</td><td>" +
                FormatCount(s->Refused()) + "</td><td>" + FormatCount(s->Residues()) + "</td><td>" +
                FormatNumber(s->MeanLength(), 1) + "</td><td>" + FormatCount(s->N50()) + "</td><td>" +
                FormatNumber(s->MolWeightKDa().Quantile(0.5), 1) + "</td><td>" +
                FormatNumber(s->IsoelectricPoint().Quantile(0.5), 2) + "</td><td>" +
                FormatCount(s->NotStartingWithM()) + "</td><td>" + FormatCount(s->WithStop()) + "</td><td>" +
                FormatCount(s->Lowercase()) + "</td></tr>\n");
        }
        Add("</table></div>\n");
        // The bin widths named here are fixed text and not read from the histograms, so a change
        // of binning has to be repeated by hand.
        Add("<p class=\"note\">Counted proteins are those whose every code the residue rules accept; the rest are "
            "refused and listed under <a href=\"#refused\">Refused records</a>. Medians of weight and pI are read "
            "from the histograms (within one bin: 2 kDa, 0.1 pH unit).</p>\n");
        Close();
    }

    void Composition()
    {
        Open(1);
        // The 20, and any extended letter that occurs; the stops, which are no residues, only
        // in the table.
        constexpr std::size_t stops = SummaryResidueCount - 1;
        // Positions in the composition counts. Names, bars and table rows are all built by walking
        // this one list, so they line up by position.
        std::vector<std::size_t> letters;
        for (std::size_t i = 0; i < stops; ++i) {
            // The first 20 letters are kept even at zero, so reports stay comparable. A later
            // letter needs a count above zero in a charted summary or in the background. As the
            // total is among the charted ones, a letter that occurs only in the seventh input
            // still gets its row.
            bool any = i < 20;
            for (const TShown& s : m_shown)
                any = any || s.Summary->Composition()[i] > 0;
            if (m_in.Background)
                any = any || m_in.Background->Composition()[i] > 0;
            if (any)
                letters.push_back(i);
        }
        std::vector<std::string> names;
        names.reserve(letters.size());
        for (const std::size_t i : letters)
            names.emplace_back(1, SummaryResidueLetters[i]);
        // Share in percent: 50 of 1,000 residues give 5.0. A summary without residues gives 0
        // instead of a division by zero, which would put "not a number" into the chart and table.
        const auto percent = [](const TProteomeSummary& s, std::size_t i) {
            return s.Residues() > 0
                       ? 100.0 * static_cast<double>(s.Composition()[i]) / static_cast<double>(s.Residues())
                       : 0.0;
        };
        std::vector<TChartSeries> series;
        for (const TShown& s : m_shown) {
            TChartSeries one{s.Name, s.Colour, {}, s.Dashed};
            for (const std::size_t i : letters)
                one.Values.push_back(percent(*s.Summary, i));
            series.push_back(one);
        }
        // The background is an extra grey series in this chart alone; it is not in m_shown, so the
        // other sections do not draw it.
        if (m_in.Background) {
            TChartSeries one{"background: " + m_in.BackgroundName, "#999999", {}, false};
            for (const std::size_t i : letters)
                one.Values.push_back(percent(*m_in.Background, i));
            series.push_back(one);
        }
        Add(ChartNote());
        Figure(SvgBars({"Amino-acid composition", "residue (one-letter code)", "share of residues (%)"}, names, series),
               "Share of each residue among all counted residues.");
        if (m_in.Background) {
            TChartSeries ratio{"log2 ratio", std::string(OkabeIto[5]), {}, false};
            // A residue for which Log2Ratio has no value is drawn as 0 to keep the bars aligned
            // with the names. The table below prints a dash for the same residue, which tells it
            // apart from a true ratio of 0.
            for (const std::size_t i : letters)
                ratio.Values.push_back(Log2Ratio(*m_in.All, *m_in.Background, i).value_or(0.0));
            Figure(SvgBars({"Composition against the background", "residue (one-letter code)",
                            "log2(share / background share)"},
                           names, {ratio}, true),
                   "Above 0: more frequent than in " + EscapeHtml(m_in.BackgroundName) +
                       "; 1 means twice as frequent.");
        }
        Add("<div class=\"scroll\"><table><tr><th>residue</th>");
        for (const auto& [name, s] : Columns())
            Add("<th>" + EscapeHtml(name) + "</th><th>%</th>");
        // These two columns come last, so the residue rows and the stop row below must both end
        // with two matching cells when there is a background.
        if (m_in.Background)
            Add("<th>background %</th><th>log2 ratio</th>");
        Add("</tr>\n");
        for (const std::size_t i : letters) {
            Add("<tr><td class=\"text\">" + std::string(1, SummaryResidueLetters[i]) + "</td>");
            for (const auto& [name, s] : Columns())
                Add("<td>" + FormatCount(s->Composition()[i]) + "</td><td>" + FormatNumber(percent(*s, i), 2) +
                    "</td>");
            if (m_in.Background) {
                const auto r = Log2Ratio(*m_in.All, *m_in.Background, i);
                Add("<td>" + FormatNumber(percent(*m_in.Background, i), 2) + "</td><td>" +
                    (r ? FormatNumber(*r, 2) : "–") + "</td>");
            }
            Add("</tr>\n");
        }
        // Stops get a row when the total has at least one. They have a count but no percentage,
        // because the shares refer to residues.
        if (m_in.All->Composition()[stops] > 0) {
            Add("<tr><td class=\"text\">* (stops, no residues)</td>");
            for (const auto& [name, s] : Columns())
                Add("<td>" + FormatCount(s->Composition()[stops]) + "</td><td>–</td>");
            if (m_in.Background)
                Add("<td>–</td><td>–</td>");
            Add("</tr>\n");
        }
        Add("</table></div>\n");
        Close();
    }

    // Draws the length histogram of the charted series and tabulates the lengths for all columns.
    void Length()
    {
        Open(2);
        std::vector<TChartSeries> series;
        THistogram first;
        for (const TShown& s : m_shown) {
            // The histogram is made for the requested range and number of bins. The variable is
            // overwritten in each round, and after the loop it serves only for the bin width,
            // which is common to the series because they were asked for with the same arguments.
            first = s.Summary->LengthHistogram(LengthChartHigh, LengthChartBins);
            series.push_back({s.Name, s.Colour, std::vector<double>(first.Bins.begin(), first.Bins.end()), s.Dashed});
        }
        // The "bins of 20" in the axis title is fixed text, whereas the width passed on is
        // computed; changing the chart's range or number of bins means changing the title too.
        Figure(SvgHistogram({"Protein length", "length (residues, bins of 20)", "proteins (count)"}, series, 0.0,
                            first.Width(), 0.0, LengthChartHigh),
               "Proteins longer than " + FormatCount(static_cast<long long>(LengthChartHigh)) +
                   " residues are not drawn; they are counted in the table.");
        Add("<div class=\"scroll\"><table><tr><th>input</th><th>min</th>");
        // Header and rows loop over the same quantiles, so a quantile added to that list appears
        // in both. A value of 0.5 gives the heading "50 %".
        for (const double q : LengthQuantiles)
            Add("<th>" + FormatNumber(q * 100, 0) + " %</th>");
        Add("<th>max</th><th>mean</th><th>N50</th><th>longer than " +
            FormatCount(static_cast<long long>(LengthChartHigh)) + "</th></tr>\n");
        for (const auto& [name, s] : Columns()) {
            Add("<tr><td class=\"text\">" + EscapeHtml(name) + "</td><td>" + FormatCount(s->MinLength()) + "</td>");
            for (const double q : LengthQuantiles)
                Add("<td>" + FormatCount(s->LengthQuantile(q)) + "</td>");
            // The last cell takes the histogram's count above its range, which accounts for the
            // proteins the chart leaves out.
            Add("<td>" + FormatCount(s->MaxLength()) + "</td><td>" + FormatNumber(s->MeanLength(), 1) + "</td><td>" +
                FormatCount(s->N50()) + "</td><td>" +
                FormatCount(s->LengthHistogram(LengthChartHigh, LengthChartBins).Above) + "</td></tr>\n");
        }
        Add("</table></div>\n<p class=\"note\">Lengths in residues. The percent columns are quantiles: that share of "
            "the proteins is at most this long. N50: half of all residues are in proteins at least this long. "
            "Exact below 65,536 residues; above, within 1.1 %.</p>\n");
        Close();
    }

    // Makes one chart for each entry of Distributions, so a quantity added to that table appears
    // here without further code.
    void DistributionsSection()
    {
        Open(3);
        Add(ChartNote());
        Add("<div class=\"grid2\">\n");
        for (const TDistribution& d : Distributions()) {
            std::vector<TChartSeries> series;
            const THistogram* h = nullptr;
            for (const TShown& s : m_shown) {
                // The entry holds a pointer to the member function that returns the histogram.
                // After the loop h points to the histogram of the last series, and its Low and
                // Width are used for the whole chart, so the series of one chart must share their
                // binning.
                h = &(s.Summary->*d.Get)();
                series.push_back({s.Name, s.Colour, std::vector<double>(h->Bins.begin(), h->Bins.end()), s.Dashed});
            }
            // The caption describes all inputs together, even when the chart draws several series.
            const THistogram& all = (m_in.All->*d.Get)();
            std::string caption = "Mean " + FormatNumber(all.Mean(), d.Decimals) + ", median " +
                                  FormatNumber(all.Quantile(0.5), d.Decimals) + ", range " +
                                  FormatNumber(all.Min, d.Decimals) + " to " + FormatNumber(all.Max, d.Decimals) + ".";
            // Counts what the chart does not show: values beyond the histogram itself and bins
            // outside the drawn range. A bin is judged by its lower edge. With a width of 0.1 and
            // a range from 2 to 13, the bin starting at 1.9 is outside, the one at 2.0 inside and
            // the one at 13.0 outside. The small tolerance keeps rounding in the computed edge
            // from moving a bin across the limit.
            int64_t outside = all.Below + all.Above;
            for (std::size_t i = 0; i < all.Bins.size(); ++i) {
                const double x = all.Low + all.Width() * static_cast<double>(i);
                if (x < d.ShowLow - 1e-9 || x >= d.ShowHigh - 1e-9)
                    outside += all.Bins[i];
            }
            if (outside > 0)
                caption += " " + FormatCount(outside) + " outside the drawn range.";
            Figure(SvgHistogram({std::string(d.Title), std::string(d.Axis), "proteins (count)", 540, 300}, series,
                                h->Low, h->Width(), d.ShowLow, d.ShowHigh),
                   "<b>" + std::string(d.Title) + ".</b> " + caption);
        }
        Add("</div>\n");
        Close();
    }

    // Merges the fine cells of the total's two-dimensional histogram into coarser ones, cuts out
    // the frame and draws it as a heat map.
    void Gel()
    {
        Open(4);
        const THistogram2D& g = m_in.All->VirtualGel();
        // Shown from pI 2 to 13 and 2 kDa to 1 MDa, in cells of 0.2 pH unit by 0.05 log10 unit (four
        // by two of the summary's cells).
        constexpr std::size_t MergeX = 2, MergeY = 2;
        // Size of a merged cell in axis units: the range divided by the number of bins, times the
        // cells merged.
        const double xStep = (g.XHigh - g.XLow) / static_cast<double>(g.XBins) * MergeX;
        const double yStep = (g.YHigh - g.YLow) / static_cast<double>(g.YBins) * MergeY;
        // First and one-past-last merged cell of the frame, counted from the histogram's low edge.
        // Rounding to the nearest matters because a quotient such as 64.9999 would otherwise be
        // cut to 64. The lower weight limit needs it too: log10(2000) is 3.30103 and falls
        // slightly off a grid of 0.05.
        const auto x0 = static_cast<std::size_t>(std::lround((2.0 - g.XLow) / xStep));
        const auto x1 = static_cast<std::size_t>(std::lround((13.0 - g.XLow) / xStep));
        const auto y0 = static_cast<std::size_t>(std::lround((std::log10(2000.0) - g.YLow) / yStep));
        const auto y1 = static_cast<std::size_t>(std::lround((6.0 - g.YLow) / yStep));
        // Rows are weight and columns are pI. The frame must hold at least one cell each way, as
        // the sizes are unsigned differences and the clamping below needs a valid range.
        std::vector<std::vector<long long>> cells(y1 - y0, std::vector<long long>(x1 - x0, 0));
        for (std::size_t y = 0; y < g.YBins; ++y)
            for (std::size_t x = 0; x < g.XBins; ++x) {
                // Clamping moves cells outside the frame to its border, so no count is lost and
                // the caption's last sentence holds. With x0 = 10 and x1 = 65, fine column 25
                // becomes 12 and lands in column 2, column 3 becomes 1 and is clamped to column 0,
                // and column 135 becomes 67 and is clamped to column 54.
                const auto cx = std::clamp(x / MergeX, x0, x1 - 1) - x0;
                const auto cy = std::clamp(y / MergeY, y0, y1 - 1) - y0;
                cells[cy][cx] += g.At(x, y);
            }
        // The axis is the logarithm of the weight in Da, while the labels are in kDa: the tick
        // "50" sits at log10(50000), about 4.70.
        std::vector<TTick> ticks;
        for (const double kDa : {2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0})
            ticks.push_back({std::log10(kDa * 1000.0), FormatNumber(kDa, 0)});
        // The origin is computed back from the rounded cell positions, not from the nominal
        // limits, so that the ticks match the cells as drawn.
        Figure(SvgHeatMap({"Virtual 2-D gel", "isoelectric point (pI, pH units)", "molecular weight (kDa, log scale)"},
                          cells, g.XLow + xStep * static_cast<double>(x0), xStep,
                          g.YLow + yStep * static_cast<double>(y0), yStep, ticks),
               "Every protein placed by its pI and molecular weight, as a 2-D gel would separate them (all inputs "
               "together). Colour: proteins per cell on a log scale. Proteins outside the frame are drawn at its "
               "edge.");
        Close();
    }

    void Classes()
    {
        Open(5);
        Add("<p class=\"note\">Residues of each class over the whole proteome, as the class statistics of a single "
            "protein count them, from the amino-acid table in use.</p>\n<div class=\"grid2\">\n");
        // The total's rows supply the titles, the part names and the caption. The other columns
        // are matched to them by position, which relies on ClassRows giving the same classes in
        // the same order for the same table.
        const std::vector<TClassRow> titles = ClassRows(*m_in.All, *m_in.Table);
        for (std::size_t r = 0; r < titles.size(); ++r) {
            std::vector<std::string> parts;
            for (const auto& [name, n] : titles[r].Counts)
                parts.push_back(name);
            std::vector<TStackRow> rows;
            for (const auto& [name, s] : Columns()) {
                // Parts are the raw residue counts, in the order of the names collected above.
                const std::vector<TClassRow> mine = ClassRows(*s, *m_in.Table);
                TStackRow row{name, {}};
                for (const auto& [part, n] : mine[r].Counts)
                    row.Parts.push_back(static_cast<double>(n));
                rows.push_back(row);
                if (rows.size() > ChartedInputs)
                    break;
            }
            Add("<div><h3>" + std::string(titles[r].Title) + "</h3>");
            Figure(SvgStacked({std::string(titles[r].Title), "share of residues (%)", "", 540, 320}, parts, rows),
                   ClassCounts(titles[r]));
            Add("</div>\n");
        }
        Add("</div>\n");
        Close();
    }

    // Builds the caption from the total's row, in the form "small 120; large 80 residues (all
    // inputs)." Class names are escaped here because Figure inserts captions as markup.
    std::string ClassCounts(const TClassRow& row) const
    {
        std::string s;
        for (const auto& [name, n] : row.Counts)
            s += (s.empty() ? "" : "; ") + EscapeHtml(name) + " " + FormatCount(n);
        return s + " residues (all inputs).";
    }

    void Identical()
    {
        Open(6);
        const TIdenticalSequences all = m_in.All->Identical();
        Add("<p>" + FormatCount(all.Groups) + " sequences occur more than once, in " + FormatCount(all.Records) +
            " records" + (m_in.Series.size() > 1 ? " (all inputs together)" : "") + ".</p>\n");
        // Without repeated sequences the table is left out, and the sentence above reports the
        // zero.
        if (!all.Largest.empty()) {
            Add(std::string("<table><tr><th>records</th><th>length</th><th class=\"text\">") +
                (m_in.Series.size() == 1 ? "ids" : "ids (file: id)") + "</th></tr>\n");
            for (const TIdenticalGroup& g : all.Largest) {
                // With one input, the ids alone.
                const std::string prefix = m_in.Series.size() == 1 ? m_in.Series.front().Name + ": " : "";
                std::string ids;
                // With one input its name is cut from the front of the id, so "a.fa: P1" is shown
                // as "P1"; an id without that prefix stays whole. With several inputs the prefix
                // is empty and the file name remains visible. The comparison is done on the raw
                // text, before escaping could change it.
                for (const std::string& id : g.Ids)
                    ids += (ids.empty() ? "" : "<br>") +
                           EscapeHtml(!prefix.empty() && id.starts_with(prefix) ? id.substr(prefix.size()) : id);
                // A group may keep fewer ids than it has records: 12 records with 10 ids end in "…
                // and 2 more".
                if (g.Records > static_cast<int64_t>(g.Ids.size()))
                    ids += "<br>… and " + FormatCount(g.Records - static_cast<int64_t>(g.Ids.size())) + " more";
                Add("<tr><td>" + FormatCount(g.Records) + "</td><td>" + FormatCount(g.Length) +
                    "</td><td class=\"id\">" + ids + "</td></tr>\n");
            }
            Add("</table>\n");
        }
        Add("<p class=\"note\">Sequences are compared by a 128-bit hash of their residues; the largest " +
            std::to_string(TProteomeSummary::LargestGroups) + " groups are listed.</p>\n");
        // Tells the reader that the numbers above are partial when the search ended early.
        if (all.Stopped)
            Add("<p class=\"note\">The search stopped looking after the first " + FormatCount(all.Compared) + " of " +
                FormatCount(m_in.All->Counted()) +
                " records (its memory limit, --max-identical): these numbers cover those records only.</p>\n");
        Close();
    }

    void Outliers()
    {
        Open(7);
        // Describes one table: a heading, the list to show, its unit and the decimals. Top is a
        // reference, so the lists are not copied.
        struct TList {
            const char* Title;
            const TTopRecords& Top;
            std::string Unit;
            int Decimals;
        };
        const TProteomeSummary& a = *m_in.All;
        const TList lists[] = {{"Longest", a.Longest(), "residues", 0},
                               {"Shortest", a.Shortest(), "residues", 0},
                               {"Lowest pI", a.LowestPI(), "pI", 2},
                               {"Highest pI", a.HighestPI(), "pI", 2},
                               {"Highest GRAVY", a.HighestGravy(), "GRAVY", 3},
                               {"Highest instability index", a.HighestInstability(), "instability index", 2}};
        Add("<div class=\"grid2\">\n");
        for (const TList& list : lists) {
            Add("<div><h3>" + std::string(list.Title) + "</h3><table><tr><th>#</th><th class=\"text\">id</th><th>" +
                list.Unit + "</th></tr>\n");
            // Ranks restart at 1 for each table and follow the order in which the list holds its
            // records.
            int rank = 1;
            for (const TNamedRecord& r : list.Top.Records()) {
                std::string id = EscapeHtml(r.Id);
                // With several inputs the same id can occur in more than one file, so the file
                // name goes in front.
                if (m_in.Series.size() > 1)
                    id = EscapeHtml(r.File) + ": " + id;
                Add("<tr><td>" + std::to_string(rank++) + "</td><td class=\"id\">" + id + "</td><td>" +
                    FormatNumber(r.Value, list.Decimals) + "</td></tr>\n");
            }
            Add("</table></div>\n");
        }
        Add("</div>\n");
        Close();
    }

    void Refused()
    {
        Open(8);
        const TProteomeSummary& a = *m_in.All;
        // The early return must close the section first, or the next one would be nested inside
        // it.
        if (a.Refused() == 0) {
            Add("<p>No record was refused: every code of every record was accepted.</p>\n");
            Close();
            return;
        }
        Add("<p>" + FormatCount(a.Refused()) + " of " + FormatCount(a.Records()) +
            " records were refused and are left out of every other figure.</p>\n<table><tr><th>message</th>"
            "<th>records</th></tr>\n");
        for (const auto& [kind, n] : a.RefusedByKind())
            Add("<tr><td class=\"text\">" + EscapeHtml(kind) + "</td><td>" + FormatCount(n) + "</td></tr>\n");
        // The heading uses the number of refusals actually kept, which can be lower than the total
        // given above.
        Add("</table>\n<h3>The first " + std::to_string(a.FirstRefused().size()) +
            "</h3><div class=\"scroll\"><table><tr><th>file</th><th>line</th><th>column</th><th class=\"text\">id</th>"
            "<th class=\"text\">message</th></tr>\n");
        // A column of 0 or less means that there is no position to show, and a dash is printed.
        // File, id and message come from the input and are escaped.
        for (const TRefusal& r : a.FirstRefused())
            Add("<tr><td class=\"text\">" + EscapeHtml(r.File) + "</td><td>" + FormatCount(r.Line) + "</td><td>" +
                (r.Column > 0 ? FormatCount(r.Column) : "–") + "</td><td class=\"id\">" + EscapeHtml(r.Id) +
                "</td><td class=\"text\">" + EscapeHtml(r.Message) + "</td></tr>\n");
        Add("</table></div>\n<p class=\"note\">Residue rules: " + Rules() + ".</p>\n");
        Close();
    }

    // Puts the reading options into words for both the refusal note and the method table.
    // One-letter codes with the extended set and lower case allowed give "the 20 standard
    // one-letter codes and U, O, B, Z, J, X, upper or lower case; a trailing * is a stop, left out
    // of the residues". There is no final full stop, because the refusal note adds its own.
    std::string Rules() const
    {
        const TWalkOptions& w = m_in.Options.Walk;
        const bool extended = w.Residues == TResidueSet::Extended;
        if (w.Code3)
            return std::string("3-letter codes (AlaGly…)") + (extended ? ", Sec, Pyl, Asx, Glx, Xle and Xaa too" : "") +
                   (w.UppercaseCode3 ? ", all-uppercase codes (ALA) allowed" : "") +
                   (extended ? "; a trailing * is a stop" : "");
        return std::string("the 20 standard one-letter codes") + (extended ? " and U, O, B, Z, J, X" : "") +
               (w.LowercaseCode1 ? ", upper or lower case" : ", upper case") +
               (extended ? "; a trailing * is a stop, left out of the residues" : "");
    }

    // Records what is needed to repeat the run, then defines the quantities shown in the report.
    void Method()
    {
        Open(9);
        Add("<table>");
        // The value is inserted as markup, since some rows contain code elements or line breaks;
        // user text has to be escaped by the caller.
        const auto row = [this](std::string_view k, const std::string& v) {
            Add("<tr><th>" + std::string(k) + "</th><td class=\"text\">" + v + "</td></tr>\n");
        };
        row("program", EscapeHtml(m_in.Program + " " + m_in.Version));
        row("command line", "<code>" + EscapeHtml(m_in.CommandLine) + "</code>");
        row("date", EscapeHtml(m_in.Date));
        // An empty file name stands for the built-in table, and an empty checksum drops that part
        // of the cell.
        row("amino-acid table",
            (m_in.TableFile.empty() ? std::string("built in (the shipped aa.txt)") : EscapeHtml(m_in.TableFile)) +
                (m_in.TableSha256.empty() ? "" : ", SHA-256 <code>" + EscapeHtml(m_in.TableSha256) + "</code>"));
        std::string inputs;
        for (const TReportSeries& s : m_in.Series)
            inputs += (inputs.empty() ? "" : "<br>") + EscapeHtml(s.Name) +
                      (s.InputBytes > 0 ? " (" + FormatCount(static_cast<long long>(s.InputBytes)) + " bytes)" : "");
        row("inputs", inputs);
        if (m_in.Background)
            row("background", EscapeHtml(m_in.BackgroundName) + " (" + FormatCount(m_in.Background->Residues()) +
                                  " residues in " + FormatCount(m_in.Background->Counted()) + " proteins)");
        row("residue rules", Rules());
        // No pK set in the options means the Bjellqvist set; the definition below uses the same
        // fallback, and the two must agree.
        row("pK set (pI, charge)",
            EscapeHtml(std::string(m_in.Options.PKSet ? m_in.Options.PKSet->Name : BjellqvistPKSet.Name)));
        Add("</table>\n<dl class=\"defs\">\n");
        // The definitions are fixed texts, not derived from the code that does the calculations,
        // so a changed formula, constant or window length has to be changed here as well.
        const auto def = [this](std::string_view term, std::string_view text) {
            Add("<dt>" + std::string(term) + "</dt><dd>" + std::string(text) + "</dd>\n");
        };
        def("Molecular weight",
            "Sum of the average residue masses of the amino-acid table (ExPASy ProtParam's "
            "values) plus one water, 18.01524 Da.");
        const TPKSet& pks = m_in.Options.PKSet ? *m_in.Options.PKSet : BjellqvistPKSet;
        // The set is recognised by its address and not by its name, so a copy of the Bjellqvist
        // set would get the general wording. The string built here is temporary, which is fine
        // because def copies it into the page before returning.
        def("Isoelectric point and net charge",
            &pks == &BjellqvistPKSet
                ? std::string("Henderson–Hasselbalch charge with the pK values of Bjellqvist et al. (1993, 1994), "
                              "terminal pKs by the terminal residue; the pI is the pH in 0–14 of zero net charge, "
                              "found by bisection to a bracket of 1e-7.")
                : "Henderson–Hasselbalch charge with the pK set " + EscapeHtml(std::string(pks.Name)) +
                      " (as collected by Kozlowski, Biology Direct 2016, Table 1); the pI is the pH in 0–14 of "
                      "zero net charge, found by bisection to a bracket of 1e-7.");
        def("GRAVY", "Mean Kyte–Doolittle hydropathy of the residues (Kyte and Doolittle 1982).");
        def("Instability index",
            "Guruprasad, Reddy and Pandit (1990): from the dipeptide instability weights; "
            "above 40 the protein is predicted unstable.");
        def("Aliphatic index", "Ikai (1980): mole percent of A + 2.9 × V + 3.9 × (I + L).");
        def("Aromaticity", "Lobry and Gautier (1994): fraction of F, W and Y.");
        def("Boman index",
            "Boman (2003): minus the mean of the residues' solubility values (kcal/mol) over the 20 standard "
            "residues; the higher, the more readily a peptide binds other proteins.");
        def("Hydrophobic moments",
            "Eisenberg et al. (1984): the largest mean moment on their consensus scale over the windows of 11 "
            "residues, at 100° (helix) and 160° (strand), as EMBOSS hmoment gives it; records of a megabyte "
            "or more, read in pieces, have none.");
        def("Classes",
            "Structure, volume, polarity, charge, hydropathy, diet and metabolism classes of each amino "
            "acid as the amino-acid table gives them (volume, charge, polarity and hydropathy after "
            "IMGT).");
        def("Identical sequences", "Records whose residues are the same, found by a 128-bit hash.");
        def("Charts",
            "Colours after Okabe and Ito (2008) and the viridis ramp, readable with any common colour-vision "
            "deficiency. Histogram medians are read from the bins.");
        Add("</dl>\n");
        Close();
    }

    const TReportInput& m_in;
    // Filled by the constructor and not changed afterwards.
    std::vector<TShown> m_shown;
    std::string m_out;
};

} // namespace

// The caller must have set All, Table and the Summary of each series; Background and the pK set
// may be null. The temporary object lives until the end of the return expression, so the reference
// it keeps to the input stays valid for the whole of Page.
std::string ReportHtml(const TReportInput& input)
{
    return THtml(input).Page();
}

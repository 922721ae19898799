/*
 * Turns a report definition and a row cursor into pages in two passes. paginate walks every row
 * without writing. It counts the pages, gathers the group outline and, on request, records a mark
 * at each page start holding the saved state and cursor position. write then replays from a mark
 * and hands each page in its range to a sink. Each row goes through step, which closes finished
 * groups, updates the running sums, opens headers and places the detail; finish closes the rest
 * and places the summary. put decides page breaks, and item gives each definition its position and
 * final text.
 */
#include "core/report/reportlayout.h"

#include "core/text/format.h"
#include "core/report/report.h"
#include "core/report/reportcontext.h"
#include "core/report/reportmetrics.h"

using namespace Qt::StringLiterals;
using Kind = ReportDocument::BandKind;

namespace {

// Band heights are decimal millimetres; sums of them carry binary noise.
constexpr double slack = 1e-6;

// Text for an unformatted value, chosen by type. Doubles print with up to 15 significant digits
// and a decimal comma, so 1.5 reads 1,5; other types use QVariant's own text.
QString plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<Money>())
        return Format::money(value);
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return Format::number(value);
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return Format::shortDate(value.toDate());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(u"dd/MM/yyyy hh:mm:ss"_s);
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15).replace(u'.', u',');
    default:
        return value.toString();
    }
}

QString formatted(const QVariant &value, const ReportItem &def)
{
    // An invalid or null value prints as nothing, whatever the format.
    if (!value.isValid() || value.isNull())
        return {};
    switch (def.valueFormat) {
    case ReportItem::Format::Money:
        return Format::money(value);
    case ReportItem::Format::Number:
        return Format::number(value);
    case ReportItem::Format::ShortDate:
        return Format::shortDate(value.toDate());
    case ReportItem::Format::LongDate:
        return Format::longDate(value.toDate());
    case ReportItem::Format::Mask: {
        const QString stored = value.toString();
        // An empty stored value prints empty rather than as the bare mask.
        return stored.isEmpty() ? QString() : Format::applyMask(def.mask, stored);
    }
    case ReportItem::Format::Plain:
        break;
    }
    return plain(value);
}

bool readWhole(const ReportItem &def)
{
    // These are the items whose cut text could read as another value: sums, page numbers, money
    // and numbers.
    return def.source == ReportItem::Source::Sum || def.source == ReportItem::Source::PageOfPages
           || def.valueFormat == ReportItem::Format::Money || def.valueFormat == ReportItem::Format::Number;
}

} // namespace

ReportLayout::ReportLayout(const Report &report, const QDateTime &printedAt)
    : m_report(report)
    , m_printedAt(printedAt)
{
    // Gathers each distinct field that a sum item names, in first-seen order; that order is each
    // field's slot inside every block of running sums.
    auto collect = [this](const ReportBand &band) {
        for (const ReportItem &def : band.items()) {
            if (def.source == ReportItem::Source::Sum && !m_sumFields.contains(def.fieldName))
                m_sumFields.append(def.fieldName);
        }
    };
    collect(report.pageHeader());
    collect(report.detail());
    collect(report.summary());
    for (const ReportGroup &g : report.groups()) {
        collect(g.header());
        collect(g.footer());
    }
}

ReportDocument ReportLayout::frame() const
{
    ReportDocument doc;
    doc.docName = m_report.docName();
    doc.title = m_report.title();
    doc.fileName = m_report.fileName();
    doc.orientation = m_report.orientation();
    doc.paperSize = m_report.paperSize();
    doc.margins = m_report.margins();
    doc.textSearch = m_report.textSearch();
    doc.outlineAvailable = m_report.outline();
    doc.outline = m_outline;
    return doc;
}

std::optional<int> ReportLayout::paginate(ReportRowCursor &rows, bool keepMarks)
{
    // The counting pass writes nothing. m_keepMarks lets newPage record marks and is reset
    // afterwards, so a later write records none.
    m_writing = false;
    m_keepMarks = keepMarks;
    m_marks.clear();
    m_outline.clear();
    const bool ok = run(rows, nullptr);
    m_keepMarks = false;
    if (!ok)
        return std::nullopt;
    // Page indexes are 0-based, so the count is the last index plus one.
    m_pageCount = m_state.page + 1;
    return m_pageCount;
}

bool ReportLayout::write(ReportRowCursor &rows, const Sink &sink, int first, int last)
{
    // Writing from page n needs the mark recorded when page n began, stored at n-1 because page 0
    // has none. Without marks from paginate, only page 0 can start a write.
    if (first < 0 || first >= m_pageCount || (first > 0 && first - 1 >= m_marks.size()))
        return false;
    m_writing = true;
    m_first = first;
    // A negative last writes through to the final page that paginate counted.
    m_last = last < 0 ? m_pageCount - 1 : last;
    m_sink = &sink;
    m_sinkFailed = false;
    const bool ok = run(rows, first > 0 ? &m_marks.at(first - 1) : nullptr);
    m_writing = false;
    m_sink = nullptr;
    // The partial page is dropped so that its items cannot leak into a later call.
    m_page = Page();
    return ok && !m_sinkFailed;
}

bool ReportLayout::run(ReportRowCursor &rows, const PageMark *from)
{
    m_rows = &rows;
    // Plans hold columns of the previous run's cursor, so they are cleared along with the group
    // and sum columns.
    m_plans.clear();
    m_groupColumns.clear();
    for (const ReportGroup &g : m_report.groups())
        m_groupColumns.push_back(rows.column(g.field()));
    m_sumColumns.clear();
    for (const QString &field : std::as_const(m_sumFields))
        m_sumColumns.push_back(rows.column(field));
    m_stop = false;
    m_page = Page();
    bool finishing = false;
    if (!from) {
        if (!rows.restore({}))
            return false;
        begin();
    } else {
        if (!rows.restore(from->at))
            return false;
        // A mark taken in step holds the state from before that row, so the row the cursor stands
        // on is stepped again. A mark taken in finish goes straight to finish.
        m_state = from->state;
        finishing = from->finishing;
        if (!finishing)
            step();
    }
    if (!finishing) {
        // endPage sets m_stop once the last wanted page has gone out or the sink fails, which ends
        // the walk early.
        while (!m_stop && rows.next())
            step();
    }
    // A cursor error fails the whole run, even after some pages were written.
    if (!rows.error().isEmpty())
        return false;
    // Only a run stopped early skips finish, which places the summary and hands over the last
    // page.
    if (!m_stop)
        finish();
    return true;
}

void ReportLayout::begin()
{
    const size_t levels = m_report.groups().size();
    m_state = State();
    m_state.groupStart.assign(levels, 0);
    // There is one block of sums per group level plus one for the whole report, each with one
    // Money per sum field. Two groups and three fields give 9 slots, with the report block at 6 to
    // 8.
    m_state.sums.assign((levels + 1) * size_t(m_sumFields.size()), Money());
    newPage();
}

bool ReportLayout::writing() const
{
    // Pages outside the range are still laid out, so positions and breaks match the counting pass.
    return m_writing && m_state.page >= m_first && m_state.page <= m_last;
}

void ReportLayout::newPage()
{
    if (m_state.page >= 0)
        endPage();
    ++m_state.page;
    // A page's mark is the state and cursor position saved before the step or finish that broke
    // onto it, so marks[n-1] lets a write replay the start of page n.
    if (m_keepMarks && m_state.page > 0)
        m_marks.append({m_stepState, m_stepAt, m_finishing});
    m_state.y = 0;
    // The page header is written with the first band placed on the page, so it can read that
    // band's row.
    m_state.headerPending = true;
    // Room for the page header is reserved first; a band starting at pageStart is the page's first
    // band.
    m_state.y += m_report.pageHeader().isUsed() ? m_report.pageHeader().height() : 0;
    m_state.pageStart = m_state.y;
}

void ReportLayout::endPage()
{
    if (!writing())
        return;
    // A page with no band after its header still gets the header, which reads the cursor's current
    // row.
    if (m_state.headerPending)
        writePageHeader(false, m_rows->row());
    m_page.index = m_state.page;
    if (!m_sinkFailed && !(*m_sink)(std::move(m_page)))
        m_sinkFailed = true;
    m_page = Page();
    if (m_sinkFailed || m_state.page >= m_last)
        m_stop = true;
}

// Places a band at the current position, or on a new page when `keep` mm (the band
// and whatever must stay with it) do not fit. A band too tall for an empty page is
// placed anyway and cut by the paper.
void ReportLayout::put(const Placement &p, double keep)
{
    if (!p.band->isUsed())
        return;
    // A band breaks the page only when its keep height overflows and the page already holds a
    // band. With 277 mm printable and y at 270, a 4.5 mm detail fits, but a 7.4 mm header kept
    // with it (11.9 mm) moves to a new page.
    if (m_state.y + keep > m_report.printableSize().height() + slack && m_state.y > m_state.pageStart + slack)
        newPage();
    // Outline nodes are gathered only while counting, when every page is laid out; each node's top
    // is given in paper millimetres.
    if (p.kind == Kind::GroupHeader && !m_writing) {
        ReportContext context(m_rows, false, p.firstRow, m_state.page + 1, 0, m_printedAt, {});
        m_outline.append({m_report.groups()[p.group].outlineText(context), p.group, m_state.page,
                          m_report.margins().top() + m_state.y});
    }
    if (writing()) {
        // A page header reads the first row printed on its page.
        if (m_state.headerPending)
            writePageHeader(p.previousRow, p.kind == Kind::GroupFooter || p.kind == Kind::Summary ? p.lastRow : p.firstRow);
        writeBand(p, m_state.y);
    }
    // y advances even on pages that are not written, so later breaks match the counting pass.
    m_state.y += p.band->height();
}

void ReportLayout::writePageHeader(bool previousRow, qint64 row)
{
    m_state.headerPending = false;
    const ReportBand &header = m_report.pageHeader();
    if (header.isUsed())
        writeBand({Kind::PageHeader, &header, -1, previousRow, row, row, nullptr}, 0);
}

void ReportLayout::step()
{
    if (m_keepMarks) {
        // The state and cursor position from before this row are saved, and newPage records them
        // as a mark if this row breaks the page.
        m_stepState = m_state;
        m_stepAt = m_rows->mark();
        m_finishing = false;
    }
    const auto &groups = m_report.groups();
    const int levels = int(groups.size());
    const qint64 row = m_rows->row();
    int breakLevel = levels;
    for (int level = 0; level < levels; ++level) {
        // The first level whose value differs from the previous row breaks, along with every level
        // inside it, and the first row breaks them all. With groups A then B, a change in B alone
        // gives breakLevel 1; no change gives levels, so nothing closes or opens.
        if (row == 0 || !m_rows->same(m_groupColumns[size_t(level)])) {
            breakLevel = level;
            break;
        }
    }
    if (row > 0)
        closeGroups(breakLevel, true, row - 1);
    addToSums(breakLevel);
    // Headings travel with the first row under them.
    const ReportBand &detail = m_report.detail();
    // keep starts as the detail plus every header still to open, so a header never sits alone at
    // the foot of a page; each placed header is taken out of it.
    double keep = detail.height();
    for (int level = breakLevel; level < levels; ++level)
        keep += groups[level].header().height();
    for (int level = breakLevel; level < levels; ++level) {
        m_state.groupStart[size_t(level)] = row;
        const ReportBand &header = groups[level].header();
        put({Kind::GroupHeader, &header, level, false, row, row, sumsOf(level)}, keep);
        keep -= header.height();
    }
    put({Kind::Detail, &detail, -1, false, row, row, nullptr}, detail.height());
}

// The groups from breakLevel inwards start again with this row; every sum takes it.
void ReportLayout::addToSums(int breakLevel)
{
    const size_t fields = size_t(m_sumFields.size());
    if (fields == 0)
        return;
    const size_t blocks = m_report.groups().size() + 1;
    // The blocks from breakLevel up to the report block are zeroed, while the outer groups and the
    // report keep counting. Then every block, including the report's, adds this row's value.
    std::fill(m_state.sums.begin() + qsizetype(size_t(breakLevel) * fields),
              m_state.sums.begin() + qsizetype((blocks - 1) * fields), Money());
    for (size_t f = 0; f < fields; ++f) {
        const Money v = m_rows->money(m_sumColumns[f]);
        for (size_t b = 0; b < blocks; ++b)
            m_state.sums[b * fields + f] += v;
    }
}

void ReportLayout::closeGroups(int downTo, bool previousRow, qint64 lastRow)
{
    const auto &groups = m_report.groups();
    // Inner groups close before outer ones.
    for (int level = int(groups.size()) - 1; level >= downTo; --level) {
        const ReportBand &footer = groups[level].footer();
        put({Kind::GroupFooter, &footer, level, previousRow, m_state.groupStart[size_t(level)], lastRow,
             sumsOf(level)},
            footer.height());
    }
}

void ReportLayout::finish()
{
    if (m_keepMarks) {
        m_stepState = m_state;
        m_stepAt = m_rows->mark();
        m_finishing = true;
    }
    const qint64 last = m_rows->row();
    // The footers read the cursor's current row, not the previous one, because after the walk the
    // cursor stands on their last row; with no rows, no group closes.
    if (last >= 0)
        closeGroups(0, false, last);
    const ReportBand &summary = m_report.summary();
    // The summary reads the report block, the one after the last group level.
    put({Kind::Summary, &summary, -1, false, last >= 0 ? 0 : -1, last, sumsOf(int(m_report.groups().size()))},
        summary.height());
    endPage();
}

void ReportLayout::writeBand(const Placement &p, double y)
{
    ReportDocument::Band band;
    band.kind = p.kind;
    band.group = p.group;
    band.firstRow = int(p.firstRow);
    band.lastRow = int(p.lastRow);
    band.page = m_state.page;
    // Band tops are stored on the paper, with the top margin added.
    band.top = m_report.margins().top() + y;
    band.height = p.band->height();
    const int bandIndex = int(m_page.bands.size());
    m_page.bands.append(band);

    const qint64 row = p.kind == Kind::GroupFooter || p.kind == Kind::Summary ? p.lastRow : p.firstRow;
    ReportContext::Sums sums;
    // Page headers and details pass no sums, so a sum in them reads the row's own value.
    if (p.sums)
        sums = {&m_sumFields, p.sums};
    // Page numbers are 1-based, and the count comes from paginate, so written pages show the final
    // total.
    ReportContext context(m_rows, p.previousRow, row, m_state.page + 1, m_pageCount, m_printedAt, sums);
    const QPointF offset(m_report.margins().left(), band.top);
    for (const ReportItem &def : p.band->items()) {
        m_page.items.append(item(def, context, offset));
        // Each item records its band's index within this page, and appendPage later shifts it into
        // the document's list.
        m_page.items.last().band = bandIndex;
    }
}

const ReportLayout::ItemPlan &ReportLayout::plan(const ReportItem &def)
{
    // Plans are keyed by the definition's address, so the font and column are worked out once per
    // definition in each run.
    auto it = m_plans.constFind(&def);
    if (it == m_plans.constEnd()) {
        ItemPlan plan;
        if (def.kind == ReportItem::Kind::Text)
            plan.font = ReportMetrics::font(def.fontFamily, def.pointSize, def.isBold, def.isItalic);
        if (def.source == ReportItem::Source::Field)
            plan.column = m_rows->column(def.fieldName);
        it = m_plans.insert(&def, plan);
    }
    return *it;
}

QString ReportLayout::text(const ReportItem &def, const ItemPlan &plan, ReportContext &context) const
{
    QString t;
    switch (def.source) {
    case ReportItem::Source::Fixed:
        t = def.content;
        break;
    case ReportItem::Source::Field:
        // With no row, the field prints as nothing.
        t = formatted(context.row() < 0 ? QVariant() : m_rows->value(plan.column, context.readsPreviousRow()), def);
        break;
    case ReportItem::Source::Sum:
        t = formatted(QVariant::fromValue(context.sum(def.fieldName)), def);
        break;
    case ReportItem::Source::PrintedAt:
        t = Format::printedAt(context.printedAt());
        break;
    case ReportItem::Source::PageOfPages:
        t = u"Página %1 de %2"_s.arg(context.page()).arg(context.pageCount());
        break;
    }
    // The hook runs last and sees the formatted text through itemText.
    if (def.hook) {
        context.setItemText(t);
        t = def.hook(context);
    }
    return t;
}

void ReportLayout::shrink(const ReportItem &def, ReportDocument::Item &out) const
{
    out.text = out.fullText;
    const double room = out.rect.width();
    double width = ReportMetrics::width(out.font, out.text);
    // The size steps down half a point at a time while the text is too wide, but not below
    // minPointSize: an 8 pt text with minimum 7 tries 7.5, then 7. The 1e-9 lets 7 itself be
    // tried.
    for (double points = def.pointSize - 0.5; width > room && points >= def.minPointSize - 1e-9; points -= 0.5) {
        out.font = ReportMetrics::font(def.fontFamily, points, def.isBold, def.isItalic);
        width = ReportMetrics::width(out.font, out.text);
    }
    // If the text is still too wide at the smallest size, its letters are narrowed by the ratio:
    // 40 mm of text in a 30 mm box gets hscale 0.75.
    if (width > room)
        out.hscale = room / width;
}

ReportDocument::Item ReportLayout::item(const ReportItem &def, ReportContext &context, QPointF offset)
{
    const ItemPlan &how = plan(def);
    ReportDocument::Item out;
    out.kind = def.kind;
    out.rect = def.box.translated(offset);
    switch (def.kind) {
    case ReportItem::Kind::Line:
        out.line = def.segment.translated(offset);
        break;
    case ReportItem::Kind::Picture:
        out.image = def.image;
        break;
    case ReportItem::Kind::Rectangle:
        break;
    case ReportItem::Kind::CheckBox:
        out.checked = text(def, how, context) == def.checkedValue;
        break;
    case ReportItem::Kind::Text: {
        // One font object per item definition, shared by every item printed from it.
        out.font = how.font;
        out.color = def.textColor;
        out.alignment = def.alignment;
        out.fullText = text(def, how, context);
        if (def.fitsText) {
            // The box takes the width of the text, keeping the edge its alignment anchors.
            out.text = out.fullText;
            const double width = ReportMetrics::width(out.font, out.text);
            if (def.alignment & Qt::AlignRight)
                out.rect.setLeft(out.rect.right() - width);
            else if (def.alignment & Qt::AlignHCenter)
                out.rect = QRectF(out.rect.center().x() - width / 2, out.rect.top(), width, out.rect.height());
            else
                out.rect.setWidth(width);
        } else if (def.minPointSize > 0) {
            shrink(def, out);
        } else if (readWhole(def)) {
            // An amount or a page number cut at its box would read as another one:
            // its letters are narrowed instead.
            out.text = out.fullText;
            const double room = out.rect.width();
            // Text that ReportMetrics reports as surely fitting is left as it is; narrowing needs
            // a box with positive width.
            if (!ReportMetrics::surelyFits(out.font, out.text, room)) {
                const double width = ReportMetrics::width(out.font, out.text);
                if (width > room + slack && room > 0)
                    out.hscale = room / width;
            }
        } else {
            // Other texts are cut to the box's width, and fitted is told whether the text is
            // right-aligned.
            out.text = ReportMetrics::fitted(out.font, out.fullText, out.rect.width(),
                                             def.alignment & Qt::AlignRight);
        }
        // A box without height gets one line of the font, as labels made without a height do.
        if (out.rect.height() <= 0)
            out.rect.setHeight(ReportMetrics::lineHeight(out.font));
        break;
    }
    }
    return out;
}

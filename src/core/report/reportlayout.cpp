#include "core/report/reportlayout.h"

#include "core/text/format.h"
#include "core/report/report.h"
#include "core/report/reportcontext.h"
#include "core/report/reportmetrics.h"
#include "core/report/reportrowsource.h"

using namespace Qt::StringLiterals;
using Kind = ReportDocument::BandKind;

namespace {

// Band heights are decimal millimetres; sums of them carry binary noise.
constexpr double slack = 1e-6;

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
        return stored.isEmpty() ? QString() : Format::applyMask(def.mask, stored);
    }
    case ReportItem::Format::Plain:
        break;
    }
    return plain(value);
}

} // namespace

ReportLayout::ReportLayout(const Report &report, const ReportRowSource &rows, const QDateTime &printedAt)
    : m_report(report)
    , m_rows(rows)
    , m_printedAt(printedAt)
{
    m_doc.docName = report.docName();
    m_doc.title = report.title();
    m_doc.fileName = report.fileName();
    m_doc.orientation = report.orientation();
    m_doc.paperSize = report.paperSize();
    m_doc.margins = report.margins();
    m_doc.textSearch = report.textSearch();
    m_doc.outlineAvailable = report.outline();
    paginate();
    write();
}

void ReportLayout::newPage()
{
    ++m_page;
    m_y = 0;
    put(Kind::PageHeader, m_report.pageHeader(), -1, -1, -1, -1, 0);
    m_pageStart = m_y;
}

// Places a band at the current position, or on a new page when `keep` mm (the band
// and whatever must stay with it) do not fit. A band too tall for an empty page is
// placed anyway and cut by the paper.
int ReportLayout::put(Kind kind, const ReportBand &band, int group, int row, int first, int last,
                      double keep)
{
    if (!band.isUsed())
        return -1;
    if (kind != Kind::PageHeader && m_y + keep > m_report.printableSize().height() + slack
        && m_y > m_pageStart + slack)
        newPage();
    m_placements.append({kind, &band, group, row, first, last, m_page, m_y});
    m_y += band.height();
    return int(m_placements.size()) - 1;
}

void ReportLayout::paginate()
{
    const auto &groups = m_report.groups();
    const int levels = int(groups.size());
    const int n = m_rows.rowCount();
    QList<int> groupStart(levels, 0);
    QList<int> headerAt(levels, -1);

    auto closeGroups = [&](int downTo, int lastRow) {
        for (int level = levels - 1; level >= downTo; --level) {
            if (headerAt[level] >= 0)
                m_placements[headerAt[level]].lastRow = lastRow;
            const ReportBand &footer = groups[level].footer();
            put(Kind::GroupFooter, footer, level, lastRow, groupStart[level], lastRow, footer.height());
        }
    };

    newPage();
    for (int row = 0; row < n; ++row) {
        int breakLevel = levels;
        for (int level = 0; level < levels; ++level) {
            const QString &field = groups[level].field();
            if (row == 0 || m_rows.value(row, field) != m_rows.value(row - 1, field)) {
                breakLevel = level;
                break;
            }
        }
        if (row > 0)
            closeGroups(breakLevel, row - 1);
        // Headings travel with the first row under them.
        double keep = m_report.detail().height();
        for (int level = breakLevel; level < levels; ++level)
            keep += groups[level].header().height();
        for (int level = breakLevel; level < levels; ++level) {
            groupStart[level] = row;
            const ReportBand &header = groups[level].header();
            headerAt[level] = put(Kind::GroupHeader, header, level, row, row, row, keep);
            keep -= header.height();
        }
        put(Kind::Detail, m_report.detail(), -1, row, row, row, m_report.detail().height());
    }
    if (n > 0)
        closeGroups(0, n - 1);
    const ReportBand &summary = m_report.summary();
    put(Kind::Summary, summary, -1, n - 1, 0, n - 1, summary.height());

    // A page header reads the first row printed on its page.
    for (int i = 0; i < m_placements.size(); ++i) {
        Placement &p = m_placements[i];
        if (p.kind != Kind::PageHeader)
            continue;
        p.row = n > 0 ? n - 1 : -1;
        for (int j = i + 1; j < m_placements.size() && m_placements[j].page == p.page; ++j) {
            if (m_placements[j].row >= 0) {
                p.row = m_placements[j].row;
                break;
            }
        }
        p.firstRow = p.lastRow = p.row;
    }
}

void ReportLayout::write()
{
    const int pageCount = m_page + 1;
    m_doc.pages.resize(pageCount);
    const QMarginsF margins = m_report.margins();
    for (const Placement &p : m_placements) {
        ReportDocument::Band band;
        band.kind = p.kind;
        band.group = p.group;
        band.firstRow = p.firstRow;
        band.lastRow = p.lastRow;
        band.page = p.page;
        band.top = margins.top() + p.y;
        band.height = p.band->height();
        const int bandIndex = int(m_doc.bands.size());
        m_doc.bands.append(band);

        ReportContext context(m_rows, p.row, p.firstRow, p.lastRow, p.page + 1, pageCount, m_printedAt);
        if (p.kind == Kind::GroupHeader)
            m_doc.outline.append({m_report.groups()[p.group].outlineText(context), p.group, p.page, band.top});

        const QPointF offset(margins.left(), band.top);
        QList<ReportDocument::Item> &items = m_doc.pages[p.page].items;
        for (const ReportItem &def : p.band->items()) {
            items.append(item(def, context, offset));
            items.last().band = bandIndex;
        }
    }
}

QString ReportLayout::text(const ReportItem &def, ReportContext &context) const
{
    QString t;
    switch (def.source) {
    case ReportItem::Source::Fixed:
        t = def.content;
        break;
    case ReportItem::Source::Field:
        t = formatted(context.value(def.fieldName), def);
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
    for (double points = def.pointSize - 0.5; width > room && points >= def.minPointSize - 1e-9; points -= 0.5) {
        out.font = ReportMetrics::font(def.fontFamily, points, def.isBold, def.isItalic);
        width = ReportMetrics::width(out.font, out.text);
    }
    if (width > room)
        out.hscale = room / width;
}

ReportDocument::Item ReportLayout::item(const ReportItem &def, ReportContext &context, QPointF offset) const
{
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
        out.checked = text(def, context) == def.checkedValue;
        break;
    case ReportItem::Kind::Text: {
        // One font object per item definition, shared by every item printed from it.
        auto font = m_fonts.constFind(&def);
        if (font == m_fonts.constEnd())
            font = m_fonts.insert(&def, ReportMetrics::font(def.fontFamily, def.pointSize, def.isBold, def.isItalic));
        out.font = *font;
        out.color = def.textColor;
        out.alignment = def.alignment;
        out.fullText = text(def, context);
        if (def.fitsText) {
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
        } else {
            out.text = ReportMetrics::fitted(out.font, out.fullText, out.rect.width(),
                                             def.alignment & Qt::AlignRight);
        }
        if (out.rect.height() <= 0)
            out.rect.setHeight(ReportMetrics::lineHeight(out.font));
        break;
    }
    }
    return out;
}

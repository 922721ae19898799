#include "core/report/reportrenderer.h"

#include "core/io/safefile.h"
#include "core/report/reportmetrics.h"
#include "core/report/reportpages.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

using namespace Qt::StringLiterals;
using Kind = ReportItem::Kind;

namespace {

constexpr double pdfDpi = 1200;

QRectF toDevice(const QRectF &mm, double scale)
{
    return {mm.x() * scale, mm.y() * scale, mm.width() * scale, mm.height() * scale};
}

// Hairlines would vanish on a screen page; on paper the widths are far above a pixel.
QPen pen(double points, double dpi)
{
    QPen p(Qt::black, std::max(points * dpi / 72.0, 1.0));
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

// The device fonts of one page: a page holds hundreds of texts in a few fonts.
struct DeviceFonts
{
    struct Entry
    {
        QFont font;
        QFontMetricsF metrics;
    };
    QHash<QFont, Entry> fonts;
    QFont current; // the painter's

    const Entry &get(const QFont &font, const QPaintDevice *device, double dpi)
    {
        auto it = fonts.constFind(font);
        if (it == fonts.constEnd()) {
            const QFont onDevice = ReportMetrics::forDevice(font, device, dpi);
            it = fonts.insert(font, Entry{onDevice, QFontMetricsF(onDevice, device)});
        }
        return *it;
    }
};

void drawText(QPainter &painter, const ReportDocument::Item &item, double dpi, double scale, DeviceFonts &fonts)
{
    if (item.text.isEmpty())
        return;
    const DeviceFonts::Entry &f = fonts.get(item.font, painter.device(), dpi);
    const QRectF box = toDevice(item.rect, scale);
    if (!(fonts.current == f.font)) {
        painter.setFont(f.font);
        fonts.current = f.font;
    }
    if (painter.pen().color() != item.color)
        painter.setPen(item.color);
    // Below the reference resolution a screen's fonts round each letter's advance
    // to whole pixels and the text comes out wider or narrower than measured: it
    // is drawn to the measured width, as the PDF has it, so marks and cuts agree.
    if (item.hscale != 1 || dpi < ReportMetrics::referenceDpi) {
        const double want = ReportDocument::textWidth(item, item.text) * scale;
        const double have = f.metrics.horizontalAdvance(item.text);
        const double left = ReportDocument::textLeft(item) * scale;
        painter.save();
        painter.translate(left, box.top() + f.metrics.ascent());
        if (have > 0)
            painter.scale(want / have, 1);
        painter.drawText(QPointF(0, 0), item.text);
        painter.restore();
        return;
    }
    if (!(item.alignment & (Qt::AlignRight | Qt::AlignHCenter))) {
        painter.drawText(QPointF(box.left(), box.top() + f.metrics.ascent()), item.text);
        return;
    }
    // Aligned by the painter: the text is shaped once, not measured and then drawn.
    const Qt::Alignment h = item.alignment & Qt::AlignRight ? Qt::AlignRight : Qt::AlignHCenter;
    painter.drawText(QRectF(box.left(), box.top(), box.width(), f.metrics.height()),
                     int(h | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip), item.text);
}

void drawCheckBox(QPainter &painter, const ReportDocument::Item &item, double dpi, double scale)
{
    const QRectF box = toDevice(item.rect, scale);
    painter.setPen(pen(ReportItem::outlinePoints, dpi));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    if (!item.checked)
        return;
    QPen tick = pen(ReportItem::linePoints * 2, dpi);
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    painter.setPen(tick);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.2, box.top() + box.height() * 0.55);
    path.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.78);
    path.lineTo(box.left() + box.width() * 0.82, box.top() + box.height() * 0.22);
    painter.drawPath(path);
}

} // namespace

ReportRenderer::ReportRenderer(const ReportDocument &document)
    : m_doc(document)
{
}

void ReportRenderer::paintPage(QPainter &painter, int page, double dpi) const
{
    if (page < 0 || page >= m_doc.pageCount())
        return;
    paintItems(painter, m_doc.pages.at(page).items, dpi);
}

void ReportRenderer::paintItems(QPainter &painter, const QList<ReportDocument::Item> &items, double dpi)
{
    const double scale = dpi / 25.4;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    DeviceFonts fonts;
    fonts.current = painter.font();
    // Boxes first so that their white fill never hides what stands in them.
    for (const Kind layer : {Kind::Rectangle, Kind::Picture, Kind::Line, Kind::CheckBox, Kind::Text}) {
        for (const ReportDocument::Item &item : items) {
            if (item.kind != layer)
                continue;
            switch (item.kind) {
            case Kind::Rectangle:
                painter.setPen(pen(ReportItem::outlinePoints, dpi));
                painter.setBrush(Qt::white);
                painter.drawRect(toDevice(item.rect, scale));
                break;
            case Kind::Picture:
                painter.drawImage(toDevice(item.rect, scale), item.image);
                break;
            case Kind::Line:
                painter.setPen(pen(ReportItem::linePoints, dpi));
                painter.drawLine(QLineF(item.line.p1() * scale, item.line.p2() * scale));
                break;
            case Kind::CheckBox:
                drawCheckBox(painter, item, dpi, scale);
                break;
            case Kind::Text:
                drawText(painter, item, dpi, scale, fonts);
                break;
            }
        }
    }
    painter.restore();
}

QImage ReportRenderer::pageImage(int page, double dpi) const
{
    return pageImage(page >= 0 && page < m_doc.pageCount() ? m_doc.pages.at(page).items : QList<ReportDocument::Item>(),
                     m_doc.paperSize, dpi);
}

QImage ReportRenderer::pageImage(const QList<ReportDocument::Item> &items, QSizeF paper, double dpi)
{
    const double scale = dpi / 25.4;
    QImage image(qRound(paper.width() * scale), qRound(paper.height() * scale), QImage::Format_ARGB32_Premultiplied);
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintItems(painter, items, dpi);
    return image;
}

bool ReportRenderer::writePdf(const QString &path, QString *error) const
{
    WholePages pages(m_doc);
    return writePdf(pages, path, error);
}

bool ReportRenderer::writePdf(ReportPages &pages, const QString &path, QString *error)
{
    ReportPdfWriter pdf(path, pages.frame());
    bool drawn = pdf.open();
    for (int page = 0; drawn && page < pages.pageCount(); ++page) {
        const QList<ReportDocument::Item> items = pages.page(page);
        drawn = !(items.isEmpty() && !pages.error().isEmpty()) && pdf.add(items);
    }
    if (!drawn && !pages.error().isEmpty()) {
        pdf.finish(false);
        if (error)
            *error = pages.error();
        return false;
    }
    return pdf.finish(drawn, error);
}

struct ReportPdfWriter::Parts
{
    explicit Parts(const QString &path) : path(path), file(path) {}
    QString path;
    QString title;
    QPageLayout layout;
    SafeFile file;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    bool first = true;
};

ReportPdfWriter::ReportPdfWriter(const QString &path, const ReportDocument &document)
    : m(std::make_unique<Parts>(path))
{
    m->title = document.shownTitle();
    m->layout = document.pageLayout();
}

ReportPdfWriter::~ReportPdfWriter()
{
    if (m->painter.isActive())
        m->painter.end();
}

bool ReportPdfWriter::open()
{
    if (!m->file.open())
        return false;
    m->writer = std::make_unique<QPdfWriter>(&m->file);
    m->writer->setResolution(int(pdfDpi));
    m->writer->setPageLayout(m->layout);
    m->writer->setTitle(m->title);
    m->writer->setCreator(u"TOLVERA"_s);
    return m->painter.begin(m->writer.get());
}

bool ReportPdfWriter::add(const QList<ReportDocument::Item> &items)
{
    if (!m->painter.isActive() || (!m->first && !m->writer->newPage()))
        return false;
    m->first = false;
    ReportRenderer::paintItems(m->painter, items, pdfDpi);
    return true;
}

bool ReportPdfWriter::finish(bool drawn, QString *error)
{
    if (m->painter.isActive() && !m->painter.end())
        drawn = false;
    m->writer.reset();
    if (drawn && m->file.commit())
        return true;
    if (error)
        *error = m->file.failed() ? m->file.error()
                                  : u"Não foi possível gravar o arquivo %1: o PDF não pôde ser desenhado."_s.arg(m->path);
    return false;
}

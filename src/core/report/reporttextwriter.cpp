/*
 * Turns laid-out pages into fixed-width text. Each page's text and check-box items are gathered
 * band by band. Each band's items are grouped into lines by their tops and placed at columns
 * worked out from their millimetre positions. Pages are joined with form feeds, and the write
 * functions hand the UTF-8 bytes of that text to SafeFile::save.
 */
#include "core/report/reporttextwriter.h"

#include "core/io/safefile.h"
#include "core/report/reportdocument.h"
#include "core/report/reportpages.h"


#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct Piece
{
    double top;
    int column;
    QString text;
};

int columnOf(const ReportDocument::Item &item, double left, const QString &text)
{
    // Positions are measured from the left margin. A right-aligned item ends at its rect's right
    // edge, and a centred one straddles the rect's centre. For a right-aligned 4-character item 30
    // mm from the margin and 15 mm wide, col(45) is 30, so the item starts at column 26.
    const auto col = [](double mm) { return int(std::lround(mm / ReportTextWriter::mmPerColumn)); };
    const double x = item.rect.left() - left;
    const int length = int(text.size());
    if (item.alignment & Qt::AlignRight)
        return std::max(0, col(x + item.rect.width()) - length);
    if (item.alignment & Qt::AlignHCenter)
        return std::max(0, col(x + item.rect.width() / 2) - length / 2);
    return std::max(0, col(x));
}

// The pieces of one band, as lines of text.
void writeBand(QList<Piece> pieces, QStringList &lines)
{
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece &a, const Piece &b) { return a.top < b.top; });
    qsizetype i = 0;
    while (i < pieces.size()) {
        const double top = pieces.at(i).top;
        qsizetype end = i;
        // A line's items are grouped against the first top of the run. Each item whose top lies
        // less than lineTolerance below that first top joins the line, so a chain of small steps
        // can still start a new line.
        while (end < pieces.size() && pieces.at(end).top - top < ReportTextWriter::lineTolerance)
            ++end;
        QList<Piece> row(pieces.begin() + i, pieces.begin() + end);
        std::stable_sort(row.begin(), row.end(),
                         [](const Piece &a, const Piece &b) { return a.column < b.column; });
        QString line;
        for (const Piece &p : row) {
            int at = p.column;
            if (!line.isEmpty() && at <= line.size())
                at = int(line.size()) + 1;
            line += QString(at - line.size(), u' ') + p.text;
        }
        lines.append(line);
        i = end;
    }
}

} // namespace

QString ReportTextWriter::text(const ReportDocument &document)
{
    WholePages pages(document);
    return text(pages);
}

QString ReportTextWriter::text(ReportPages &pages)
{
    const double left = pages.frame().margins.left();
    QStringList out;
    for (int p = 0; p < pages.pageCount(); ++p) {
        QStringList lines;
        QList<Piece> band;
        int bandIndex = -1;
        for (const ReportDocument::Item &item : pages.page(p)) {
            QString t;
            // Text made only of blanks is dropped, but other text keeps its own spaces. Items of
            // other kinds leave t empty and are skipped.
            if (item.kind == ReportItem::Kind::Text)
                t = item.text.trimmed().isEmpty() ? QString() : item.text;
            else if (item.kind == ReportItem::Kind::CheckBox)
                t = item.checked ? u"[X]"_s : u"[ ]"_s;
            if (t.isEmpty())
                continue;
            // The band gathered so far is written when an item of another band arrives. A band
            // whose items are split by another band's items therefore gives separate groups of
            // lines.
            if (item.band != bandIndex) {
                writeBand(band, lines);
                band.clear();
                bandIndex = item.band;
            }
            band.append({item.rect.top(), columnOf(item, left, t), t});
        }
        writeBand(band, lines);
        for (QString &l : lines) {
            while (l.endsWith(u' '))
                l.chop(1);
        }
        // Each page ends with a newline, so the form feed starts the next page on a line of its
        // own.
        out.append(lines.join(u'\n') + u'\n');
    }
    return out.join(u'\f');
}

bool ReportTextWriter::write(const ReportDocument &document, const QString &path, QString *error)
{
    return SafeFile::save(path, text(document).toUtf8(), error);
}

bool ReportTextWriter::write(ReportPages &pages, const QString &path, QString *error)
{
    return SafeFile::save(path, text(pages).toUtf8(), error);
}

#include "pdfwords.h"

#include <QProcess>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QList<PdfWords::Word> PdfWords::parse(const QString &bboxHtml)
{
    constexpr double mmPerPoint = 25.4 / 72;
    QList<Word> out;
    int page = -1;
    static const QRegularExpression re(
        uR"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    for (auto it = re.globalMatch(bboxHtml); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(u"<page"_s)) {
            ++page;
            continue;
        }
        const QRectF pt(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        out.append({page, m.captured(5),
                    QRectF(pt.left() * mmPerPoint, pt.top() * mmPerPoint, pt.width() * mmPerPoint,
                           pt.height() * mmPerPoint)});
    }
    return out;
}

QString PdfWords::tool(const QString &program, const QStringList &args, QString *error)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + u": "_s + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QList<PdfWords::Word> PdfWords::read(const QString &pdfPath, QString *error)
{
    return parse(tool(u"pdftotext"_s, {u"-bbox"_s, pdfPath, u"-"_s}, error));
}

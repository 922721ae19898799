#include "pdfwords.h"

#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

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

const PdfWords::Word *PdfWords::find(const QList<Word> &words, const QString &text, double nearTop)
{
    for (const Word &w : words) {
        if (w.text == text && (nearTop < 0 || qAbs(w.mm.top() - nearTop) < 1.0))
            return &w;
    }
    return nullptr;
}

QList<PdfWords::Word> PdfWords::lineOf(const QList<Word> &words, const Word &anchor)
{
    QList<Word> out;
    for (const Word &w : words) {
        if (w.page == anchor.page && qAbs(w.mm.top() - anchor.mm.top()) < 1.0)
            out << w;
    }
    std::sort(out.begin(), out.end(), [](const Word &a, const Word &b) { return a.mm.left() < b.mm.left(); });
    return out;
}

QList<PdfWords::Word> PdfWords::amounts(const QList<Word> &words)
{
    static const QRegularExpression money(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d\\d$"));
    QList<Word> out;
    for (const Word &w : words) {
        if (money.match(w.text).hasMatch())
            out << w;
    }
    return out;
}

// The anchor of the period report's PDF: a bare Qt program drawing the same text
// runs and lines (fonts, positions, texts) on the same A4 pages with QPdfWriter,
// read a page at a time from the runs file bench_periodreport writes. What the
// report costs beyond this is the program's own. Prints its wall time, processor
// time and peak memory on one line:
//   build/bench/bench_pdfanchor runs.txt out.pdf
//   anchor: <pages> pages, <texts> texts, <ms> ms wall, <ms> ms processor, <MB> MB peak
// The runs file: a line "P <landscape 0|1>" starts a page; "T family points bold
// italic x y text" draws a text whose box's top-left is x, y (mm) at the font's
// ascent; "L x1 y1 x2 y2" a line of 0.75 pt; fields separated by tabs.

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>

#include <sys/resource.h>

namespace {

qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

struct Font
{
    QFont font;
    double ascent;
};

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_pdfanchor runs.txt out.pdf\n");
        return 2;
    }
    QFile runs(QString::fromLocal8Bit(argv[1]));
    if (!runs.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = cpuMs();
    constexpr double dpi = 1200;
    constexpr double scale = dpi / 25.4;
    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setResolution(int(dpi));
    QPainter painter;
    QHash<QByteArray, Font> fonts;
    QByteArray current;
    const QPen pen(Qt::black, 0.75 * dpi / 72.0);
    int pages = 0;
    qint64 texts = 0;
    QByteArray line;
    while (!(line = runs.readLine()).isEmpty()) {
        line.chop(1);
        const QList<QByteArray> f = line.split('\t');
        if (f.at(0) == "P") {
            const auto orientation = f.value(1) == "1" ? QPageLayout::Landscape : QPageLayout::Portrait;
            if (pages == 0) {
                writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF()));
                painter.begin(&writer);
                painter.setPen(pen);
            } else {
                writer.newPage();
            }
            ++pages;
        } else if (f.at(0) == "L" && f.size() >= 5) {
            painter.drawLine(QLineF(f[1].toDouble() * scale, f[2].toDouble() * scale, f[3].toDouble() * scale,
                                    f[4].toDouble() * scale));
        } else if (f.at(0) == "T" && f.size() >= 8) {
            const QByteArray key = f[1] + ' ' + f[2] + ' ' + f[3] + ' ' + f[4];
            auto it = fonts.constFind(key);
            if (it == fonts.constEnd()) {
                QFont font(QString::fromUtf8(f[1]));
                font.setPointSizeF(f[2].toDouble());
                font.setBold(f[3] == "1");
                font.setItalic(f[4] == "1");
                font.setHintingPreference(QFont::PreferNoHinting);
                it = fonts.insert(key, {font, QFontMetricsF(font, &writer).ascent()});
            }
            if (key != current) {
                painter.setFont(it->font);
                current = key;
            }
            painter.drawText(QPointF(f[5].toDouble() * scale, f[6].toDouble() * scale + it->ascent),
                             QString::fromUtf8(f[7]));
            ++texts;
        }
    }
    painter.end();
    std::printf("anchor: %d pages, %lld texts, %lld ms wall, %lld ms processor, %.1f MB peak\n", pages, texts,
                t.elapsed(), cpuMs() - cpu0, peakMb());
    return 0;
}

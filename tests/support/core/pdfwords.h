#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// Words of a PDF with their boxes in mm from the paper's corner, read back with
// poppler's pdftotext -bbox, and the other poppler tools the output tests use.
class PdfWords
{
public:
    struct Word
    {
        int page;
        QString text;
        QRectF mm;
    };

    static QList<Word> read(const QString &pdfPath, QString *error = nullptr);
    // The first word with that text (on the line at nearTop mm, when given).
    static const Word *find(const QList<Word> &words, const QString &text, double nearTop = -1);
    // The words on the line of the anchor, left to right.
    static QList<Word> lineOf(const QList<Word> &words, const Word &anchor);
    // The words that are amounts in the Brazilian form ("1.234,56").
    static QList<Word> amounts(const QList<Word> &words);
    static QList<Word> parse(const QString &bboxHtml);
    // Runs a poppler tool; its standard output, or empty with *error set.
    static QString tool(const QString &program, const QStringList &args, QString *error = nullptr);
};

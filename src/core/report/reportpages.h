#pragma once

#include "core/report/report.h"
#include "core/report/reportdocument.h"
#include "core/report/reportlayout.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <utility>

class ReportRowCursor;
class SpooledRows;

// A laid-out report taken a page at a time: the preview, the printer and the
// files read their pages from here, whether the report was laid out whole or its
// pages are laid out as they are asked for.
class ReportPages
{
public:
    virtual ~ReportPages();
    // The report without its pages: paper, names, the outline of groups.
    virtual const ReportDocument &frame() const = 0;
    virtual int pageCount() const = 0;
    // The page's items (0-based); empty when it could not be made (error()).
    virtual QList<ReportDocument::Item> page(int index) = 0;
    virtual QString error() const { return {}; }

    ReportDocument::Match find(const QString &text, const ReportDocument::Match &after = {});
    QRectF matchRect(const ReportDocument::Match &match);
    // Every page in one document: for the few pages of a test's look at it.
    virtual ReportDocument whole() = 0;
};

// A document laid out whole.
class WholePages : public ReportPages
{
public:
    explicit WholePages(ReportDocument document) : m_doc(std::move(document)) {}
    const ReportDocument &frame() const override { return m_doc; }
    int pageCount() const override { return m_doc.pageCount(); }
    QList<ReportDocument::Item> page(int index) override;
    ReportDocument whole() override { return m_doc; }

private:
    ReportDocument m_doc;
};

// A report whose rows were read once, whose pages are laid out when asked for,
// each from where the first pass saw it start: memory of a few pages whatever
// the number of rows. The cursor must be able to come back to a mark (SpooledRows).
class LaidOutPages : public ReportPages
{
public:
    LaidOutPages(const Report &report, std::unique_ptr<ReportRowCursor> rows,
                 const QDateTime &printedAt = QDateTime::currentDateTime());
    ~LaidOutPages() override;

    // The first pass over every row; false with error() when the rows failed.
    bool paginate();
    // Rows read from the server into their file, laid out and counted; nothing when
    // that failed, *error saying why (through `unread`, "…: %1", when the server's
    // rows stopped coming).
    static std::shared_ptr<LaidOutPages> paginated(const Report &report, std::unique_ptr<SpooledRows> rows,
                                                   const QString &unread, QString *error);

    const ReportDocument &frame() const override { return m_frame; }
    int pageCount() const override { return m_pageCount; }
    QList<ReportDocument::Item> page(int index) override;
    ReportDocument whole() override;
    QString error() const override { return m_error; }

private:
    Report m_report;
    std::unique_ptr<ReportRowCursor> m_rows;
    ReportLayout m_layout;
    ReportDocument m_frame;
    int m_pageCount = 0;
    QString m_error;
    QList<std::pair<int, QList<ReportDocument::Item>>> m_recent; // the last pages made, newest last
};

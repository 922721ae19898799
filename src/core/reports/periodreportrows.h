#pragma once

#include "core/report/reportrowsource.h"
#include "core/reports/periodreport.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The receipts of one period report, read whole over a database connection in the
// order they print. Amounts stay as the server's decimal text ("1234.50"), so no
// cent is lost on the way to the sums; a missing project reads as an empty one.
class PeriodReportRows : public ReportRowSource
{
public:
    explicit PeriodReportRows(PeriodReport::Kind kind);

    // Both dates inclusive. False with *error (the driver's text) when the
    // database could not be read; the rows are then empty.
    bool read(const QString &connectionName, const QDate &from, const QDate &to, QString *error);

    PeriodReport::Kind kind() const { return m_kind; }
    QStringList fields() const { return m_fields; }
    int rowCount() const override { return m_count; }
    QVariant value(int row, const QString &field) const override;

    // The statement of a kind, with the dates as :xdata1 and :xdata2.
    static QString sql(PeriodReport::Kind kind);
    // Whether the period has a receipt of the kind; nothing with *error when the
    // database could not be read.
    static std::optional<bool> any(PeriodReport::Kind kind, const QString &connectionName, const QDate &from,
                                   const QDate &to, QString *error);

private:
    int column(const QString &field) const;

    struct Seen
    {
        const QChar *data;
        int column;
    };
    PeriodReport::Kind m_kind;
    QStringList m_fields;
    QHash<QString, int> m_index;
    mutable QList<Seen> m_seen;
    QList<QVariant> m_values; // row after row, m_fields.size() values each
    int m_count = 0;
};

#pragma once

#include "core/report/reportband.h"

#include <QString>

#include <functional>

class ReportContext;

// Rows with the same value of a field, one after the other in the data's order.
// The header prints before the first row of each group, the footer after its last.
class ReportGroup
{
public:
    explicit ReportGroup(const QString &field) : m_field(field) {}

    QString field() const { return m_field; }
    ReportBand &header() { return m_header; }
    const ReportBand &header() const { return m_header; }
    ReportBand &footer() { return m_footer; }
    const ReportBand &footer() const { return m_footer; }

    // The outline node's text; the grouped value as text when not set.
    using OutlineText = std::function<QString(const ReportContext &)>;
    ReportGroup &setOutlineText(OutlineText f) { m_outline = std::move(f); return *this; }
    QString outlineText(const ReportContext &context) const;

private:
    QString m_field;
    ReportBand m_header;
    ReportBand m_footer;
    OutlineText m_outline;
};

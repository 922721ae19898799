#pragma once

#include "core/report/reportitem.h"

#include <QList>

// A strip of the page, as wide as the printable area, holding items placed from its
// top-left corner. A band without height and items is left out.
class ReportBand
{
public:
    ReportBand &setHeight(double mm) { m_height = mm; return *this; }
    double height() const { return m_height; }
    ReportBand &add(const ReportItem &item) { m_items.append(item); return *this; }
    const QList<ReportItem> &items() const { return m_items; }
    QList<ReportItem> &items() { return m_items; }
    bool isUsed() const { return m_height > 0 || !m_items.isEmpty(); }

private:
    double m_height = 0;
    QList<ReportItem> m_items;
};

#pragma once

#include "ui/report.h"

#include <QList>
#include <QVariantMap>

// A period report of receipts grouped by worker, as the program prints them:
// landscape A4, 6.35 mm margins, 27.3 mm page header, 7.4 mm group header,
// 4.5 mm detail, 6.9 mm group footer, 8.7 mm summary.
class SampleReport
{
public:
    static Report byWorker();
    // Rows for groups of the given sizes: worker "AUTONOMO 01", "AUTONOMO 02"...,
    // every receipt with Bruto 1.000,00 and ISS 50,00.
    static QList<QVariantMap> rows(const QList<int> &groupSizes);
    static QString workerName(int group); // 0-based
};

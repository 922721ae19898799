#pragma once

#include "core/report/reportdocument.h"

#include <QList>
#include <QStringList>

// The lines of a laid-out report as a reader sees them.
namespace ReportLines {

// One line per detail band: its texts joined by '|'; check boxes go to ticks.
QStringList detail(const ReportDocument &doc, QList<bool> *ticks = nullptr);

} // namespace ReportLines

/*
 * The abstract row source's destructor, defined out of line.
 */
#include "core/report/reportrowsource.h"

ReportRowSource::~ReportRowSource() = default;

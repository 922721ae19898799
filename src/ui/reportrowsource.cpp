#include "ui/reportrowsource.h"

ReportRowSource::~ReportRowSource() = default;

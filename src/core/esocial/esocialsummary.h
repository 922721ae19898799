#pragma once

#include "core/esocial/esocialmonth.h"

#include <QList>
#include <QString>

// The PDF the accountant checks against the DCTFWeb: per worker whose S-1200 was
// written, the month's gross, INSS and IRRF, and the totals.
namespace ESocialSummary {

bool write(const QString &path, const ESocialOrganization &organization, const QString &period,
           const QList<const ESocialWorker *> &workers, QString *error);

} // namespace ESocialSummary

/*
 * Gives a group's outline text from its hook when one is set, and otherwise from the grouped
 * field's value.
 */
#include "core/report/reportgroup.h"

#include "core/report/reportcontext.h"

QString ReportGroup::outlineText(const ReportContext &context) const
{
    if (m_outline)
        return m_outline(context);
    return context.value(m_field).toString();
}

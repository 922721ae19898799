#pragma once

#include "gui/controls/fieldlink.h"

#include <QCheckBox>

// A check box bound to a one-letter flag. It shows ticked for "S" (or "s") and
// writes "S" when ticked and its unchecked value ("False": the column keeps "F")
// when not; a new row starts with the unchecked value.
class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(const QString &text, QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    FieldLink *link() const { return m_link; }

private:
    void showField();
    FieldLink *m_link;
    const QString m_checked = QStringLiteral("S");
    const QString m_unchecked = QStringLiteral("False");
};

#pragma once

#include "gui/controls/fieldlink.h"

#include <QLineEdit>

// An edit that shows a stored value through an edit mask ("000\.000\.000\-00;0; ")
// and stores what is typed without the punctuation.
class DBMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBMaskEdit(QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    void setEditMask(const QString &mask);
    QString editMask() const { return m_mask; }
    // The text as the user sees it, blanks and punctuation included.
    QString shownText() const { return displayText(); }
    FieldLink *link() const { return m_link; }

    // Our mask language in Qt's input-mask words.
    static QString qtInputMask(const QString &mask);

private:
    void showField();
    void typed();
    FieldLink *m_link;
    QString m_mask;
};

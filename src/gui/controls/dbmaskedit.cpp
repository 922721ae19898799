#include "gui/controls/dbmaskedit.h"

#include "core/text/format.h"

DBMaskEdit::DBMaskEdit(QWidget *parent) : QLineEdit(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::refresh, this, &DBMaskEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &DBMaskEdit::typed);
    setReadOnly(true);
}

QString DBMaskEdit::qtInputMask(const QString &mask)
{
    const Format::Mask m = Format::parseMask(mask);
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\;");
    QString out;
    for (qsizetype i = 0; i < m.pattern.size(); ++i) {
        QChar c = m.pattern.at(i);
        QChar literal;
        if (c == u'\\' && i + 1 < m.pattern.size())
            literal = m.pattern.at(++i);
        else if (c == u'0' || c == u'9' || c == u'#')
            out += u'0'; // a digit that may be left blank
        else if (c == u'L' || c == u'l')
            out += u'a';
        else if (c == u'A' || c == u'a' || c == u'C' || c == u'c')
            out += u'x';
        else
            literal = c;
        if (!literal.isNull()) {
            if (special.contains(literal))
                out += u'\\';
            out += literal;
        }
    }
    return out + u';' + m.blank;
}

void DBMaskEdit::setEditMask(const QString &mask)
{
    m_mask = mask;
    setInputMask(qtInputMask(mask));
    showField();
}

void DBMaskEdit::bind(Query *query, const QString &field)
{
    m_link->bind(query, field);
}

void DBMaskEdit::showField()
{
    setReadOnly(!m_link->isEditing());
    const QString stored = m_link->value().toString();
    if (Format::stripMask(m_mask, displayText()) != stored)
        setText(Format::applyMask(m_mask, stored));
}

void DBMaskEdit::typed()
{
    const QString stored = Format::stripMask(m_mask, displayText());
    m_link->write(stored.isEmpty() ? QVariant() : QVariant(stored));
}

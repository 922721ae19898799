#include "gui/controls/dbnumericedit.h"

#include "gui/controls/calculatorpopup.h"
#include "core/text/format.h"

#include <QAction>
#include <QLocale>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace {

QIcon calculatorIcon()
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(1, 0, 11, 13);
    p.fillRect(3, 2, 7, 3, QColor(120, 170, 120));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.fillRect(3 + c * 3, 7 + r * 2, 2, 1, QColor(60, 60, 60));
    return QIcon(pm);
}

} // namespace

DBNumericEdit::DBNumericEdit(QWidget *parent) : QLineEdit(parent), m_link(new FieldLink(this))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9.]*([,][0-9]*)?")), this));
    m_calculator = addAction(calculatorIcon(), QLineEdit::TrailingPosition);
    m_calculator->setToolTip(QStringLiteral("Calculadora"));
    connect(m_calculator, &QAction::triggered, this, &DBNumericEdit::openCalculator);
    connect(m_link, &FieldLink::refresh, this, &DBNumericEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &DBNumericEdit::typed);
    setReadOnly(true);
}

void DBNumericEdit::bind(Query *query, const QString &field)
{
    m_link->bind(query, field);
}

void DBNumericEdit::setDecimals(int decimals)
{
    m_decimals = decimals;
    showField();
}

QString DBNumericEdit::display(const QVariant &value, int decimals)
{
    if (value.isNull() || !value.isValid())
        return {};
    const double v = value.toDouble();
    if (decimals == 2)
        return Format::money(v);
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', decimals);
}

QVariant DBNumericEdit::parse(const QString &text, bool *ok)
{
    if (text.trimmed().isEmpty()) {
        if (ok)
            *ok = true;
        return {};
    }
    bool good = false;
    const double v = Format::parseMoney(text, &good);
    if (ok)
        *ok = good;
    return good ? QVariant(v) : QVariant();
}

void DBNumericEdit::showField()
{
    const bool editing = m_link->isEditing();
    setReadOnly(!editing);
    m_calculator->setEnabled(editing);
    // Narrow edits need their width for the number; the button shows while typing.
    m_calculator->setVisible(editing && hasFocus());
    const QVariant v = m_link->value();
    if (hasFocus() && editing) {
        // While typing, the plain number: no thousands separators in the way.
        const QVariant shown = parse(text());
        if (shown.isNull() != v.isNull() || (!v.isNull() && shown.toDouble() != v.toDouble()))
            setText(v.isNull() ? QString() : display(v, m_decimals).remove(u'.'));
    } else {
        setText(display(v, m_decimals));
    }
}

void DBNumericEdit::typed(const QString &text)
{
    bool ok = false;
    const QVariant v = parse(text, &ok);
    if (ok)
        m_link->write(v);
}

void DBNumericEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_calculator->setVisible(m_link->isEditing());
    if (m_link->isEditing()) {
        setText(text().remove(u'.'));
        selectAll();
    }
}

void DBNumericEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_calculator->setVisible(false);
    setText(display(m_link->value(), m_decimals));
}

void DBNumericEdit::openCalculator()
{
    if (!m_link->isEditing())
        return;
    CalculatorPopup popup(m_link->value().toDouble(), this);
    popup.move(mapToGlobal(QPoint(width() - popup.sizeHint().width(), height())));
    if (popup.exec() == QDialog::Accepted) {
        m_link->write(popup.result());
        showField();
    }
}

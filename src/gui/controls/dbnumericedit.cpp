#include "gui/controls/dbnumericedit.h"

#include "gui/controls/calculatorpopup.h"
#include "core/text/format.h"

#include <QLocale>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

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

constexpr int buttonWidth = 16; // the 14-pixel picture and a pixel each side
constexpr int textMargin = 2;   // QLineEdit's own, each side of the text, and its cursor

} // namespace

DBNumericEdit::DBNumericEdit(QWidget *parent) : QLineEdit(parent), m_link(new FieldLink(this))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9.]*([,][0-9]*)?")), this));
    m_calculator = new QToolButton(this);
    m_calculator->setObjectName(QStringLiteral("calculatorButton"));
    m_calculator->setIcon(calculatorIcon());
    m_calculator->setToolTip(QStringLiteral("Calculadora"));
    m_calculator->setAutoRaise(true);
    m_calculator->setFocusPolicy(Qt::NoFocus);
    m_calculator->setCursor(Qt::ArrowCursor);
    m_calculator->hide();
    connect(m_calculator, &QToolButton::clicked, this, &DBNumericEdit::openCalculator);
    connect(this, &QLineEdit::textChanged, this, &DBNumericEdit::updateCalculatorButton);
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
    const QVariant v = m_link->value();
    if (hasFocus() && editing) {
        // While typing, the plain number: no thousands separators in the way.
        const QVariant shown = parse(text());
        if (shown.isNull() != v.isNull() || (!v.isNull() && shown.toDouble() != v.toDouble()))
            setText(v.isNull() ? QString() : display(v, m_decimals).remove(u'.'));
    } else {
        setText(display(v, m_decimals));
    }
    updateCalculatorButton();
}

QRect DBNumericEdit::textBox() const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    return style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
}

// The number comes first: the button takes its width from the text only while
// the field has the focus, and not at all when the number would not fit beside it.
void DBNumericEdit::updateCalculatorButton()
{
    bool show = m_link->isEditing() && hasFocus();
    if (show) {
        const int room = textBox().width() - buttonWidth - 2 * textMargin - 1;
        show = fontMetrics().horizontalAdvance(text()) <= room;
    }
    if (show == !m_calculator->isHidden())
        return;
    setTextMargins(0, 0, show ? buttonWidth : 0, 0);
    m_calculator->setVisible(show);
}

void DBNumericEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const QRect box = textBox();
    m_calculator->setGeometry(box.right() - buttonWidth + 1, box.top(), buttonWidth, box.height());
    updateCalculatorButton();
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
    if (m_link->isEditing()) {
        setText(text().remove(u'.'));
        selectAll();
    }
    updateCalculatorButton();
}

void DBNumericEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    setText(display(m_link->value(), m_decimals));
    updateCalculatorButton();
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

#include "gui/controls/dbnumericedit.h"

#include "gui/controls/calculatorpopup.h"
#include "gui/controls/exitwatcher.h"
#include "core/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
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
    setAllowNegative(false);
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
    m_entry = NumberEntry(decimals, m_entry.allowsNegative());
    showField();
}

void DBNumericEdit::setAllowNegative(bool allow)
{
    // Anything may be typed, a minus sign too: the reading on leaving decides, with
    // a message, rather than a key that does nothing and leaves "5" for "-5".
    const Decimal maximum = m_entry.maximum();
    m_entry = NumberEntry(m_entry.decimals(), allow);
    m_entry.setMaximum(maximum);
}

void DBNumericEdit::setMaximum(const Decimal &maximum)
{
    m_entry.setMaximum(maximum);
}

bool DBNumericEdit::isAcceptable() const
{
    return !m_typed || m_entry.read(text()).accepted();
}

void DBNumericEdit::showText(const QString &text)
{
    // Every change of row or state shows the field again: the same text is left
    // alone, as laying it out again is most of what a save costs the panel.
    if (text != QLineEdit::text())
        setText(text);
    m_typed = false;
}

void DBNumericEdit::setComputed(bool computed)
{
    m_computed = computed;
    setFocusPolicy(computed ? Qt::NoFocus : Qt::StrongFocus);
    showField();
}

void DBNumericEdit::showField()
{
    const bool editing = m_link->isEditing() && !m_computed;
    setReadOnly(!editing);
    m_calculator->setEnabled(editing);
    const QVariant v = m_link->value();
    if (hasFocus() && editing) {
        // While typing, the plain number: no thousands separators in the way. Text
        // that already reads as the field's value stays as typed.
        const NumberEntry::Reading shown = m_entry.read(text());
        if (!m_typed || !shown.accepted() || m_entry.stored(shown) != m_entry.stored(m_entry.read(m_entry.editText(v))))
            showText(m_entry.editText(v));
    } else {
        showText(m_entry.display(v));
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
    m_typed = true;
    // The field follows the typing while it reads as a value; text that does not
    // is refused when the user leaves.
    const NumberEntry::Reading r = m_entry.read(text);
    if (r.accepted())
        m_link->write(m_entry.stored(r));
}

bool DBNumericEdit::commit()
{
    if (!m_link->isEditing() || !m_typed)
        return true;
    const NumberEntry::Reading r = m_entry.read(text());
    if (r.accepted()) {
        m_link->write(m_entry.stored(r));
        if (!hasFocus())
            showText(m_entry.display(m_link->value()));
        return true;
    }
    // Leaving the edit already has the message on its way.
    if (!m_refusalPending)
        refuse();
    return false;
}

bool DBNumericEdit::commitAll(QWidget *window)
{
    for (DBNumericEdit *e : window->findChildren<DBNumericEdit *>())
        if (!e->commit())
            return false;
    return true;
}

void DBNumericEdit::refuse()
{
    messages().error(m_entry.refusal(text(), m_entry.read(text())));
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void DBNumericEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_link->isEditing() && !m_typed) {
        showText(m_entry.editText(m_link->value()));
        selectAll();
    }
    updateCalculatorButton();
}

void DBNumericEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    updateCalculatorButton();
    const Qt::FocusReason reason = event->reason();
    if (m_link->isEditing() && !isAcceptable()) {
        if (ExitWatcher::leftByUser(reason)) {
            // Once the focus has settled: a move to another field is refused and
            // comes back here; a button (such as one that cancels) is let through,
            // and a save or confirm refuses the text itself.
            const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
            m_refusalPending = true;
            QTimer::singleShot(0, this, [this, byKeyboard] {
                m_refusalPending = false;
                if (!m_link->isEditing() || isAcceptable() || !ExitWatcher::movedToAnotherField(this, byKeyboard))
                    return;
                if (!byKeyboard && qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
                    return;
                refuse();
            });
        }
        // Until then the text stays as typed, for the user to mend.
        return;
    }
    if (m_link->isEditing())
        commit();
    showText(m_entry.display(m_link->value()));
}

void DBNumericEdit::openCalculator()
{
    if (!m_link->isEditing())
        return;
    CalculatorPopup popup(Decimal::fromVariant(m_link->value()).value_or(Decimal()), this);
    popup.move(mapToGlobal(QPoint(width() - popup.sizeHint().width(), height())));
    if (popup.exec() != QDialog::Accepted)
        return;
    // The result goes through the same reading as typed text.
    setText(popup.result().toBrazilian(qMax(popup.result().scale(), decimals()), false));
    m_typed = true;
    if (commit())
        showText(hasFocus() ? m_entry.editText(m_link->value()) : m_entry.display(m_link->value()));
}

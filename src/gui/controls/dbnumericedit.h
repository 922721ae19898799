#pragma once

#include "gui/controls/fieldlink.h"
#include "core/money/numberentry.h"

#include <QLineEdit>

class QToolButton;

// A number edit bound to a numeric field: right-aligned, with the Brazilian
// thousands and decimal separators when it is not being typed in, and a
// calculator button whose result goes into the field. It reads what is typed by
// the one rule of NumberEntry and stores exactly what it shows: the field's
// decimals round the value. Text that is no number is refused with a message when
// the user moves to another field, and the focus comes back to the edit.
class DBNumericEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBNumericEdit(QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    void setDecimals(int decimals);
    int decimals() const { return m_entry.decimals(); }
    // Amounts, counts and rates of the registers are never negative: a minus sign
    // is refused, with its message, unless the field allows it.
    void setAllowNegative(bool allow);
    // The largest value taken (NumberEntry::maximum(): the column's, unless set).
    void setMaximum(const Decimal &maximum);
    // A computed amount: shown, never typed into, not a tab stop.
    void setComputed(bool computed);
    bool allowsNegative() const { return m_entry.allowsNegative(); }
    FieldLink *link() const { return m_link; }
    // Shown only while the field has the focus and leaves room for the whole number.
    QToolButton *calculatorButton() const { return m_calculator; }

    // Whether what the user typed reads as a value for the field.
    bool isAcceptable() const;
    // Takes what the user typed into the field, as a save does before it posts.
    // Refuses text that is no value with the message, focus back in the edit, and
    // false. A value the user did not type is left as stored.
    bool commit();
    // commit() on every numeric edit under the window.
    static bool commitAll(QWidget *window);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showField();
    void showText(const QString &text); // the program's text, not typed
    void typed(const QString &text);
    void refuse();
    void openCalculator();
    void updateCalculatorButton();
    QRect textBox() const;
    FieldLink *m_link;
    QToolButton *m_calculator;
    NumberEntry m_entry;
    bool m_typed = false; // the text is the user's, not yet shown back as stored
    bool m_refusalPending = false;
    bool m_computed = false;
};

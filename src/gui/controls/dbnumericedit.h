#pragma once

#include "gui/controls/fieldlink.h"

#include <QLineEdit>

class QToolButton;

// A number edit bound to a numeric field: right-aligned, with the Brazilian
// thousands and decimal separators when it is not being typed in, and a
// calculator button whose result goes into the field.
class DBNumericEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBNumericEdit(QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    FieldLink *link() const { return m_link; }
    // Shown only while the field has the focus and leaves room for the whole number.
    QToolButton *calculatorButton() const { return m_calculator; }

    // 1.234,56 with the given decimals; empty for no value.
    static QString display(const QVariant &value, int decimals);
    // What the user types: "1234,5", "1.234,50", "1234.5"; no value for empty text.
    static QVariant parse(const QString &text, bool *ok = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showField();
    void typed(const QString &text);
    void openCalculator();
    void updateCalculatorButton();
    QRect textBox() const;
    FieldLink *m_link;
    QToolButton *m_calculator;
    int m_decimals = 2;
};

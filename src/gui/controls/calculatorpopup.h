#pragma once

#include "core/money/decimal.h"

#include <QDialog>

class QLineEdit;

// A small four-operation calculator that drops down from a number edit. It counts
// in exact decimals; a product or a division keeps ten decimals.
class CalculatorPopup : public QDialog
{
    Q_OBJECT
public:
    explicit CalculatorPopup(const Decimal &start, QWidget *parent = nullptr);
    Decimal result() const { return m_value; }

    // Key presses as the buttons name them: digits, ",", "+", "-", "*", "/", "=", "C".
    void press(const QString &key);
    QString displayText() const;

private:
    void apply();
    QLineEdit *m_display;
    Decimal m_value;       // the running result
    Decimal m_operand;     // what is being typed
    QString m_typed;       // its text
    QChar m_pending;       // operation waiting for its second operand
};

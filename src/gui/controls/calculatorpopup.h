#pragma once

#include <QDialog>

class QLineEdit;

// A small four-operation calculator that drops down from a number edit.
class CalculatorPopup : public QDialog
{
    Q_OBJECT
public:
    explicit CalculatorPopup(double start, QWidget *parent = nullptr);
    double result() const { return m_value; }

    // Key presses as the buttons name them: digits, ",", "+", "-", "*", "/", "=", "C".
    void press(const QString &key);
    QString displayText() const;

private:
    void apply();
    QLineEdit *m_display;
    double m_value = 0;    // the running result
    double m_operand = 0;  // what is being typed
    QString m_typed;       // its text
    QChar m_pending;       // operation waiting for its second operand
};

#include "gui/controls/calculatorpopup.h"

#include "core/money/numberentry.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Decimals kept by a product or a division.
constexpr int divisionDecimals = 10;

QString shown(const Decimal &value)
{
    return value.toBrazilian(qMax(value.scale(), 2));
}

} // namespace

CalculatorPopup::CalculatorPopup(const Decimal &start, QWidget *parent) : QDialog(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("Calculadora"));
    m_value = start;
    auto *grid = new QGridLayout(this);
    grid->setSpacing(2);
    m_display = new QLineEdit(this);
    m_display->setReadOnly(true);
    m_display->setAlignment(Qt::AlignRight);
    m_display->setText(shown(start));
    grid->addWidget(m_display, 0, 0, 1, 4);
    const QStringList keys = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("/"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("*"),
                              QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("-"),
                              QStringLiteral("0"), QStringLiteral(","), QStringLiteral("="), QStringLiteral("+")};
    for (int i = 0; i < keys.size(); ++i) {
        auto *b = new QPushButton(keys.at(i), this);
        b->setFixedSize(30, 24);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, k = keys.at(i)] { press(k); });
        grid->addWidget(b, 1 + i / 4, i % 4);
    }
    auto *clear = new QPushButton(QStringLiteral("C"), this);
    clear->setFocusPolicy(Qt::NoFocus);
    connect(clear, &QPushButton::clicked, this, [this] { press(QStringLiteral("C")); });
    grid->addWidget(clear, 5, 0, 1, 2);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, [this] {
        press(QStringLiteral("="));
        accept();
    });
    grid->addWidget(ok, 5, 2, 1, 2);
}

QString CalculatorPopup::displayText() const
{
    return m_display->text();
}

void CalculatorPopup::apply()
{
    const Decimal b = m_typed.isEmpty() ? m_value : m_operand;
    switch (m_pending.unicode()) {
    case u'+': m_value += b; break;
    case u'-': m_value -= b; break;
    case u'*': m_value = (m_value * b).rounded(divisionDecimals); break;
    case u'/': if (!b.isZero()) m_value = m_value.divided(b, divisionDecimals); break;
    default: if (!m_typed.isEmpty()) m_value = b; break;
    }
}

void CalculatorPopup::press(const QString &key)
{
    if (key == u"C") {
        m_value = Decimal();
        m_typed.clear();
        m_pending = QChar();
        m_display->setText(shown(m_value));
        return;
    }
    if (key.size() == 1 && (key.at(0).isDigit() || key == u",")) {
        if (key == u"," && m_typed.contains(u','))
            return;
        m_typed += key;
        m_operand = NumberEntry::parse(m_typed).value_or(Decimal());
        m_display->setText(m_typed);
        return;
    }
    apply();
    m_typed.clear();
    m_pending = key == u"=" ? QChar() : key.at(0);
    m_display->setText(shown(m_value));
}

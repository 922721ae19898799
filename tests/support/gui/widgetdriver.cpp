#include "widgetdriver.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace WidgetDriver {

void type(QWidget *field, const QString &text)
{
    field->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    QTest::keyClicks(field, text);
}

void click(QAbstractButton *button, int holdMs)
{
    const QPoint at = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, at);
    QTest::qWait(holdMs);
    QTest::mouseRelease(button, Qt::LeftButton, {}, at);
}

} // namespace WidgetDriver

#include "gui/shell/focuscolor.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

const QColor FocusColor::color(192, 220, 192);

FocusColor::FocusColor(QObject *parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &FocusColor::focusChanged);
}

bool FocusColor::takesColor(const QWidget *w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    // List boxes, but not grids or trees.
    return qobject_cast<const QListView *>(w) != nullptr;
}

void FocusColor::focusChanged(QWidget *, QWidget *now)
{
    if (m_widget) {
        // Give back what the control had of its own.
        if (m_ownPalette)
            m_widget->setPalette(m_palette);
        else
            m_widget->setPalette(QPalette());
        if (m_ownFont)
            m_widget->setFont(m_font);
        else
            m_widget->setFont(QFont());
        m_widget = nullptr;
    }
    if (!takesColor(now))
        return;
    m_widget = now;
    m_ownPalette = now->testAttribute(Qt::WA_SetPalette);
    m_ownFont = now->testAttribute(Qt::WA_SetFont);
    m_palette = now->palette();
    m_font = now->font();
    QPalette p = now->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Text, p.color(QPalette::WindowText));
    // A selector that is not typed in is drawn as a button.
    if (qobject_cast<const QComboBox *>(now)) {
        p.setColor(QPalette::Button, color);
        p.setColor(QPalette::ButtonText, p.color(QPalette::WindowText));
    }
    now->setPalette(p);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    now->setFont(f);
}

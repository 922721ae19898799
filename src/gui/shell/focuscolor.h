#pragma once

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>

class QWidget;

// Paints the focused edit money green, in Arial 8, for as long as it has the focus,
// in every window of the program.
class FocusColor : public QObject
{
    Q_OBJECT
public:
    explicit FocusColor(QObject *parent = nullptr);
    static const QColor color; // red 192, green 220, blue 192
    static bool takesColor(const QWidget *w);

private:
    void focusChanged(QWidget *old, QWidget *now);
    QPointer<QWidget> m_widget;
    QPalette m_palette;
    QFont m_font;
    bool m_ownPalette = false;
    bool m_ownFont = false;
};

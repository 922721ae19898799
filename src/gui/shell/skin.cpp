#include "gui/shell/skin.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace {
QString s_originalStyle;
QPalette s_originalPalette;
bool s_on = false;
} // namespace

bool Skin::switchOn(QString *error)
{
    if (s_on)
        return true;
    QStyle *flat = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!flat) {
        if (error)
            *error = QStringLiteral("O estilo visual não está disponível.");
        switchOff();
        return false;
    }
    s_originalStyle = QApplication::style()->name();
    s_originalPalette = QApplication::palette();
    QApplication::setStyle(flat);
    QPalette p = flat->standardPalette();
    p.setColor(QPalette::Window, QColor(236, 236, 236));
    p.setColor(QPalette::Highlight, QColor(49, 106, 197));
    QApplication::setPalette(p);
    s_on = true;
    return true;
}

void Skin::switchOff()
{
    if (!s_on)
        return;
    if (QStyle *original = QStyleFactory::create(s_originalStyle))
        QApplication::setStyle(original);
    QApplication::setPalette(s_originalPalette);
    s_on = false;
}

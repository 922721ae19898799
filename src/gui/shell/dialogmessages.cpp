#include "gui/shell/dialogmessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Boxes keep the message's own line breaks, which are carriage returns.
QString shown(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

void box(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox b(icon, title, shown(text), QMessageBox::NoButton, QApplication::activeWindow());
    b.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    b.exec();
}

} // namespace

void DialogMessages::error(const QString &text)
{
    box(QMessageBox::Critical, QStringLiteral("Erro"), text);
}

void DialogMessages::warning(const QString &text)
{
    box(QMessageBox::Warning, QStringLiteral("Aviso"), text);
}

void DialogMessages::information(const QString &text)
{
    box(QMessageBox::Information, QStringLiteral("Informação"), text);
}

void DialogMessages::message(const QString &text)
{
    box(QMessageBox::NoIcon, QApplication::applicationName(), text);
}

bool DialogMessages::confirm(const QString &text)
{
    QMessageBox b(QMessageBox::Question, QStringLiteral("Confirmação"), shown(text),
                  QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *yes = b.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton *no = b.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    b.setDefaultButton(yes);
    b.setEscapeButton(no);
    b.exec();
    return b.clickedButton() == yes;
}

std::optional<QString> DialogMessages::input(const QString &caption, const QString &prompt,
                                             const QString &value, bool password)
{
    QInputDialog d(QApplication::activeWindow());
    d.setWindowTitle(caption);
    d.setLabelText(prompt);
    d.setTextValue(value);
    d.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    d.setOkButtonText(QStringLiteral("OK"));
    d.setCancelButtonText(QStringLiteral("Cancelar"));
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

QString DialogMessages::openFile(const QString &caption, const QString &filter, const QString &suggested)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, suggested, filter);
}

QString DialogMessages::saveFile(const QString &caption, const QString &filter, const QString &suggested)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggested, filter);
}

#include "gui/shell/dialogmessages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>

namespace {

// Boxes keep the message's own line breaks, which are carriage returns.
QString shown(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// A short text makes a box narrower than its title ("Backup Efetuado" under
// "TOLVERA" read "TO…A"): the title and the frame's buttons get their room.
void widenForTitle(QMessageBox &b)
{
    const int title = b.fontMetrics().horizontalAdvance(b.windowTitle());
    const int frameButtons = 4 * b.style()->pixelMetric(QStyle::PM_TitleBarHeight); // icon, three buttons
    auto *grid = qobject_cast<QGridLayout *>(b.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(std::max(240, title + frameButtons + 40), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void box(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox b(icon, title, shown(text), QMessageBox::NoButton, QApplication::activeWindow());
    b.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    widenForTitle(b);
    b.exec();
}

// The folder of the last file chosen in this session.
QString lastFolder;

} // namespace

void DialogMessages::error(const QString &text)
{
    box(QMessageBox::Critical, QStringLiteral("Erro"), text);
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
    return ask(text, true);
}

bool DialogMessages::confirmDefaultNo(const QString &text)
{
    return ask(text, false);
}

bool DialogMessages::ask(const QString &text, bool yesByDefault)
{
    QMessageBox b(QMessageBox::Question, QStringLiteral("Confirmação"), shown(text),
                  QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton *yes = b.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton *no = b.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    b.setDefaultButton(yesByDefault ? yes : no);
    b.setEscapeButton(no);
    widenForTitle(b);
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
    // Wide enough for its title ("Mudança de Senha de ..."); the dialog takes the
    // width of its edit.
    if (auto *edit = d.findChild<QLineEdit *>())
        edit->setMinimumWidth(qMax(200, d.fontMetrics().horizontalAdvance(caption) + 120));
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

QString DialogMessages::startPath(const QString &suggested)
{
    if (!suggested.isEmpty() && QFileInfo(suggested).isAbsolute())
        return suggested;
    QString folder = lastFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return suggested.isEmpty() ? folder : QDir(folder).filePath(suggested);
}

QString DialogMessages::remember(const QString &chosen)
{
    if (!chosen.isEmpty())
        lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString DialogMessages::openFile(const QString &caption, const QString &filter, const QString &suggested)
{
    return remember(QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, startPath(suggested), filter));
}

QString DialogMessages::saveFile(const QString &caption, const QString &filter, const QString &suggested)
{
    return remember(QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, startPath(suggested), filter));
}

QString DialogMessages::chooseFolder(const QString &caption, const QString &suggested)
{
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, startPath(suggested));
    if (!chosen.isEmpty())
        lastFolder = chosen;
    return chosen;
}

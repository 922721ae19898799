#include "core/backup/maintenance.h"

#include "core/db/sqltext.h"
#include "core/db/transaction.h"
#include "core/io/fileerror.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

bool Maintenance::load(const QString &path)
{
    m_path = path;
    m_lines.clear();
    m_error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = FileError::opening(path, file);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = FileError::reading(path, file.errorString());
        return false;
    }
    // Files made on Windows come in its code page; anything that is not UTF-8 is read so.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QStringDecoder(QStringDecoder::Latin1).decode(bytes);
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            break;
        m_lines << line;
    }
    return true;
}

QString Maintenance::confirmation() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + u'\r';
    return text + QStringLiteral("\r\rConfirma Processamento SQL ?");
}

bool Maintenance::run(const QSqlDatabase &db)
{
    m_error.clear();
    const QString failed = m_path + QStringLiteral("\rHouve Erro no Processamento");
    const QStringList statements = SqlText::splitScript(m_lines.join(QStringLiteral("\r\n")));
    if (statements.isEmpty()) {
        m_error = failed + QStringLiteral("\r\rNenhuma instrução SQL antes da primeira linha em branco.");
        return false;
    }
    Transaction transaction(db);
    if (!transaction.isActive()) {
        m_error = failed + QStringLiteral("\r\r") + transaction.error();
        return false;
    }
    QSqlQuery q(db);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (!q.exec(statements.at(i))) {
            m_error = failed
                      + QStringLiteral("\r\rInstrução %1 de %2: %3\r%4")
                            .arg(i + 1)
                            .arg(statements.size())
                            .arg(statements.at(i).left(200), Transaction::textOf(q.lastError()));
            return false;
        }
    }
    if (!transaction.commit()) {
        m_error = failed + QStringLiteral("\r\r") + transaction.error();
        return false;
    }
    return true;
}

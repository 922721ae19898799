#pragma once

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

class QTextStream;

// tolvera --esocial: the month of one organization from the command line. What the
// registers lack goes to the error stream, one line each; the password of the
// certificate comes from TOLVERA_CERTIFICADO_SENHA or the first line of the standard
// input, never from an argument.
class ESocialCommand
{
public:
    static constexpr const char *passwordVariable = "TOLVERA_CERTIFICADO_SENHA";

    ESocialCommand(QTextStream &out, QTextStream &err);
    // The options as the command line read them; the exit status (0: go on).
    int parse(const QMap<QString, QString> &values);
    int run(const QSqlDatabase &db);

private:
    int fail(const QString &message, int status);
    bool readRectifications(const QString &path, QString *error);
    static QByteArray password();

    QTextStream &m_out;
    QTextStream &m_err;
    int m_empresa = 0;
    QDate m_month;
    QString m_folder, m_certificate;
    bool m_close = false;
    QMap<QString, QString> m_receipts; // the original event's Id -> the government's receipt number
};

#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlDatabase;
class QTextStream;
class TDM;

// The program's commands, run without a window on the configured database:
//   tolvera --recibo NUMERO --pdf ARQUIVO.pdf [--modelo 1|2|D]
//   tolvera --relatorio autonomo|organizacao|projeto --de DD/MM/AAAA --ate DD/MM/AAAA (--pdf F | --csv F)
//   tolvera --simular --data DD/MM/AAAA --bruto VALOR --autonomo N --organizacao N [--inss-outros V] [--pensao V]
//   tolvera --comprovante --ano AAAA --organizacao N [--autonomo N] [--responsavel NOME] (--pdf F | --pasta D | --csv F)
//   tolvera --backup ARQUIVO.sql
//   tolvera --restaurar ARQUIVO.sql
//   tolvera --estacao ARQUIVO
//   tolvera --esocial --organizacao N --mes MM/AAAA --pasta D [--certificado F] [--fechar] [--retificar F]
//   tolvera --help
// Errors are one Portuguese line on the error stream and a non-zero status.
// The caller makes the application object (a QGuiApplication on the offscreen
// platform will do: PDFs need fonts, not a display).
class CommandLine
{
public:
    static constexpr int success = 0;
    static constexpr int failure = 1;    // the command could not be done
    static constexpr int usageError = 2; // the arguments were wrong

    struct Option
    {
        QString name;      // without the dashes: "pdf"
        QString valueName; // empty for a switch: "ARQUIVO.pdf"
    };
    struct Command
    {
        QString option;      // the option that names the command: "recibo"
        QString synopsis;    // "--recibo NUMERO --pdf ARQUIVO.pdf [--modelo 1|2|D]"
        QStringList help;    // Portuguese lines under the synopsis
        std::function<int(CommandLine &)> run;
    };

    CommandLine(QTextStream &out, QTextStream &err);

    // Whether the arguments (program name first) ask for a command rather than the windows.
    static bool wantsCommand(const QStringList &arguments);
    // Parses the arguments (program name first) and runs the command; the exit status.
    int run(const QStringList &arguments);
    QString usage() const;

    // For the commands.
    bool isSet(const QString &option) const { return m_values.contains(option); }
    QString value(const QString &option) const { return m_values.value(option); }
    QTextStream &out() { return m_out; }
    // Writes the message as one line on the error stream; returns `status`.
    int fail(const QString &message, int status = failure);
    // Opens the application connection from the settings; false after writing why.
    bool openDatabase(TDM &dm);

private:
    int receipt();
    int periodReport();
    int incomeStatement();
    int simulate();
    int backup();
    int restore();
    int joinOffice();
    int eSocial();
    int onDatabase(const QString &option, const QString &missing, const QString &failed,
                   const std::function<bool(const QSqlDatabase &, const QString &, QString *)> &work);
    const Option *option(const QString &name) const;

    QTextStream &m_out;
    QTextStream &m_err;
    QList<Option> m_options;
    QList<Command> m_commands;
    QMap<QString, QString> m_values;
};

#include "core/commands/esocialcommand.h"

#include "core/commands/commandline.h"
#include "core/esocial/esocialgeneration.h"
#include "core/esocial/esocialmonth.h"
#include "core/esocial/eventsigner.h"
#include "core/esocial/schemavalidator.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

ESocialCommand::ESocialCommand(QTextStream &out, QTextStream &err) : m_out(out), m_err(err) {}

int ESocialCommand::fail(const QString &message, int status)
{
    m_err << message << Qt::endl;
    return status;
}

int ESocialCommand::parse(const QMap<QString, QString> &values)
{
    bool ok = false;
    m_empresa = values.value(u"organizacao"_s).toInt(&ok);
    if (!ok || m_empresa <= 0)
        return fail(u"Informe o código da organização: --organizacao N."_s, CommandLine::usageError);
    m_month = QDate::fromString(u"01/"_s + values.value(u"mes"_s), u"dd/MM/yyyy"_s);
    if (!m_month.isValid())
        return fail(u"Mês inválido: \"%1\"; use --mes MM/AAAA."_s.arg(values.value(u"mes"_s)),
                    CommandLine::usageError);
    m_folder = values.value(u"pasta"_s);
    m_certificate = values.value(u"certificado"_s);
    if (m_folder.isEmpty() && !m_certificate.isEmpty())
        return fail(u"Informe a pasta dos arquivos: --pasta PASTA."_s, CommandLine::usageError);
    m_close = values.contains(u"fechar"_s);
    QString error;
    if (values.contains(u"retificar"_s) && !readRectifications(values.value(u"retificar"_s), &error))
        return fail(error, CommandLine::usageError);
    return CommandLine::success;
}

bool ESocialCommand::readRectifications(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = u"Não foi possível ler %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    static const QRegularExpression line(u"^\\s*(ID\\d{34})\\s+(\\d+\\.\\d+\\.\\d{19})\\s*$"_s);
    int number = 0;
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        ++number;
        if (text.isEmpty())
            continue;
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch()) {
            *error = u"%1, linha %2: use \"ID-do-evento-original número-do-recibo\" (1.1.0000000000000000000)."_s
                         .arg(path)
                         .arg(number);
            return false;
        }
        m_receipts.insert(m.captured(1), m.captured(2));
    }
    return true;
}

QByteArray ESocialCommand::password()
{
    if (qEnvironmentVariableIsSet(passwordVariable))
        return qgetenv(passwordVariable);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    QByteArray line = in.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

int ESocialCommand::run(const QSqlDatabase &db)
{
    QString error;
    if (m_certificate.isEmpty()) {
        // Only the registers: what each event will need.
        ESocialMonth month;
        if (!month.read(db, m_empresa, m_month, &error))
            return fail(error, CommandLine::failure);
        for (const QString &gap : std::as_const(month.missing))
            m_err << gap << Qt::endl;
        m_out << u"%1 autônomo(s) com recibos em %2 prontos para o eSocial."_s.arg(month.workers.size())
                     .arg(m_month.toString(u"MM/yyyy"_s))
              << Qt::endl;
        return month.missing.isEmpty() ? CommandLine::success : CommandLine::failure;
    }
    SchemaValidator validator;
    EventSigner signer;
    ESocialGeneration generation(validator, signer);
    ESocialGeneration::Request request;
    request.empresa = m_empresa;
    request.month = m_month;
    request.folder = m_folder;
    request.certificate = m_certificate;
    request.password = password();
    request.close = m_close;
    request.rectify = [this](const EventLog::Entry &original, const QString &) { return m_receipts.value(original.id); };
    ESocialGeneration::Result result;
    const bool ok = generation.run(db, request, &result, &error);
    for (const QString &line : std::as_const(result.missing) + result.invalid)
        m_err << line << Qt::endl;
    if (!ok)
        return fail(error, CommandLine::failure);
    for (const QString &line : std::as_const(result.skipped))
        m_out << u"Não gerado de novo: "_s << line << Qt::endl;
    m_out << u"%1 evento(s) gerado(s), %2 retificador(es), em %3."_s.arg(result.events).arg(result.rectifying)
                 .arg(result.directory)
          << Qt::endl;
    return result.missing.isEmpty() && result.invalid.isEmpty() ? CommandLine::success : CommandLine::failure;
}

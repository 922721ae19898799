#include "core/commands/commandline.h"

#include "core/backup/databasebackup.h"
#include "core/backup/databaserestore.h"
#include "core/db/connectionsettings.h"
#include "core/db/stationfile.h"
#include "core/datamodule/tdm.h"
#include "core/commands/esocialcommand.h"
#include "core/money/numberentry.h"
#include "core/receipts/receiptsimulation.h"
#include "core/report/reportrenderer.h"
#include "core/reports/incomestatement.h"
#include "core/reports/periodreportjob.h"
#include "core/reports/receiptdocument.h"
#include "core/settings/settingsstore.h"

#include <QTextStream>

using namespace Qt::StringLiterals;

CommandLine::CommandLine(QTextStream &out, QTextStream &err)
    : m_out(out)
    , m_err(err)
{
    m_options = {{u"help"_s, {}}, {u"recibo"_s, u"NUMERO"_s}, {u"pdf"_s, u"ARQUIVO.pdf"_s},
                 {u"modelo"_s, u"1|2|D"_s}};
    m_commands.append({u"recibo"_s, u"--recibo NUMERO --pdf ARQUIVO.pdf [--modelo 1|2|D]"_s,
                       {u"Grava o recibo em PDF, no modelo de impressão dos parâmetros ou no de"_s,
                        u"--modelo: 1 uma via, 2 duas vias, D recibo e declaração de INSS."_s},
                       [](CommandLine &c) { return c.receipt(); }});
    m_options += {{u"relatorio"_s, u"autonomo|organizacao|projeto"_s}, {u"de"_s, u"DD/MM/AAAA"_s},
                  {u"ate"_s, u"DD/MM/AAAA"_s}, {u"csv"_s, u"ARQUIVO.csv"_s}};
    m_commands.append({u"relatorio"_s,
                       u"--relatorio autonomo|organizacao|projeto --de DD/MM/AAAA --ate DD/MM/AAAA"
                       " (--pdf ARQUIVO.pdf | --csv ARQUIVO.csv)"_s,
                       {u"Grava o relatório de recibos do período (datas inclusive), por autônomo,"_s,
                        u"por organização ou por projeto, em PDF ou em CSV para planilha."_s},
                       [](CommandLine &c) { return c.periodReport(); }});
    m_options += {{u"simular"_s, {}},           {u"data"_s, u"DD/MM/AAAA"_s},   {u"bruto"_s, u"VALOR"_s},
                  {u"autonomo"_s, u"N"_s},        {u"organizacao"_s, u"N"_s},     {u"inss-outros"_s, u"VALOR"_s},
                  {u"pensao"_s, u"VALOR"_s}};
    m_commands.append({u"simular"_s,
                       u"--simular --data DD/MM/AAAA --bruto VALOR --autonomo N --organizacao N"
                       " [--inss-outros VALOR] [--pensao VALOR]"_s,
                       {u"Mostra o que um recibo novo dessa data daria (tabela, outros valores do mês,"_s,
                        u"ISS, INSS, IRRF, líquido e INSS da organização), sem gravar nada."_s},
                       [](CommandLine &c) { return c.simulate(); }});
    m_options += {{u"comprovante"_s, {}}, {u"ano"_s, u"AAAA"_s}, {u"pasta"_s, u"PASTA"_s},
                  {u"responsavel"_s, u"NOME"_s}};
    m_commands.append({u"comprovante"_s,
                       u"--comprovante --ano AAAA --organizacao N [--autonomo N] [--responsavel NOME]"
                       " (--pdf ARQUIVO.pdf | --pasta PASTA | --csv ARQUIVO.csv)"_s,
                       {u"Grava o Comprovante de Rendimentos do ano de cada autônomo pago pela organização"_s,
                        u"(ou só do autônomo informado): todos num PDF, um PDF por autônomo na pasta, ou o"_s,
                        u"resumo do ano em CSV para planilha. O responsável é o da organização ou --responsavel."_s},
                       [](CommandLine &c) { return c.incomeStatement(); }});
    m_options.append({u"backup"_s, u"ARQUIVO.sql"_s});
    m_options.append({u"restaurar"_s, u"ARQUIVO.sql"_s});
    m_commands.append({u"backup"_s, u"--backup ARQUIVO.sql"_s,
                       {u"Grava o banco de dados num script SQL (o arquivo só aparece completo)."_s},
                       [](CommandLine &c) { return c.backup(); }});
    m_commands.append({u"restaurar"_s, u"--restaurar ARQUIVO.sql"_s,
                       {u"Substitui os dados do banco pelos de um backup (deste programa ou do"_s,
                        u"mariadb-dump); se falhar, os dados atuais ficam como estavam."_s},
                       [](CommandLine &c) { return c.restore(); }});
    m_options.append({u"estacao"_s, u"ARQUIVO"_s});
    m_commands.append({u"estacao"_s, u"--estacao ARQUIVO"_s,
                       {u"Liga este computador ao servidor do escritório com o arquivo da estação"_s,
                        u"(NOME.tolvera-estacao, feito lá por tolvera --nova-estacao NOME): confere o"_s,
                        u"certificado do servidor, conecta uma vez e grava a configuração."_s},
                       [](CommandLine &c) { return c.joinOffice(); }});
    m_options += {{u"esocial"_s, {}},           {u"mes"_s, u"MM/AAAA"_s}, {u"pasta"_s, u"PASTA"_s},
                  {u"certificado"_s, u"ARQUIVO.pfx"_s}, {u"fechar"_s, {}},   {u"retificar"_s, u"ARQUIVO"_s}};
    m_commands.append({u"esocial"_s,
                       u"--esocial --organizacao N --mes MM/AAAA --pasta PASTA [--certificado ARQUIVO.pfx]"
                       " [--fechar] [--retificar ARQUIVO]"_s,
                       {u"Gera, assina e valida os eventos S-1010, S-1200 e S-1210 do mês da organização"_s,
                        u"em PASTA/eSocial/CNPJ/AAAA-MM (--fechar: também o S-1299). A senha do certificado"_s,
                        u"vem da variável TOLVERA_CERTIFICADO_SENHA ou da primeira linha da entrada padrão."_s,
                        u"Sem --certificado, só confere os cadastros. --retificar: um arquivo com linhas"_s,
                        u"\"ID-do-evento-original número-do-recibo\" para gerar os retificadores."_s},
                       [](CommandLine &c) { return c.eSocial(); }});
}

bool CommandLine::wantsCommand(const QStringList &arguments)
{
    // Qt's own options (-platform, -style...) take one dash and stay with the windows.
    for (const QString &a : arguments.mid(1)) {
        if (a.startsWith(u"--"_s) || a == u"-h"_s || a == u"-?"_s)
            return true;
    }
    return false;
}

const CommandLine::Option *CommandLine::option(const QString &name) const
{
    for (const Option &o : m_options) {
        if (o.name == name)
            return &o;
    }
    return nullptr;
}

QString CommandLine::usage() const
{
    QString text = u"Uso: tolvera [COMANDO]\n\n"
                   "Sem comando, abre o programa. Os comandos rodam sem janela, no banco de dados\n"
                   "configurado (a variável TOLVERA_SETTINGS aponta outro arquivo de configuração).\n\n"
                   "Comandos:\n"_s;
    for (const Command &c : m_commands) {
        text += u"  "_s + c.synopsis + u'\n';
        for (const QString &line : c.help)
            text += u"      "_s + line + u'\n';
    }
    text += u"  --help\n      Mostra esta ajuda.\n"_s;
    return text;
}

int CommandLine::fail(const QString &message, int status)
{
    // One line, whatever the driver's text brought along.
    QString line = message;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    m_err << line.simplified() << Qt::endl;
    return status;
}

int CommandLine::run(const QStringList &arguments)
{
    m_values.clear();
    const QStringList args = arguments.mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == u"-h"_s || a == u"-?"_s) {
            m_values.insert(u"help"_s, {});
            continue;
        }
        if (!a.startsWith(u"--"_s))
            return fail(u"Argumento inesperado: \"%1\". Veja tolvera --help."_s.arg(a), usageError);
        QString name = a.mid(2);
        QString value;
        const qsizetype eq = name.indexOf(u'=');
        const bool inlineValue = eq >= 0;
        if (inlineValue) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        }
        const Option *o = option(name);
        if (!o)
            return fail(u"Opção desconhecida: --%1. Veja tolvera --help."_s.arg(name), usageError);
        if (o->valueName.isEmpty()) {
            if (inlineValue)
                return fail(u"A opção --%1 não leva valor."_s.arg(name), usageError);
        } else if (!inlineValue) {
            if (i + 1 >= args.size())
                return fail(u"Falta o valor da opção --%1 (%2)."_s.arg(name, o->valueName), usageError);
            value = args.at(++i);
        }
        if (m_values.contains(name))
            return fail(u"A opção --%1 foi informada mais de uma vez."_s.arg(name), usageError);
        m_values.insert(name, value);
    }
    if (isSet(u"help"_s)) {
        m_out << usage();
        m_out.flush();
        return success;
    }
    const Command *chosen = nullptr;
    for (const Command &c : m_commands) {
        if (!isSet(c.option))
            continue;
        if (chosen)
            return fail(u"Informe um comando só: --%1 ou --%2."_s.arg(chosen->option, c.option), usageError);
        chosen = &c;
    }
    if (!chosen)
        return fail(u"Nenhum comando informado. Veja tolvera --help."_s, usageError);
    const int status = chosen->run(*this);
    m_out.flush();
    m_err.flush();
    return status;
}

bool CommandLine::openDatabase(TDM &dm)
{
    QString error;
    const Connection::Target target = ConnectionSettings::readTarget(&error);
    dm.setInteractive(false); // no window to keep free: the long time-outs
    if (error.isEmpty() && dm.connectMyDB(target, &error))
        return true;
    fail(u"Não foi possível conectar ao banco de dados: %1"_s.arg(error));
    return false;
}

int CommandLine::receipt()
{
    bool ok = false;
    const int numero = value(u"recibo"_s).toInt(&ok);
    if (!ok)
        return fail(u"Número de recibo inválido: \"%1\"."_s.arg(value(u"recibo"_s)), usageError);
    const QString path = value(u"pdf"_s);
    if (path.isEmpty())
        return fail(u"Informe o arquivo do PDF: --pdf ARQUIVO.pdf."_s, usageError);
    ReceiptLayout::Kind kind = ReceiptLayout::Kind::None;
    if (isSet(u"modelo"_s)) {
        kind = ReceiptLayout::fromSetting(value(u"modelo"_s));
        if (kind == ReceiptLayout::Kind::None)
            return fail(u"Modelo inválido: \"%1\"; use 1, 2 ou D."_s.arg(value(u"modelo"_s)), usageError);
    }

    TDM dm;
    if (!openDatabase(dm))
        return failure;
    ReceiptDocument receipt(TDM::myDbName);
    const ReceiptDocument::Status status = kind == ReceiptLayout::Kind::None ? receipt.build(numero)
                                                                              : receipt.build(numero, kind);
    if (status != ReceiptDocument::Status::Ready)
        return fail(receipt.error());
    QString error;
    if (!ReportRenderer(receipt.document()).writePdf(path, &error))
        return fail(error);
    return success;
}

namespace {

// An amount typed on the command line, as a field would read it.
std::optional<Money> amount(const QString &text)
{
    const NumberEntry entry(2);
    const NumberEntry::Reading r = entry.read(text);
    if (r.kind != NumberEntry::Reading::Number)
        return std::nullopt;
    return Money::rounded(r.value);
}

} // namespace

int CommandLine::simulate()
{
    ReceiptSimulation::Input in;
    in.data = QDate::fromString(value(u"data"_s), u"dd/MM/yyyy"_s);
    if (!in.data.isValid())
        return fail(u"Data inválida: \"%1\"; use --data DD/MM/AAAA."_s.arg(value(u"data"_s)), usageError);
    const std::optional<Money> bruto = amount(value(u"bruto"_s));
    if (!bruto || bruto->isZero())
        return fail(u"Valor bruto inválido: \"%1\"; use --bruto 1.500,00."_s.arg(value(u"bruto"_s)), usageError);
    in.bruto = *bruto;
    bool ok = false;
    in.autonomo = value(u"autonomo"_s).toInt(&ok);
    if (!ok || in.autonomo <= 0)
        return fail(u"Informe o código do autônomo: --autonomo N."_s, usageError);
    in.empresa = value(u"organizacao"_s).toInt(&ok);
    if (!ok || in.empresa <= 0)
        return fail(u"Informe o código da organização: --organizacao N."_s, usageError);
    if (isSet(u"inss-outros"_s)) {
        in.inssOutros = amount(value(u"inss-outros"_s));
        if (!in.inssOutros)
            return fail(u"Valor inválido em --inss-outros: \"%1\"."_s.arg(value(u"inss-outros"_s)), usageError);
    }
    if (isSet(u"pensao"_s)) {
        const std::optional<Money> pensao = amount(value(u"pensao"_s));
        if (!pensao)
            return fail(u"Valor inválido em --pensao: \"%1\"."_s.arg(value(u"pensao"_s)), usageError);
        in.pensao = *pensao;
    }

    TDM dm;
    if (!openDatabase(dm))
        return failure;
    ReceiptSimulation::Result result;
    QString error;
    if (!ReceiptSimulation::run(TDM::myDbName, in, &result, &error))
        return fail(error);
    for (const QString &line : ReceiptSimulation::lines(result))
        m_out << line << u'\n';
    return success;
}

int CommandLine::periodReport()
{
    const std::optional<PeriodReport::Kind> kind = PeriodReport::kindFromName(value(u"relatorio"_s));
    if (!kind)
        return fail(u"Relatório inválido: \"%1\"; use autonomo, organizacao ou projeto."_s.arg(value(u"relatorio"_s)),
                    usageError);
    // Here a date must be a date: an empty one means something only in the window's boxes.
    for (const auto &[option, what] : {std::pair{u"de"_s, u"inicial"_s}, std::pair{u"ate"_s, u"final"_s}}) {
        if (!isSet(option))
            return fail(u"Informe a data %1: --%2 DD/MM/AAAA."_s.arg(what, option), usageError);
        if (PeriodReportJob::isEmptyBox(value(option)) || !PeriodReportJob::boxDate(value(option)))
            return fail(u"Data %1 inválida: \"%2\"; use DD/MM/AAAA."_s.arg(what, value(option)), usageError);
    }
    if (isSet(u"pdf"_s) == isSet(u"csv"_s))
        return fail(u"Informe um arquivo de saída: --pdf ARQUIVO.pdf ou --csv ARQUIVO.csv."_s, usageError);
    const bool pdf = isSet(u"pdf"_s);
    const QString path = value(pdf ? u"pdf"_s : u"csv"_s);
    if (path.isEmpty())
        return fail(u"Informe o nome do arquivo de saída."_s, usageError);

    TDM dm;
    if (!openDatabase(dm))
        return failure;
    PeriodReportJob job(*kind, TDM::myDbName);
    // Both files read the rows from the server as they are written.
    if (job.run(value(u"de"_s), value(u"ate"_s), PeriodReportJob::Reading::Streamed) != PeriodReportJob::Status::Ready)
        return fail(job.error());
    QString error;
    if (!(pdf ? job.writePdf(path, &error) : job.writeCsv(path, &error)))
        return fail(error);
    return success;
}
int CommandLine::incomeStatement()
{
    bool ok = false;
    const int year = value(u"ano"_s).toInt(&ok);
    if (!ok || year < 1900 || year > 9999 || value(u"ano"_s).trimmed().size() != 4)
        return fail(u"Ano inválido: \"%1\"; use --ano AAAA."_s.arg(value(u"ano"_s)), usageError);
    const int empresa = value(u"organizacao"_s).toInt(&ok);
    if (!ok || empresa <= 0)
        return fail(u"Informe o código da organização: --organizacao N."_s, usageError);
    std::optional<int> autonomo;
    if (isSet(u"autonomo"_s)) {
        autonomo = value(u"autonomo"_s).toInt(&ok);
        if (!ok || *autonomo <= 0)
            return fail(u"Código de autônomo inválido: \"%1\"."_s.arg(value(u"autonomo"_s)), usageError);
    }
    const QStringList outputs{u"pdf"_s, u"pasta"_s, u"csv"_s};
    QString output;
    for (const QString &o : outputs) {
        if (!isSet(o))
            continue;
        if (!output.isEmpty())
            return fail(u"Informe uma saída só: --pdf, --pasta ou --csv."_s, usageError);
        output = o;
    }
    if (output.isEmpty())
        return fail(u"Informe a saída: --pdf ARQUIVO.pdf, --pasta PASTA ou --csv ARQUIVO.csv."_s, usageError);
    if (value(output).isEmpty())
        return fail(u"Informe o nome do arquivo ou da pasta de saída."_s, usageError);

    TDM dm;
    if (!openDatabase(dm))
        return failure;
    IncomeStatement statement(TDM::myDbName);
    if (statement.read(empresa, year, autonomo) != IncomeStatement::Status::Ready)
        return fail(statement.error());
    statement.setResponsible(value(u"responsavel"_s));
    const QStringList warnings = statement.warnings();
    if (!warnings.isEmpty() && output != u"csv"_s)
        fail(u"Atenção, sem estes dados o comprovante não vale (saem em branco): "_s + warnings.join(u' '));
    QString error;
    QStringList written;
    if (output == u"pdf"_s ? !statement.writePdf(value(output), &error)
        : output == u"csv"_s ? !statement.writeCsv(value(output), &error)
                             : !statement.writeFolder(value(output), &written, &error))
        return fail(error);
    if (output == u"pasta"_s)
        m_out << u"%1 comprovante(s) gravado(s) em %2."_s.arg(written.size()).arg(value(output)) << u'\n';
    return success;
}

// A command on the whole database named in the settings, with the file of `option`.
int CommandLine::onDatabase(const QString &option, const QString &missing, const QString &failed,
                            const std::function<bool(const QSqlDatabase &, const QString &, QString *)> &work)
{
    const QString path = value(option);
    if (path.isEmpty())
        return fail(missing, usageError);
    TDM dm;
    if (!openDatabase(dm))
        return failure;
    QString error;
    if (!work(dm.MyDB(), path, &error))
        return fail(failed + error);
    return success;
}

int CommandLine::backup()
{
    return onDatabase(u"backup"_s, u"Informe o arquivo do backup: --backup ARQUIVO.sql."_s, u"Backup não efetuado: "_s,
                      [](const QSqlDatabase &db, const QString &path, QString *error) {
                          DatabaseBackup backup(db);
                          const bool ok = backup.writeFile(path);
                          *error = backup.error();
                          return ok;
                      });
}

int CommandLine::restore()
{
    return onDatabase(u"restaurar"_s, u"Informe o arquivo a recuperar: --restaurar ARQUIVO.sql."_s,
                      u"Recuperação não efetuada: "_s, [](const QSqlDatabase &db, const QString &path, QString *error) {
                          DatabaseRestore restore(db);
                          const bool ok = restore.run(path);
                          *error = restore.error();
                          return ok;
                      });
}

int CommandLine::joinOffice()
{
    const QString path = value(u"estacao"_s);
    if (path.isEmpty())
        return fail(u"Informe o arquivo da estação: --estacao NOME.tolvera-estacao."_s, usageError);
    QString error;
    const std::optional<StationFile> station = StationFile::read(path, &error);
    if (!station)
        return fail(error);
    if (!station->join(&error))
        return fail(u"A estação não foi ligada ao servidor do escritório. "_s + error);
    m_out << u"Estação %1 ligada ao servidor do escritório %2:%3 (banco %4, conexão cifrada TLS)."_s.arg(
                 station->name.isEmpty() ? station->user : station->name, station->host,
                 QString::number(station->port), station->database)
          << Qt::endl
          << u"Configuração gravada em %1; certificado do escritório em %2."_s.arg(SettingsStore::filePath(),
                                                                                 StationFile::caPath())
          << Qt::endl
          << u"Abra o programa com: tolvera"_s << Qt::endl;
    return success;
}

int CommandLine::eSocial()
{
    ESocialCommand command(m_out, m_err);
    const int status = command.parse(m_values);
    if (status != success)
        return status;
    TDM dm;
    if (!openDatabase(dm))
        return failure;
    return command.run(dm.MyDB());
}

#include "core/db/servererror.h"

#include <QSqlError>

using namespace Qt::StringLiterals;

namespace ServerError {

namespace {

QString sentence(int code)
{
    switch (code) {
    case DuplicateKey:
        return u"Já existe um registro com esta mesma chave no banco de dados."_s;
    case LockWaitTimeout:
    case Deadlock:
        return u"Outra estação está gravando os mesmos dados; tente de novo em instantes."_s;
    case NoSuchTable:
        return u"Uma tabela do banco de dados não existe: o banco pode estar incompleto ou ser de outra versão "
               u"do programa."_s;
    case 1054: // unknown column
        return u"Uma coluna do banco de dados não existe: o banco pode ser de outra versão do programa."_s;
    case DataTooLong:
        return u"Um texto é maior que o campo do banco de dados."_s;
    case 1264: // out of range
        return u"Um valor passa do limite do campo do banco de dados."_s;
    case 1292: // incorrect date or number
    case 1366:
        return u"Um valor não é aceito pelo campo do banco de dados (data ou número inválido)."_s;
    case 1048: // cannot be null
        return u"Um campo obrigatório do banco de dados ficou vazio."_s;
    case DatabaseDenied:
    case AccessDenied:
    case AccessDeniedByPlugin:
    case 1142: // table denied
    case 1143: // column denied
    case 1227: // needs a privilege
    case 1370: // routine denied
        return u"O usuário do banco de dados não tem permissão para esta operação."_s;
    case UnknownDatabase:
        return u"O banco de dados não existe no servidor."_s;
    case TooManyConnections:
    case HostBlocked:
    case HostNotAllowed:
        return u"O servidor de banco de dados recusou a conexão."_s;
    case 1021: // disk full
    case 1114: // table full
        return u"O disco do servidor de banco de dados está cheio."_s;
    case 1053: // shutting down
    case 1927: // connection killed
    case GoneAway:
    case LostDuringQuery:
    case LostWithSystemError:
    case IdleTimeout:
        return u"A conexão com o servidor de banco de dados caiu; o programa volta a se conectar assim que ele "
               u"responder."_s;
    case SocketFailed:
    case HostUnreachable:
        return u"O servidor de banco de dados não responde."_s;
    case UnknownHost:
        return u"O servidor de banco de dados não foi encontrado."_s;
    default:
        break;
    }
    if (isClientError(code))
        return u"Falha na comunicação com o servidor de banco de dados."_s;
    return u"O banco de dados recusou a operação."_s;
}

} // namespace

QString explain(int code, const QString &original)
{
    const QString own = original.trimmed();
    if (code == 0 && own.isEmpty())
        return {};
    return own.isEmpty() ? sentence(code) : sentence(code) + u'\r' + own;
}

QString originalText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

QString explain(const QSqlError &error)
{
    return explain(error.nativeErrorCode().toInt(), originalText(error));
}

QString notConnected()
{
    return u"Não há conexão com o servidor de banco de dados; o programa volta a se conectar assim que ele "
           u"responder."_s;
}

} // namespace ServerError

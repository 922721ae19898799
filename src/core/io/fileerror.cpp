#include "core/io/fileerror.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace FileError {

QString withOriginal(const QString &sentence, const QString &original)
{
    const QString own = original.trimmed();
    return own.isEmpty() ? sentence : sentence + u'\r' + own;
}

QString writing(const QString &path, int systemError, const QString &systemText)
{
    const QString original = systemText.isEmpty() ? QString::fromLocal8Bit(std::strerror(systemError)) : systemText;
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    QString sentence;
    switch (systemError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        sentence = u"Disco cheio: não foi possível gravar o arquivo %1."_s.arg(path);
        break;
    case EFBIG:
        sentence = u"Não foi possível gravar o arquivo %1: ele passou do tamanho máximo que o sistema permite."_s.arg(path);
        break;
    case EACCES:
    case EPERM:
        sentence = u"Sem permissão para gravar o arquivo %1 na pasta %2."_s.arg(path, folder);
        break;
    case EROFS:
        sentence = u"Não foi possível gravar o arquivo %1: a pasta %2 está num disco só de leitura."_s.arg(path, folder);
        break;
    case ENOENT:
    case ENOTDIR:
        sentence = u"Não foi possível gravar o arquivo %1: a pasta %2 não existe."_s.arg(path, folder);
        break;
    case EISDIR:
        sentence = u"Não foi possível gravar o arquivo %1: é uma pasta."_s.arg(path);
        break;
    case EIO:
        sentence = u"Erro do disco ao gravar o arquivo %1."_s.arg(path);
        break;
    default:
        sentence = u"Não foi possível gravar o arquivo %1."_s.arg(path);
    }
    return withOriginal(sentence, original);
}

QString opening(const QString &path, const QFileDevice &file)
{
    const QFileInfo info(path);
    QString why;
    if (!info.exists())
        why = u"o arquivo não existe"_s;
    else if (info.isDir())
        why = u"é uma pasta"_s;
    else if (!info.isReadable())
        why = u"sem permissão para ler o arquivo"_s;
    const QString sentence = why.isEmpty() ? u"Não foi possível abrir o arquivo %1."_s.arg(path)
                                           : u"Não foi possível abrir o arquivo %1: %2."_s.arg(path, why);
    return withOriginal(sentence, file.errorString());
}

QString reading(const QString &path, const QString &systemText)
{
    return withOriginal(u"Não foi possível ler o arquivo %1."_s.arg(path), systemText);
}

} // namespace FileError

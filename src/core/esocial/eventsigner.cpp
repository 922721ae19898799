#include "core/esocial/eventsigner.h"

#include <QFile>
#include <QTimeZone>

#include <libxml/tree.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// xmlsec1 prints its errors unless told where they go: nobody reads a terminal here.
void quiet(const char *, int, const char *, const char *, const char *, int, const char *) {}

bool startLibraries()
{
    static bool ok = false;
    static std::once_flag once;
    std::call_once(once, [] {
        // Certificates of the Brazilian authorities are often sealed with the older
        // ciphers that OpenSSL 3 keeps in its legacy provider.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        xmlInitParser();
        xmlSecErrorsSetCallback(quiet);
        ok = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecCryptoAppInit(nullptr) >= 0
             && xmlSecCryptoInit() >= 0;
    });
    return ok;
}

QDateTime timeOf(const ASN1_TIME *t)
{
    struct tm parts = {};
    if (!t || ASN1_TIME_to_tm(t, &parts) != 1)
        return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

struct Pkcs12
{
    PKCS12 *p12 = nullptr;
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    STACK_OF(X509) *chain = nullptr;
    ~Pkcs12()
    {
        EVP_PKEY_free(key);
        X509_free(cert);
        sk_X509_pop_free(chain, X509_free);
        PKCS12_free(p12);
    }
};

} // namespace

EventSigner::EventSigner() = default;

EventSigner::~EventSigner()
{
    if (m_key)
        xmlSecKeyDestroy(m_key);
}

bool EventSigner::load(const QString &path, const QByteArray &password, QString *error, const QDateTime &now)
{
    if (!startLibraries()) {
        *error = u"As bibliotecas de assinatura (xmlsec1 e OpenSSL) não puderam ser iniciadas."_s;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"Não foi possível ler o certificado %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    Pkcs12 p;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    p.p12 = d2i_PKCS12(nullptr, &bytes, long(data.size()));
    if (!p.p12) {
        *error = u"O arquivo %1 não é um certificado A1 (PKCS#12, .pfx ou .p12)."_s.arg(path);
        return false;
    }
    if (PKCS12_verify_mac(p.p12, password.constData(), int(password.size())) != 1
        || PKCS12_parse(p.p12, password.constData(), &p.key, &p.cert, &p.chain) != 1 || !p.key || !p.cert) {
        *error = u"Senha do certificado incorreta (ou o arquivo não traz a chave privada). Nenhum arquivo foi "
                 "gerado."_s;
        return false;
    }
    m_notAfter = timeOf(X509_get0_notAfter(p.cert));
    const QDateTime notBefore = timeOf(X509_get0_notBefore(p.cert));
    char name[512] = {};
    X509_NAME_oneline(X509_get_subject_name(p.cert), name, sizeof name - 1);
    m_subject = QString::fromUtf8(name);
    if (m_notAfter.isValid() && m_notAfter < now) {
        *error = u"O certificado venceu em %1 e não pode assinar eventos. Nenhum arquivo foi gerado."_s.arg(
            m_notAfter.toLocalTime().toString(u"dd/MM/yyyy"_s));
        return false;
    }
    if (notBefore.isValid() && notBefore > now) {
        *error = u"O certificado só vale a partir de %1. Nenhum arquivo foi gerado."_s.arg(
            notBefore.toLocalTime().toString(u"dd/MM/yyyy"_s));
        return false;
    }
    if (m_key)
        xmlSecKeyDestroy(m_key);
    m_key = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte *>(data.constData()),
                                         static_cast<xmlSecSize>(data.size()), xmlSecKeyDataFormatPkcs12,
                                         password.constData(), nullptr, nullptr);
    if (!m_key) {
        *error = u"O certificado não pôde ser preparado para assinar (xmlsec1)."_s;
        return false;
    }
    return true;
}

QString EventSigner::sign(xmlDoc *document) const
{
    if (!m_key)
        return u"nenhum certificado carregado"_s;
    xmlNodePtr root = xmlDocGetRootElement(document);
    xmlNodePtr signature = xmlSecTmplSignatureCreate(document, xmlSecTransformInclC14NId,
                                                     xmlSecTransformRsaSha256Id, nullptr);
    if (!root || !signature)
        return u"o modelo da assinatura não pôde ser montado"_s;
    xmlAddChild(root, signature);
    xmlNodePtr reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha256Id, nullptr,
                                                           reinterpret_cast<const xmlChar *>(""), nullptr);
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
    xmlNodePtr x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!reference || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId)
        || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId) || !x509
        || !xmlSecTmplX509DataAddCertificate(x509))
        return u"o modelo da assinatura não pôde ser montado"_s;
    xmlSecDSigCtxPtr context = xmlSecDSigCtxCreate(nullptr);
    if (!context)
        return u"a assinatura não pôde ser iniciada"_s;
    context->signKey = xmlSecKeyDuplicate(m_key);
    const bool ok = context->signKey && xmlSecDSigCtxSign(context, signature) >= 0;
    xmlSecDSigCtxDestroy(context);
    return ok ? QString() : u"o xmlsec1 não conseguiu assinar o evento"_s;
}

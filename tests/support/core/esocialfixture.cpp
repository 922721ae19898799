#include "esocialfixture.h"

#include <QDir>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace ESocialFixture {

QString sql()
{
    return uR"(
INSERT INTO empresas (Codigo, Empresa, CNPJ, Lotacao) VALUES
  (1, 'ALFA SERVICOS', '11222333000181', 'LOT01'), (2, 'BETA COMERCIO', '44555666000181', NULL);
INSERT INTO autonomos (Codigo, Nome, CPF, DataNascimento, CBO, Transportador, DESCDependentes,
                       INSSOutraFonte, INSSOutraCategoria) VALUES
  (1, 'ANA OUTRA FONTE', '12345678909', '1980-05-10', '251205', 'N', 0, '44555666000181', '701'),
  (2, 'BRUNO DEPENDENTES', '98765432100', '1975-01-31', '317110', 'N', 2, NULL, NULL),
  (3, 'CARLOS CARRETEIRO', '11144477735', '1990-12-01', '782510', 'S', 0, NULL, NULL),
  (4, 'DORA SEM CBO', '22233344405', '1988-03-03', NULL, 'N', 0, NULL, NULL);
INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, IRPF, ISS, INSS_Rec, INSS, PensaoPaga, Liquido) VALUES
  (101, 1, 1, '2025-06-03', 1000.00,   0.00,  50.00, 3000.00, 68.04,   0.00,  881.96),
  (102, 1, 1, '2025-06-30', 2500.50,   0.00, 125.03, 3000.00,  0.00,   0.00, 2375.47),
  (103, 2, 1, '2025-06-10', 5000.00, 512.34, 250.00,    0.00, 550.00, 300.00, 3387.66),
  (104, 3, 1, '2025-06-15', 3000.00,   0.00,   0.00,    0.00, 132.00,   0.00, 2868.00),
  (105, 4, 1, '2025-06-16', 800.00,    0.00,   0.00,    0.00,  88.00,   0.00,  712.00),
  (106, 1, 1, '2025-07-01', 999.99,    0.00,   0.00,    0.00,   0.00,   0.00,  999.99),
  (107, 2, 2, '2025-06-11', 700.00,    0.00,   0.00,    0.00,  77.00,   0.00,  623.00);
INSERT INTO tabelas_impostos (Vigencia, IRDependente) VALUES ('2025-05-01', 189.59);
INSERT INTO dependentes (Autonomo, CPF, Nome, DataNascimento, TipoDependente, Descricao, DependenteIR, Pensao) VALUES
  (2, '52998224725', 'LUCAS DEPENDENTES', '2012-04-02', '03', NULL, 'S', 'N'),
  (2, '39053344705', 'VERA DEPENDENTES', '1950-09-20', '99', 'SOGRA SEM RENDA', 'S', 'N'),
  (2, '71460238001', 'JULIA ALIMENTANDA', '2010-01-15', NULL, NULL, 'N', 'S');
)"_s;
}

namespace {

bool openssl(const QStringList &args, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"openssl"_s, args);
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *error = u"openssl "_s + args.first() + u": "_s + QString::fromUtf8(p.readAll());
    return false;
}

} // namespace

bool makeCertificate(const QString &dir, QString *p12, QString *pem, QString *error)
{
    const QDir d(dir);
    *pem = d.filePath(u"cert.pem"_s);
    *p12 = d.filePath(u"cert.p12"_s);
    const QString key = d.filePath(u"key.pem"_s);
    return openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s, key, u"-out"_s, *pem,
                    u"-days"_s, u"30"_s, u"-subj"_s, u"/CN=ALFA SERVICOS:11222333000181"_s},
                   error)
           && openssl({u"pkcs12"_s, u"-export"_s, u"-inkey"_s, key, u"-in"_s, *pem, u"-out"_s, *p12, u"-passout"_s,
                       u"pass:"_s + QString::fromLatin1(password)},
                      error);
}

} // namespace ESocialFixture

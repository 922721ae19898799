#include "samplereceipts.h"

#include <QDate>

using namespace Qt::StringLiterals;

QString SampleReceipts::workerName(int group)
{
    return u"AUTONOMO %1"_s.arg(group + 1, 2, 10, QLatin1Char('0'));
}

QString SampleReceipts::period()
{
    return u"Período de 01/05/2013 A 31/05/2013"_s;
}

QList<QVariantMap> SampleReceipts::rows(const QList<int> &groupSizes)
{
    QList<QVariantMap> out;
    int number = 0;
    for (int g = 0; g < groupSizes.size(); ++g) {
        for (int i = 0; i < groupSizes.at(g); ++i) {
            ++number;
            out.append({{u"Nome"_s, workerName(g)},
                        {u"CPF"_s, u"1234567890%1"_s.arg(g % 10)},
                        {u"Data"_s, QDate(2013, 5, 1).addDays(i % 31)},
                        {u"Servico"_s, u"Serviço de consultoria nº %1"_s.arg(number)},
                        {u"Projeto"_s, u"P%1"_s.arg(g + 1)},
                        // Amounts as the database gives them: exact decimal text.
                        {u"Bruto"_s, u"1000.00"_s},
                        {u"ISS"_s, u"50.00"_s},
                        {u"IRPF"_s, u"0.00"_s},
                        {u"Liquido"_s, u"950.00"_s},
                        {u"INSS"_s, u"0.00"_s},
                        {u"INSSEmpresa"_s, u"200.00"_s}});
        }
    }
    return out;
}

QString SampleReceipts::receiptSql()
{
    return uR"(
INSERT INTO empresas (Codigo, Empresa, CNPJ, Localidade, IsentaINSS) VALUES
  (1, 'ORGANIZACAO UM', '11222333000181', 'CAMPINAS', 'F'),
  (2, 'ORGANIZACAO DOIS', '15881399000134', 'SÃO PAULO', 'F');
INSERT INTO autonomos (Codigo, Nome, CPF, INSS, Identidade, OrgaoEmissor, ISSNumero, DESCDependentes,
                       Endereco, Localidade) VALUES
  (5, 'ANA PAULA FERREIRA', '75364556824', '12345678901', '28456789', 'SSP/SP', '4455667', 2,
   'RUA DAS ACÁCIAS, 120 - VILA MARIANA', '04101-000 SÃO PAULO SP');
INSERT INTO parametros (Registro, RPANumero, Configuracao, ImpressaoRPA) VALUES (1, 1, 'O', 'D');
INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, Localidade, Bruto, IRPF, ISS,
                       INSS_Rec, INSS, PensaoPaga, Descontos, Adiantamentos, Liquido, INSSEmpresa) VALUES
  (7, 5, 2, '2013-05-05', 'AULAS DE VIOLÃO', 'PROJ-1', ' São Paulo ', 2500.00, 27.35, 125.00,
   0.00, 275.00, 0.00, 0.00, 0.00, 2072.65, 500.00);
)"_s;
}

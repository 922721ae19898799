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
            out.append({{u"Autonomo"_s, g + 1},
                        {u"Nome"_s, workerName(g)},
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

QString SampleReceipts::periodSql()
{
    return uR"(
INSERT INTO autonomos (Codigo, Nome, CPF, INSS) VALUES
  (1, 'CARLOS SOUZA', '52998224725', '11111111111'),
  (2, 'ANA LIMA', '11144477735', '22222222222'),
  (3, 'ANA LIMA', '39053344705', '33333333333');
INSERT INTO empresas (Codigo, Empresa, CNPJ) VALUES
  (1, 'BETA SERVICOS', '11222333000181'),
  (2, 'ALFA COMERCIO', '15881399000134'),
  (3, 'ALFA COMERCIO', '04252011000110');
INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, Bruto, IRPF, ISS, INSS, Liquido,
                       INSSEmpresa) VALUES
  (1, 1, 1, '2013-05-01', 'SERVICO A', 'P1', 1000.00, 0.00, 50.00, 110.00, 840.00, 200.00),
  (2, 2, 2, '2013-05-10', 'SERVICO B', 'P2', 2643.70, 27.35, 132.19, 290.81, 2193.35, 528.74),
  (3, 3, 3, '2013-05-05', 'SERVICO C', '', 333.33, 0.00, 16.67, 36.67, 279.99, 66.67),
  (4, 2, 3, '2013-05-31', 'SERVICO D', NULL, 0.05, 0.00, 0.01, 0.01, 0.03, 0.01),
  (5, 3, 2, '2013-05-20', 'SERVICO E', 'P1', 1234567.89, 300000.12, 61728.39, 856.46, 871982.92, 246913.58),
  (6, 1, 1, '2013-04-30', 'FORA ANTES', 'P1', 10.00, 0.00, 0.50, 1.10, 8.40, 2.00),
  (7, 1, 1, '2013-06-01', 'FORA DEPOIS', 'P1', 10.00, 0.00, 0.50, 1.10, 8.40, 2.00),
  (8, 9, 1, '2013-05-15', 'SEM AUTONOMO', 'P1', 40.00, 0.00, 2.00, 4.40, 33.60, 8.00),
  (9, 1, 9, '2013-05-16', '=SOMA(1;2)', 'P2', 20.00, 0.00, 1.00, 2.20, 16.80, 4.00),
  (10, 2, 2, '2013-05-02', 'SERVICO F; "ESPECIAL"', 'p1', 99.99, 0.00, 5.00, 11.00, 83.99, 20.00);
)"_s;
}

QString SampleReceipts::workedExampleSql(const QString &configuracao)
{
    return uR"(
INSERT INTO parametros (Registro, RPANumero,
   IR1Valor, IR1Aliquota, IR1Deducao, IR2Valor, IR2Aliquota, IR2Deducao,
   IR3Valor, IR3Aliquota, IR3Deducao, IR4Valor, IR4Aliquota, IR4Deducao,
   IR5Valor, IR5Aliquota, IR5Deducao, IRDependente, ISS, INSSMax, INSSAliquota1, INSSAliquota2,
   Configuracao, ImpressaoRPA)
VALUES (1, 1, 1700, 0, 0, 2500, 7.5, 127.5, 3400, 15, 315, 4200, 22.5, 570, 4200, 27.5, 780,
   170, 5, 4000, 11, 20, '%1', 'D');
INSERT INTO autonomos (Codigo, Nome, CPF, ISSNumero, DESCINSS, DESCDependentes, Localidade) VALUES
  (1, 'JOAO DA SILVA', '52998224725', NULL, 0, 1, '13010-000 CAMPINAS SP'),
  (2, 'MARIA SOUZA', '75364556824', NULL, 0, 1, '11010-000 SANTOS SP');
INSERT INTO empresas (Codigo, Empresa, CNPJ, Localidade, IsentaINSS) VALUES
  (1, 'ALFA SERVICOS', '11222333000181', 'CAMPINAS', 'F'),
  (2, 'BETA COMERCIO', '15881399000134', 'SANTOS', 'F');
)"_s.arg(configuracao);
}

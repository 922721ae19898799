#include "gui/registers/telaempresas.h"

#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "gui/registers/documentvalidator.h"
#include "core/report/reportpages.h"
#include "core/reports/registerlist.h"
#include "gui/controls/datagrid.h"
#include "gui/controls/dbcheckbox.h"
#include "gui/controls/dbedit.h"
#include "gui/controls/dbmaskedit.h"
#include "gui/controls/dbnumericedit.h"
#include "core/text/format.h"
#include "core/messages.h"
#include "gui/reports/reportpreview.h"

#include <QGroupBox>
#include <QToolButton>

const QString TTelaEmpresas::caption = QStringLiteral(" TOLVERA - [ Cadastro de Organizações ]");

TTelaEmpresas::TTelaEmpresas(QWidget *parent) : RecordScreen(parent)
{
    setObjectName(QStringLiteral("TelaEmpresas"));
    setWindowTitle(caption);
    BTImprime->hide();
    BTGrava->move(108, 2);

    Empresas = new Query(TDM::myDbName, this);
    Empresas->setObjectName(QStringLiteral("Empresas"));
    Empresas->setSql(QStringLiteral("Select * from empresas\norder by Empresa"));
    Empresas->setInsertSql(QStringLiteral(
        "INSERT INTO empresas\n  (Codigo, Empresa, CNPJ, Localidade, Servico, Valor, IsentaINSS, Lotacao, AmbienteESocial, "
        "Responsavel)\nVALUES\n"
        "  (:Codigo, :Empresa, :CNPJ, :Localidade, :Servico, :Valor, :IsentaINSS, :Lotacao, :AmbienteESocial, "
        ":Responsavel)"));
    Empresas->setUpdateSql(QStringLiteral(
        "UPDATE empresas\nSET\n  Codigo = :Codigo, Empresa = :Empresa, CNPJ = :CNPJ, Localidade = :Localidade, "
        "Servico = :Servico, Valor = :Valor, IsentaINSS = :IsentaINSS, Lotacao = :Lotacao, "
        "AmbienteESocial = :AmbienteESocial, Responsavel = :Responsavel\nWHERE\n  Codigo = :Old_Codigo"));
    Empresas->setDeleteSql(QStringLiteral("DELETE FROM empresas\nWHERE\n  Codigo = :Old_Codigo"));
    Empresas->setRefreshSql(QStringLiteral(
        "SELECT empresas.Codigo, empresas.Empresa, empresas.CNPJ, empresas.Localidade, empresas.Servico, "
        "empresas.Valor, empresas.IsentaINSS, empresas.Lotacao, empresas.AmbienteESocial, "
        "empresas.Responsavel FROM empresas\nWHERE\n  empresas.Codigo = :Codigo\nORDER BY EMPRESA"));
    Empresas->setKeyFields({QStringLiteral("Codigo")});

    RelEmp = new Query(TDM::myDbName, this);
    RelEmp->setObjectName(QStringLiteral("RelEmp"));
    RelEmp->setSql(QStringLiteral("Select Codigo,Empresa,CNPj,IsentaINSS from empresas\norder by Empresa"));

    DBGrid->setToolTip(QStringLiteral("Botão Direito do Mouse para o Menu de Opções"));

    setPanel(QStringLiteral("Dados da Organização"), QRect(42, 133, 599, 293));
    EDTCPF = named(new DBMaskEdit, "EDTCPF");
    EDTCPF->setEditMask(Format::cnpjMask);
    place(PNEdicao, EDTCPF, QStringLiteral("CNPJ"), 10, 28, 115);
    EDTNome = named(new DBEdit, "EDTNome");
    EDTNome->setUpperCase(true);
    EDTNome->setMaxLength(80);
    place(PNEdicao, EDTNome, QStringLiteral("Nome"), 133, 28, 416);
    EDTLocalidade = named(new DBEdit, "EDTLocalidade");
    EDTLocalidade->setMaxLength(60);
    place(PNEdicao, EDTLocalidade, QStringLiteral("Localidade"), 10, 68, 438);
    EDTTransportador = named(new DBCheckBox(QStringLiteral("Isenta INSS"), PNEdicao), "EDTTransportador");
    EDTTransportador->setGeometry(462, 86, 120, 17);

    QGroupBox *esocial = group(PNEdicao, QStringLiteral(" eSocial "), QRect(8, 114, 583, 66));
    EDTLotacao = named(new DBEdit, "EDTLotacao");
    EDTLotacao->setMaxLength(30);
    EDTLotacao->setToolTip(QStringLiteral("Código da lotação tributária informado no S-1020"));
    place(esocial, EDTLotacao, QStringLiteral("Lotação (S-1020)"), 10, 18, 200);
    EDTAmbiente = named(new DBCheckBox(QStringLiteral("Produção (sem marca: produção restrita)"), esocial),
                        "EDTAmbiente");
    EDTAmbiente->setGeometry(230, 36, 330, 17);

    // Signs the yearly income statements the organization hands its workers.
    EDTResponsavel = named(new DBEdit, "EDTResponsavel");
    EDTResponsavel->setUpperCase(true);
    EDTResponsavel->setMaxLength(60);
    place(PNEdicao, EDTResponsavel, QStringLiteral("Responsável pelos Comprovantes de Rendimentos"), 10, 182, 438);
    QGroupBox *servico = group(PNEdicao, QStringLiteral(" Serviço Fixo/Padrão "), QRect(8, 222, 583, 66));
    EDTValorFixo = named(new DBNumericEdit, "EDTValorFixo");
    place(servico, EDTValorFixo, QStringLiteral("Valor"), 10, 18, 70);
    EDTServicoFixo = named(new DBEdit, "EDTServicoFixo");
    EDTServicoFixo->setMaxLength(80);
    place(servico, EDTServicoFixo, QStringLiteral("Descrição do Serviço"), 88, 18, 459);

    const QList<QWidget *> order = {EDTCPF,     EDTNome,     EDTLocalidade, EDTTransportador,
                                    EDTLotacao, EDTAmbiente, EDTResponsavel, EDTValorFixo,  EDTServicoFixo};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    EDTCPF->bind(Empresas, QStringLiteral("CNPJ"));
    EDTNome->bind(Empresas, QStringLiteral("Empresa"));
    EDTLocalidade->bind(Empresas, QStringLiteral("Localidade"));
    EDTTransportador->bind(Empresas, QStringLiteral("IsentaINSS"));
    EDTLotacao->bind(Empresas, QStringLiteral("Lotacao"));
    EDTAmbiente->bind(Empresas, QStringLiteral("AmbienteESocial"));
    EDTValorFixo->bind(Empresas, QStringLiteral("VALOR"));
    EDTServicoFixo->bind(Empresas, QStringLiteral("SERVICO"));
    EDTResponsavel->bind(Empresas, QStringLiteral("Responsavel"));

    const auto documentCheck =
        DocumentValidator::attach(EDTCPF, DocumentValidator::Kind::Cnpj, [this] { refuseDocument(); });
    setSaveField(EDTServicoFixo);

    RecordRules rules;
    rules.maxCodeSql = QStringLiteral("Select Max(Codigo) as Ultimo from empresas");
    rules.firstControl = QStringLiteral("EDTCPF");
    rules.required = {
        {QStringLiteral("CNPJ"), QStringLiteral("Voce Esqueceu de Informar o CNPJ da Organização"), QStringLiteral("EDTCPF")},
        {QStringLiteral("Empresa"), QStringLiteral("Voce Esqueceu de Informar o Nome da Organização"), QStringLiteral("EDTNome")},
    };
    // A number typed wrong is not stored, however the save was reached.
    rules.checkBeforeSave = documentCheck;
    rules.confirmSave = QStringLiteral("Confirma a Inclusão/Alteração da Organização ? ");
    rules.insertFailed = QStringLiteral("Não Foi Possível Efetivar a Inclusão da Organização");
    rules.updateFailed = QStringLiteral("Não Foi Possível Efetivar as Alterações da Organização");
    rules.filterColumn = QStringLiteral("EMPRESA");
    rules.nameField = QStringLiteral("Empresa");
    rules.usageSql = QStringLiteral("Select * from movimento where Empresa=:xempresa LIMIT 1");
    rules.usageParam = QStringLiteral("xempresa");
    rules.inUse = QStringLiteral("Organização Tem Movimento, Não Posso Excluir Cadastro");
    rules.confirmDelete = QStringLiteral("Confirma a Exclusão da Organização ? ");
    // Stored rows may already share a document: saving another one only asks.
    rules.duplicateSql = QStringLiteral("Select Empresa from empresas where CNPJ = :xdoc and Codigo <> :xcodigo LIMIT 1");
    rules.duplicateField = QStringLiteral("CNPJ");
    rules.confirmDuplicate = QStringLiteral("Já existe uma organização com este CNPJ: %1. Gravar assim mesmo?");
    setup(Empresas, rules);

    const auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    DBGrid->setColumns({
        {QStringLiteral("Codigo"), QStringLiteral("Código"), 69, centred, centred, {}},
        {QStringLiteral("Empresa"), QStringLiteral("Nome da Organização"), 463, left, left, {}},
        {QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), 114, left, left,
         [](const QVariant &v) { return Format::applyMask(Format::cnpjMask, v.toString()); }},
    });
}

void TTelaEmpresas::refuseDocument()
{
    DocumentValidator::refuse(EDTCPF, QStringLiteral("CNPJ Inválido."));
}

void TTelaEmpresas::runListReport()
{
    // The stored rows, all of them, whatever the grid shows, read as they come.
    QString error;
    std::shared_ptr<ReportPages> pages = RegisterList::pages(RegisterList::empresas(), RelEmp->database(), RelEmp->sql(), &error);
    if (!pages) {
        messages().error(error);
        return;
    }
    ReportPreview::run(std::move(pages), {}, this);
}

#include "gui/registers/telaautonomos.h"

#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "gui/registers/documentvalidator.h"
#include "core/report/reportpages.h"
#include "core/reports/registerlist.h"
#include "gui/controls/datagrid.h"
#include "gui/controls/dbcheckbox.h"
#include "gui/controls/dbdateedit.h"
#include "gui/controls/dbedit.h"
#include "gui/controls/dbmaskedit.h"
#include "gui/controls/dbnumericedit.h"
#include "core/text/documentcheck.h"
#include "core/text/format.h"
#include "core/messages.h"
#include "gui/registers/dependantsdialog.h"
#include "gui/reports/reportpreview.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

const QString TTelaAutonomos::caption = QStringLiteral(" TOLVERA - [ Cadastro de Autonomos ]");

TTelaAutonomos::TTelaAutonomos(QWidget *parent) : RecordScreen(parent)
{
    setObjectName(QStringLiteral("TelaAutonomos"));
    setWindowTitle(caption);
    BTImprime->hide();

    Autonomos = new Query(TDM::myDbName, this);
    Autonomos->setObjectName(QStringLiteral("Autonomos"));
    Autonomos->setSql(QStringLiteral("Select * from autonomos\norder by nome"));
    Autonomos->setInsertSql(QStringLiteral(
        "INSERT INTO autonomos\n"
        "  (Codigo, Nome, CPF, INSS, Identidade, OrgaoEmissor, ISSNumero, DESCINSS, DESCDependentes, DescPensao, "
        "Servico, Valor, Endereco, Localidade, Transportador, Aposentado, DataNascimento, CBO, INSSOutraFonte, "
        "INSSOutraCategoria)\nVALUES\n"
        "  (:Codigo, :Nome, :CPF, :INSS, :Identidade, :OrgaoEmissor, :ISSNumero, :DESCINSS, :DESCDependentes, "
        ":DescPensao, :Servico, :Valor, :Endereco, :Localidade, :Transportador, :Aposentado, :DataNascimento, :CBO, "
        ":INSSOutraFonte, :INSSOutraCategoria)"));
    Autonomos->setUpdateSql(QStringLiteral(
        "UPDATE autonomos\nSET\n"
        "  Codigo = :Codigo, Nome = :Nome, CPF = :CPF, INSS = :INSS, Identidade = :Identidade, "
        "OrgaoEmissor = :OrgaoEmissor, ISSNumero = :ISSNumero, DESCINSS = :DESCINSS, "
        "DESCDependentes = :DESCDependentes, DescPensao = :DescPensao, Servico = :Servico, Valor = :Valor, "
        "Endereco = :Endereco, Localidade = :Localidade, Transportador = :Transportador, "
        "Aposentado = :Aposentado, DataNascimento = :DataNascimento, CBO = :CBO, INSSOutraFonte = :INSSOutraFonte, "
        "INSSOutraCategoria = :INSSOutraCategoria\nWHERE\n  Codigo = :Old_Codigo"));
    Autonomos->setDeleteSql(QStringLiteral("DELETE FROM autonomos\nWHERE\n  Codigo = :Old_Codigo"));
    Autonomos->setRefreshSql(QStringLiteral(
        "SELECT autonomos.Codigo, autonomos.Nome, autonomos.CPF, autonomos.INSS, autonomos.Identidade, "
        "autonomos.OrgaoEmissor, autonomos.ISSNumero, autonomos.DESCINSS, autonomos.DESCDependentes, "
        "autonomos.DescPensao, autonomos.Servico, autonomos.Valor, autonomos.Endereco, autonomos.Localidade, "
        "autonomos.Transportador, autonomos.Aposentado, autonomos.DataNascimento, autonomos.CBO, "
        "autonomos.INSSOutraFonte, autonomos.INSSOutraCategoria FROM autonomos\nWHERE\n  autonomos.Codigo = :Codigo\n"
        "ORDER BY NOME"));
    Autonomos->setKeyFields({QStringLiteral("Codigo")});

    RelAuto = new Query(TDM::myDbName, this);
    RelAuto->setObjectName(QStringLiteral("RelAuto"));
    RelAuto->setSql(QStringLiteral("Select Codigo,Nome,CPF,INSS,ISSNumero from autonomos\norder by nome"));

    DBGrid->setToolTip(QStringLiteral("Botão Direito do Mouse para o Menu de Opções"));

    // The edit panel, fields in tab order.
    setPanel(QStringLiteral("Dados do Autonomo"), QRect(42, 60, 599, 386));
    EDTCPF = named(new DBMaskEdit, "EDTCPF");
    EDTCPF->setEditMask(Format::cpfMask);
    place(PNEdicao, EDTCPF, QStringLiteral("CPF"), 10, 28, 115);
    EDTNome = named(new DBEdit, "EDTNome");
    EDTNome->setUpperCase(true);
    EDTNome->setMaxLength(80);
    place(PNEdicao, EDTNome, QStringLiteral("Nome"), 133, 28, 416);

    EDTINSS = named(new DBEdit, "EDTINSS");
    EDTINSS->setMaxLength(20);
    place(PNEdicao, EDTINSS, QStringLiteral("INSS (No. da Inscrição)"), 10, 68, 115);
    EDTRG = named(new DBEdit, "EDTRG");
    EDTRG->setMaxLength(10);
    place(PNEdicao, EDTRG, QStringLiteral("Identidade (RG)"), 142, 68, 105);
    EDTEmissor = named(new DBEdit, "EDTEmissor");
    EDTEmissor->setMaxLength(10);
    place(PNEdicao, EDTEmissor, QStringLiteral("Emissor"), 254, 68, 63);
    EDTISS = named(new DBEdit, "EDTISS");
    EDTISS->setMaxLength(10);
    place(PNEdicao, EDTISS, QStringLiteral("ISS (CIM)"), 324, 68, 90);
    EDTTransportador = named(new DBCheckBox(QStringLiteral("Transportador"), PNEdicao), "EDTTransportador");
    EDTTransportador->setGeometry(430, 74, 150, 17);
    EDTAPosentado = named(new DBCheckBox(QStringLiteral("Aposentado"), PNEdicao), "EDTAPosentado");
    EDTAPosentado->setGeometry(430, 93, 150, 17);

    QGroupBox *endereco = group(PNEdicao, QStringLiteral(" Endereço "), QRect(8, 112, 583, 96));
    DBEdit2 = named(new DBEdit, "DBEdit2");
    DBEdit2->setMaxLength(60);
    place(endereco, DBEdit2, QStringLiteral("Nome do Logradouro, Complemento e Bairro"), 10, 16, 547);
    DBEdit3 = named(new DBEdit, "DBEdit3");
    DBEdit3->setMaxLength(60);
    place(endereco, DBEdit3, QStringLiteral("Cep, Cidade, Estado e Telefone"), 10, 54, 547);

    QGroupBox *esocial = group(PNEdicao, QStringLiteral(" eSocial "), QRect(8, 212, 583, 64));
    EDTNascimento = named(new DBDateEdit, "EDTNascimento");
    place(esocial, EDTNascimento, QStringLiteral("Data de Nascimento"), 10, 16, 100);
    EDTCBO = named(new DBEdit, "EDTCBO");
    EDTCBO->setMaxLength(6);
    EDTCBO->setToolTip(QStringLiteral("Código Brasileiro de Ocupações, 6 dígitos"));
    place(esocial, EDTCBO, QStringLiteral("CBO"), 124, 16, 60);
    EDTOutraFonte = named(new DBEdit, "EDTOutraFonte");
    EDTOutraFonte->setMaxLength(14);
    EDTOutraFonte->setToolTip(QStringLiteral("CNPJ ou CPF de quem já recolheu o INSS (Base Rec. de INSS no recibo)"));
    place(esocial, EDTOutraFonte, QStringLiteral("INSS já recolhido por (CNPJ/CPF)"), 198, 16, 190);
    EDTOutraCategoria = named(new DBEdit, "EDTOutraCategoria");
    EDTOutraCategoria->setMaxLength(3);
    place(esocial, EDTOutraCategoria, QStringLiteral("Categoria lá"), 400, 16, 70);
    BTDependentes = named(new QPushButton(QStringLiteral("&Dependentes..."), esocial), "BTDependentes");
    BTDependentes->setGeometry(480, 30, 95, 24);
    BTDependentes->setToolTip(QStringLiteral("CPF dos dependentes do IR e dos beneficiários da pensão (S-1210)"));
    connect(BTDependentes, &QPushButton::clicked, this, &TTelaAutonomos::openDependants);

    QGroupBox *valores = group(PNEdicao, QStringLiteral(" Valores de Referência "), QRect(8, 280, 180, 64));
    EDTINSSValor = named(new DBNumericEdit, "EDTINSSValor");
    place(valores, EDTINSSValor, QStringLiteral("INSS Rec. (Base)"), 10, 16, 85);
    EDTDependentes = named(new DBNumericEdit, "EDTDependentes");
    EDTDependentes->setDecimals(0);
    place(valores, EDTDependentes, QStringLiteral("Dep. no IRPF"), 104, 16, 63);

    QGroupBox *servico = group(PNEdicao, QStringLiteral(" Serviço Fixo "), QRect(194, 280, 397, 64));
    EDTValorFixo = named(new DBNumericEdit, "EDTValorFixo");
    place(servico, EDTValorFixo, QStringLiteral("Valor"), 10, 16, 70);
    EDTServicoFixo = named(new DBEdit, "EDTServicoFixo");
    EDTServicoFixo->setMaxLength(80);
    place(servico, EDTServicoFixo, QStringLiteral("Descrição do Serviço"), 88, 16, 294);

    const QList<QWidget *> order = {EDTCPF, EDTNome, EDTINSS, EDTRG, EDTEmissor, EDTISS, EDTTransportador,
                                    EDTAPosentado, DBEdit2, DBEdit3, EDTNascimento, EDTCBO, EDTOutraFonte,
                                    EDTOutraCategoria, BTDependentes, EDTINSSValor, EDTDependentes,
                                    EDTValorFixo, EDTServicoFixo};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    EDTCPF->bind(Autonomos, QStringLiteral("CPF"));
    EDTNome->bind(Autonomos, QStringLiteral("NOME"));
    EDTINSS->bind(Autonomos, QStringLiteral("INSS"));
    EDTRG->bind(Autonomos, QStringLiteral("IDENTIDADE"));
    EDTEmissor->bind(Autonomos, QStringLiteral("ORGAOEMISSOR"));
    EDTISS->bind(Autonomos, QStringLiteral("ISSNUMERO"));
    EDTTransportador->bind(Autonomos, QStringLiteral("Transportador"));
    EDTAPosentado->bind(Autonomos, QStringLiteral("Aposentado"));
    DBEdit2->bind(Autonomos, QStringLiteral("ENDERECO"));
    DBEdit3->bind(Autonomos, QStringLiteral("LOCALIDADE"));
    EDTNascimento->bind(Autonomos, QStringLiteral("DataNascimento"));
    EDTCBO->bind(Autonomos, QStringLiteral("CBO"));
    EDTOutraFonte->bind(Autonomos, QStringLiteral("INSSOutraFonte"));
    EDTOutraCategoria->bind(Autonomos, QStringLiteral("INSSOutraCategoria"));
    EDTINSSValor->bind(Autonomos, QStringLiteral("DESCINSS"));
    EDTDependentes->bind(Autonomos, QStringLiteral("DESCDEPENDENTES"));
    EDTValorFixo->bind(Autonomos, QStringLiteral("VALOR"));
    EDTServicoFixo->bind(Autonomos, QStringLiteral("SERVICO"));

    const auto documentCheck =
        DocumentValidator::attach(EDTCPF, DocumentValidator::Kind::Cpf, [this] { refuseDocument(); });
    setSaveField(EDTServicoFixo);

    RecordRules rules;
    rules.maxCodeSql = QStringLiteral("Select Max(Codigo) as Ultimo from autonomos");
    rules.firstControl = QStringLiteral("EDTCPF");
    rules.required = {
        {QStringLiteral("CPF"), QStringLiteral("Voce Esqueceu de Informar o CPF do Autonomo"), QStringLiteral("EDTCPF")},
        {QStringLiteral("Nome"), QStringLiteral("Voce Esqueceu de Informar o Nome do Autonomos"), QStringLiteral("EDTNome")},
    };
    // A number typed wrong is not stored, however the save was reached.
    rules.checkBeforeSave = documentCheck;
    rules.confirmSave = QStringLiteral("Confirma a Inclusão/Alteração do Autonomo ? ");
    rules.insertFailed = QStringLiteral("Não Foi Possível Efetivar a Inclusão do Autonomo");
    rules.updateFailed = QStringLiteral("Não Foi Possível Efetivar as Alterações do Autonomo");
    rules.filterColumn = QStringLiteral("NOME");
    rules.nameField = QStringLiteral("Nome");
    // Only whether one receipt exists matters.
    rules.usageSql = QStringLiteral("Select * from movimento where Autonomo=:xauto LIMIT 1");
    rules.usageParam = QStringLiteral("xauto");
    rules.inUse = QStringLiteral("Autonomo Tem Movimento, Não Posso Excluir Cadastro");
    rules.confirmDelete = QStringLiteral("Confirma a Exclusão do Autonomo ? ");
    // Stored rows may already share a document: saving another one only asks.
    rules.duplicateSql = QStringLiteral("Select Nome from autonomos where CPF = :xdoc and Codigo <> :xcodigo LIMIT 1");
    rules.duplicateField = QStringLiteral("CPF");
    rules.confirmDuplicate = QStringLiteral("Já existe um autônomo com este CPF: %1. Gravar assim mesmo?");
    setup(Autonomos, rules);

    const auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    DBGrid->setColumns({
        {QStringLiteral("Codigo"), QStringLiteral("Código"), 69, centred, centred, {}},
        {QStringLiteral("Nome"), QStringLiteral("Nome"), 470, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::AlignLeft | Qt::AlignVCenter, {}},
        {QStringLiteral("CPF"), QStringLiteral("CPF"), 104, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::AlignLeft | Qt::AlignVCenter,
         [](const QVariant &v) { return Format::applyMask(Format::cpfMask, v.toString()); }},
    });

}

void TTelaAutonomos::refuseDocument()
{
    DocumentValidator::refuse(EDTCPF, QStringLiteral("CPF Inválido."));
}

void TTelaAutonomos::openDependants()
{
    if (state() != RecordState::Altering) {
        messages().error(QStringLiteral("Grave o Autonomo Antes de Informar os Dependentes"));
        return;
    }
    DependantsDialog dialog(QSqlDatabase::database(TDM::myDbName, false), Autonomos->value(QStringLiteral("Codigo")).toInt(),
                            Autonomos->value(QStringLiteral("CPF")).toString().trimmed(),
                            Autonomos->value(QStringLiteral("Nome")).toString().trimmed(), this);
    if (dialog.load())
        dialog.exec();
}

void TTelaAutonomos::runListReport()
{
    // The stored rows, all of them, whatever the grid shows, read as they come.
    QString error;
    std::shared_ptr<ReportPages> pages = RegisterList::pages(RegisterList::autonomos(), RelAuto->database(), RelAuto->sql(), &error);
    if (!pages) {
        messages().error(error);
        return;
    }
    ReportPreview::run(std::move(pages), {}, this);
}

void TTelaAutonomos::closeEvent(QCloseEvent *event)
{
    RelAuto->close();
    RecordScreen::closeEvent(event);
}

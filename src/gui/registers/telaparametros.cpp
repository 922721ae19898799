#include "gui/registers/telaparametros.h"

#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "gui/controls/dbedit.h"
#include "gui/controls/dbnumericedit.h"
#include "gui/controls/dbradiogroup.h"
#include "gui/controls/keynavigator.h"
#include "core/messages.h"
#include "core/db/taxtablesupgrade.h"
#include "core/taxes/taxtableeditor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QSignalBlocker>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

const QString TTelaParametros::caption = QStringLiteral(" TOLVERA - [ TABELAS E PARAMETROS ]");

namespace {

// The settings of the row; the law's values live in the tax tables by date.
const QStringList kColumns = {QStringLiteral("Registro"),      QStringLiteral("RPANumero"),
                              QStringLiteral("ISS"),           QStringLiteral("Configuracao"),
                              QStringLiteral("ImpressaoRPA"),  QStringLiteral("LocalidadePadrao")};

// The group of the 2026 income-tax rules stands between the IRPF table and the
// settings, which move right by its width; the choice of the table's date takes a
// row above the groups.
constexpr int reducaoWidth = 150;
constexpr int shift = reducaoWidth + 6;
constexpr int dy = 34;

QLabel *label(QWidget *parent, const QString &text, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

} // namespace

TTelaParametros::TTelaParametros(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TelaParametros"));
    setWindowTitle(caption);
    QFont tahoma;
    tahoma.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    tahoma.setPointSize(8);
    setFont(tahoma);
    setFixedSize(675 + shift, 365 + dy);
    KeyNavigator::enableFor(this);

    // The table object: every column of the row, written back by its key as read.
    Parametros = new Query(TDM::myDbName, this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->setSql(QStringLiteral("Select ") + kColumns.join(QStringLiteral(", "))
                       + QStringLiteral(" from parametros"));
    Parametros->setKeyFields({QStringLiteral("Registro")});
    QStringList params, sets;
    for (const QString &c : kColumns) {
        params << u':' + c;
        sets << c + QStringLiteral(" = :") + c;
    }
    Parametros->setInsertSql(QStringLiteral("INSERT INTO parametros\n  (") + kColumns.join(QStringLiteral(", "))
                             + QStringLiteral(")\nVALUES\n  (") + params.join(QStringLiteral(", ")) + u')');
    Parametros->setUpdateSql(QStringLiteral("UPDATE parametros\nSET\n  ") + sets.join(QStringLiteral(", "))
                             + QStringLiteral("\nWHERE\n  Registro = :Old_Registro"));

    m_taxes = new TaxTableEditor(TDM::myDbName, this);
    buildTableChoice();

    QGroupBox *inss = new QGroupBox(QStringLiteral(" Tabela de INSS "), this);
    inss->setGeometry(8, 8 + dy, 177, 187);
    EDTINSSMin = number(inss, "EDTINSSMin", QStringLiteral("INSSMin"), QStringLiteral("Valor Minimo"), 12, 18, 68, 2);
    EDTINSSAliquota1 = number(inss, "EDTINSSAliquota1", QStringLiteral("INSSAliquota1"), QStringLiteral("Aliq.c/ Desc."),
                              12, 66, 52, 1, true);
    EDTINSSMax = number(inss, "EDTINSSMax", QStringLiteral("INSSMax"), QStringLiteral("Valor Máximo"), 96, 18, 68, 2);
    EDTINSSAliquota2 = number(inss, "EDTINSSAliquota2", QStringLiteral("INSSAliquota2"), QStringLiteral("Aliq.s/ Desc."),
                              96, 66, 52, 1, true);
    EDTINSSTranportador = number(inss, "EDTINSSTranportador", QStringLiteral("INSSTranportador"),
                                 QStringLiteral("Aliq. Transportador"), 43, 116, 90, 1, true);

    QGroupBox *iss = new QGroupBox(QStringLiteral(" Desconto ISS "), this);
    iss->setGeometry(8, 205 + dy, 177, 66);
    EDTISS = number(iss, "EDTISS", QStringLiteral("ISS"), QStringLiteral("ISS"), 12, 18, 50, 1, true);

    QGroupBox *irpf = new QGroupBox(QStringLiteral(" Tabela de IRPF"), this);
    irpf->setGeometry(191, 8 + dy, 299, 282);
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        const int y = 16 + i * 40;
        label(irpf, i < 4 ? QStringLiteral("Até") : QStringLiteral("Acima"), 6, y + 18);
        EDTIRValor[i] = number(irpf, qPrintable(QStringLiteral("EDTIR") + n + QStringLiteral("Valor")), QStringLiteral("IR") + n + QStringLiteral("Valor"),
                               QStringLiteral("Valor Base ") + n, 42, y, 79, 2);
        EDTIRAliquota[i] = number(irpf, qPrintable(QStringLiteral("EDTIR") + n + QStringLiteral("Aliquota")), QStringLiteral("IR") + n + QStringLiteral("Aliquota"),
                                  QStringLiteral("Aliquota ") + n, 128, y, 45, 1, true);
        EDTIRDeducao[i] = number(irpf, qPrintable(QStringLiteral("EDTIR") + n + QStringLiteral("Deducao")), QStringLiteral("IR") + n + QStringLiteral("Deducao"),
                                 QStringLiteral("Dedução ") + n, 200, y, 69, 2);
    }
    EDTIRDependente = number(irpf, "EDTIRDependente", QStringLiteral("IRDependente"), QStringLiteral("Abat. Dependente"),
                             42, 220, 91, 2);
    EDTIRAposentadoria = number(irpf, "EDTIRAposentadoria", QStringLiteral("IRAposentadoria"),
                                QStringLiteral("Abat. Aposentado"), 150, 220, 91, 2);

    // Empty fields leave the rules off.
    QGroupBox *reducao = new QGroupBox(QStringLiteral(" Redução do IR "), this);
    reducao->setObjectName(QStringLiteral("GBReducao"));
    reducao->setGeometry(496, 8 + dy, reducaoWidth, 282);
    const struct { DBNumericEdit **edit; const char *field; QString caption; int decimals; } reducaoFields[] = {
        {&EDTIRDescontoSimplificado, "IRDescontoSimplificado", QStringLiteral("Desconto Simplificado"), 2},
        {&EDTIRReducaoAte, "IRReducaoAte", QStringLiteral("Redução Total até"), 2},
        {&EDTIRReducaoMaxima, "IRReducaoMaxima", QStringLiteral("Redução Máxima"), 2},
        {&EDTIRReducaoParcialAte, "IRReducaoParcialAte", QStringLiteral("Redução Parcial até"), 2},
        {&EDTIRReducaoConstante, "IRReducaoConstante", QStringLiteral("Constante"), 2},
        {&EDTIRReducaoCoeficiente, "IRReducaoCoeficiente", QStringLiteral("Coeficiente"), 6},
    };
    int y = 16;
    for (const auto &f : reducaoFields) {
        const QByteArray name = QByteArray("EDT") + f.field;
        *f.edit = number(reducao, name.constData(), QString::fromLatin1(f.field), f.caption, 12, y, 91, f.decimals);
        y += 40;
    }
    label(reducao, QStringLiteral("x Rend."), 12 + 91 + 3, 216 + 18);

    RGConfiguracao = new DBRadioGroup(QStringLiteral(" Tipo de Configuração "), this);
    RGConfiguracao->setObjectName(QStringLiteral("RGConfiguracao"));
    RGConfiguracao->setGeometry(496 + shift, 8 + dy, 166, 62);
    RGConfiguracao->addChoice(QStringLiteral("Organização"), QStringLiteral("O"));
    RGConfiguracao->addChoice(QStringLiteral("Autonomo"), QStringLiteral("A"));
    RGConfiguracao->addChoice(QStringLiteral("Multi"), QStringLiteral("M"));
    RGConfiguracao->bind(Parametros, QStringLiteral("Configuracao"));

    RGImpressao = new DBRadioGroup(QStringLiteral(" Impressão do RPA "), this);
    RGImpressao->setObjectName(QStringLiteral("RGImpressao"));
    RGImpressao->setGeometry(497 + shift, 83 + dy, 166, 65);
    RGImpressao->addChoice(QStringLiteral("RPA em 1 Via"), QStringLiteral("1"));
    RGImpressao->addChoice(QStringLiteral("RPA em 2 Vias"), QStringLiteral("2"));
    RGImpressao->addChoice(QStringLiteral("RPA e Declaração INSS"), QStringLiteral("D"));
    RGImpressao->bind(Parametros, QStringLiteral("ImpressaoRPA"));

    QGroupBox *numero = new QGroupBox(QStringLiteral(" Número Inicial "), this);
    numero->setGeometry(496 + shift, 154 + dy, 163, 65);
    label(numero, QStringLiteral("RPA No."), 12, 18);
    EDTRPANumero = new DBEdit(numero);
    EDTRPANumero->setObjectName(QStringLiteral("EDTRPANumero"));
    EDTRPANumero->setValidator(new QIntValidator(0, 2147483647, EDTRPANumero));
    EDTRPANumero->setGeometry(12, 33, 63, 21);
    EDTRPANumero->bind(Parametros, QStringLiteral("RPANumero"));

    // Kept in the row but not offered for editing.
    GBLocalidade = new QGroupBox(QStringLiteral(" Localidade Padrão "), this);
    GBLocalidade->setObjectName(QStringLiteral("GBLocalidade"));
    GBLocalidade->setGeometry(496 + shift, 221 + dy, 163, 68);
    label(GBLocalidade, QStringLiteral("Localidade"), 8, 18);
    EDTLocalidade = new DBEdit(GBLocalidade);
    EDTLocalidade->setObjectName(QStringLiteral("EDTLocalidade"));
    EDTLocalidade->setGeometry(8, 33, 146, 21);
    EDTLocalidade->bind(Parametros, QStringLiteral("LocalidadePadrao"));
    GBLocalidade->hide();

    SpeedButton4 = new QPushButton(QStringLiteral("Confirma"), this);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setGeometry(237 + shift / 2, 302 + dy, 91, 31);
    connect(SpeedButton4, &QPushButton::clicked, this, &TTelaParametros::confirm);
    SpeedButton5 = new QPushButton(QStringLiteral("Cancela"), this);
    SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
    SpeedButton5->setGeometry(347 + shift / 2, 302 + dy, 91, 31);
    connect(SpeedButton5, &QPushButton::clicked, this, &TTelaParametros::cancel);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, 365 + dy - 20, 675 + shift, 20);

    QList<QWidget *> order = {CBVigencia, EDTINSSMin, EDTINSSAliquota1, EDTINSSMax, EDTINSSAliquota2, EDTINSSTranportador, EDTISS};
    for (int i = 0; i < 5; ++i)
        order << EDTIRValor[i] << EDTIRAliquota[i] << EDTIRDeducao[i];
    order << EDTIRDependente << EDTIRAposentadoria << EDTIRDescontoSimplificado << EDTIRReducaoAte
          << EDTIRReducaoMaxima << EDTIRReducaoParcialAte << EDTIRReducaoConstante << EDTIRReducaoCoeficiente;
    for (QRadioButton *b : RGConfiguracao->choices())
        order << b;
    for (QRadioButton *b : RGImpressao->choices())
        order << b;
    order << EDTRPANumero << SpeedButton4 << SpeedButton5 << BTNovaVigencia << BTExcluiVigencia << BTTabelasOficiais;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void TTelaParametros::buildTableChoice()
{
    label(this, QStringLiteral("Vigência da Tabela"), 8, 14);
    CBVigencia = new QComboBox(this);
    CBVigencia->setObjectName(QStringLiteral("CBVigencia"));
    CBVigencia->setGeometry(110, 10, 100, 22);
    const auto button = [this](const char *name, const QString &text, int x, int w, void (TTelaParametros::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 9, w, 24);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    BTNovaVigencia = button("BTNovaVigencia", QStringLiteral("Nova Vigência"), 220, 110, &TTelaParametros::addTable);
    BTExcluiVigencia =
        button("BTExcluiVigencia", QStringLiteral("Excluir Vigência"), 336, 110, &TTelaParametros::removeTable);
    BTTabelasOficiais = button("BTTabelasOficiais", QStringLiteral("Incluir Tabelas Oficiais 2024–2026"), 452, 230,
                               &TTelaParametros::installOfficialTables);
    connect(CBVigencia, &QComboBox::activated, this, [this](int index) {
        const QDate chosen = CBVigencia->itemData(index).toDate();
        if (!m_taxes->select(chosen))
            showSelection(); // stays on the table in edit
    });
    connect(m_taxes, &TaxTableEditor::datesChanged, this, [this] {
        QSignalBlocker quiet(CBVigencia);
        CBVigencia->clear();
        for (const QDate &d : m_taxes->dates())
            CBVigencia->addItem(TaxTableEditor::dateText(d), d);
        if (m_taxes->dates().isEmpty())
            CBVigencia->addItem(TaxTableEditor::dateText(QDate()), QDate());
    });
    connect(m_taxes, &TaxTableEditor::selectionChanged, this, &TTelaParametros::showSelection);
}

void TTelaParametros::showSelection()
{
    const QDate chosen = m_taxes->selected();
    QSignalBlocker quiet(CBVigencia);
    CBVigencia->setCurrentIndex(qMax(0, CBVigencia->findData(chosen)));
    BTExcluiVigencia->setEnabled(chosen.isValid() && m_taxes->dates().size() > 1);
    if (!chosen.isValid()) {
        StatusBar1->showMessage(QStringLiteral("Sem tabelas por data: os valores dos parâmetros valem para todos os "
                                               "recibos."));
        return;
    }
    const int used = TaxTables(Parametros->database()).receiptsUsing(chosen);
    StatusBar1->showMessage(QStringLiteral("Tabela em vigor a partir de %1: %2 recibos calculados com ela.")
                                .arg(TaxTableEditor::dateText(chosen))
                                .arg(qMax(0, used)));
}

void TTelaParametros::addTable()
{
    DBNumericEdit::commitAll(this);
    m_taxes->addTable();
}

void TTelaParametros::removeTable()
{
    m_taxes->removeSelected();
}

void TTelaParametros::installOfficialTables()
{
    m_taxes->installOfficial();
}

DBNumericEdit *TTelaParametros::number(QWidget *parent, const char *name, const QString &field,
                                       const QString &caption, int x, int y, int w, int decimals, bool percent)
{
    auto *e = new DBNumericEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDecimals(decimals);
    label(parent, caption, x, y);
    e->setGeometry(x, y + 15, w, 21);
    if (percent) {
        label(parent, QStringLiteral(" % "), x + w + 1, y + 18);
        e->setMaximum(Decimal::fromInt(100));
    }
    // The law's values belong to the table of the chosen date; the rest to the row.
    if (TaxTablesUpgrade::columns().contains(field))
        e->bind(m_taxes->table(), field);
    else
        e->bind(Parametros, field);
    return e;
}

void TTelaParametros::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        startEditing();
    }
}

void TTelaParametros::startEditing()
{
    if (!m_taxes->open())
        return;
    if (!Parametros->open()) {
        messages().error(Parametros->lastError());
        return;
    }
    if (!Parametros->isEmpty()) {
        Parametros->edit();
        return;
    }
    Parametros->append();
    Parametros->setValue(QStringLiteral("Registro"), 1);
    Parametros->setValue(QStringLiteral("RPANumero"), 1);
    Parametros->setValue(QStringLiteral("Configuracao"), QStringLiteral("O"));
    Parametros->setValue(QStringLiteral("ImpressaoRPA"), QStringLiteral("D"));
}

void TTelaParametros::confirm()
{
    if (!DBNumericEdit::commitAll(this) || !m_taxes->confirmSave())
        return;
    // A failed post leaves the row in edit, to confirm again or cancel; after another
    // station's change, in edit over the row as it is now. The table is stored only
    // with the settings, and stays in edit when it could not be.
    if (Parametros->isEditing() && !Parametros->post()) {
        const QString error = Parametros->lastError();
        if (Parametros->lastWriteConflicted())
            Parametros->edit();
        messages().error(error);
        return;
    }
    if (!m_taxes->save()) {
        Parametros->edit(); // the settings are stored; the window goes on editing
        return;
    }
    close();
}

void TTelaParametros::cancel()
{
    m_taxes->cancel();
    Parametros->cancel();
    close();
}

void TTelaParametros::closeEvent(QCloseEvent *event)
{
    m_taxes->cancel();
    Parametros->cancel();
    Parametros->close();
    if (TDM *dm = TDM::instance())
        dm->parametros()->close();
    event->accept();
}

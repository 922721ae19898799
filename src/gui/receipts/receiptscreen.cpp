#include "gui/receipts/receiptscreen.h"

#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "core/receipts/receiptstore.h"
#include "core/messages.h"
#include "core/text/format.h"
#include "gui/controls/datagrid.h"
#include "gui/controls/dbdateedit.h"
#include "gui/controls/dbedit.h"
#include "gui/controls/dblookupcombo.h"
#include "gui/controls/dbnumericedit.h"
#include "gui/controls/exitwatcher.h"
#include "gui/reports/receiptprint.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

const QColor lightYellow(255, 255, 192);
const QColor captionRed(Qt::red);
const QColor captionGreen(0, 128, 0);

QLabel *captionOf(QWidget *control)
{
    for (QLabel *label : control->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == control)
            return label;
    return nullptr;
}

} // namespace

ReceiptScreen::ReceiptScreen(const ReceiptMode &mode, QWidget *parent) : RecordScreen(parent)
{
    setWindowTitle(mode.caption);
    resize(726, 469);

    Movimento = new Query(TDM::myDbName, this);
    Movimento->setObjectName(u"Movimento"_s);
    Movimento->setFields(ReceiptStore::fields() << u"Nome"_s);
    m_receipts = new ReceiptController(Movimento, mode, this, this, this);

    if (mode.choosesEmpresa) {
        Empresas = new Query(TDM::myDbName, this);
        // Mode A lists the organizations by name; mode M in code order.
        Empresas->setObjectName(mode.kind == ReceiptMode::Kind::Multi ? u"Empresa"_s : u"Empresas"_s);
        Empresas->setSql(mode.kind == ReceiptMode::Kind::Multi ? u"Select * from empresas\norder by Codigo"_s
                                                                : u"Select * from empresas\norder by Empresa"_s);
    }
    if (mode.choosesAutonomo) {
        Autonomos = new Query(TDM::myDbName, this);
        Autonomos->setObjectName(u"Autonomos"_s);
        Autonomos->setSql(u"Select * from autonomos\norder by Nome"_s);
    }

    buildToolbar(mode);
    buildPanel(mode);
    setup(m_receipts);
    buildGrid(mode);
}

void ReceiptScreen::buildToolbar(const ReceiptMode &mode)
{
    // The check boxes follow a narrower filter box, so all three fit the window.
    EDTFiltro->setFixedWidth(150);
    int x = 388;
    auto box = [&](const char *name, const QString &text) {
        auto *b = named(new QCheckBox(text, PnBotoes), name);
        // Reached with Tab from the list; a click leaves the focus where it is.
        b->setFocusPolicy(Qt::TabFocus);
        b->setGeometry(x, 5, b->sizeHint().width(), 18);
        x += b->sizeHint().width() + 4;
        return b;
    };
    if (mode.hasCurrentFilter) {
        EDTAtual = box("EDTAtual", u"Filtrar Atual"_s);
        connect(EDTAtual, &QCheckBox::clicked, this, [this](bool checked) {
            m_receipts->setFilterCurrent(checked);
            EDTAtual->setChecked(m_receipts->filtersCurrent());
        });
    }
    EDTManter = box("EDTManter", u"Manter Dados do Último"_s);
    connect(EDTManter, &QCheckBox::toggled, this, [this](bool on) { m_receipts->setKeepLast(on); });
    if (mode.hasDirectPrint) {
        EDTDireto = box("EDTDireto", u"Imprimir Direto"_s);
        connect(EDTDireto, &QCheckBox::toggled, this, [this](bool on) { m_receipts->setPrintDirect(on); });
    }
}

DBNumericEdit *ReceiptScreen::amount(const char *name, QWidget *parent, const QString &caption, int x, int y,
                                     const QColor &captionColor)
{
    auto *edit = named(new DBNumericEdit, name);
    place(parent, edit, caption, x, y, 112);
    if (captionColor.isValid()) {
        if (QLabel *label = captionOf(edit)) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, captionColor);
            label->setPalette(p);
        }
    }
    return edit;
}

void ReceiptScreen::buildPanel(const ReceiptMode &mode)
{
    const bool multi = mode.kind == ReceiptMode::Kind::Multi;
    const int dy = multi ? 40 : 0;
    setPanel(u"Dados do RPA"_s, multi ? QRect(97, 60, 539, 374) : QRect(97, 80, 539, 340));

    EDTData = named(new DBDateEdit, "EDTData");
    if (multi) {
        EDTEmpresa = named(new DBLookupCombo, "EDTEmpresa");
        EDTEmpresa->setFocusPolicy(Qt::ClickFocus); // reached with the mouse only
        place(PNEdicao, EDTEmpresa, u"Nome da Organização / Empresa"_s, 10, 26, 519);
    }
    place(PNEdicao, EDTData, u"Data"_s, 10, 26 + dy, 100);
    QWidget *party;
    if (mode.choosesAutonomo) {
        EDTAutonomo = named(new DBLookupCombo, "EDTAutonomo");
        party = EDTAutonomo;
        place(PNEdicao, EDTAutonomo, u"Nome do Autonomo"_s, 118, 26 + dy, 411);
    } else {
        EDTEmpresa = named(new DBLookupCombo, "EDTEmpresa");
        party = EDTEmpresa;
        place(PNEdicao, EDTEmpresa, u"Nome da Organização / Empresa"_s, 118, 26 + dy, 411);
    }
    EDTServico = named(new DBEdit, "EDTServico");
    EDTServico->setMaxLength(120);
    place(PNEdicao, EDTServico, u"Descrição do Serviço"_s, 10, 66 + dy, 519);
    EDTLocalidade = named(new DBEdit, "EDTLocalidade");
    EDTLocalidade->setMaxLength(50);
    place(PNEdicao, EDTLocalidade, u"Localidade da Prestação do Serviço"_s, 10, 106 + dy, 379);
    EDTProjeto = named(new DBEdit, "EDTProjeto");
    EDTProjeto->setMaxLength(10);
    EDTProjeto->setUpperCase(true);
    place(PNEdicao, EDTProjeto, u"Projeto/Financiamento"_s, 397, 106 + dy, 132);

    // The captions stand inside the groups' frames, below their top line.
    QGroupBox *bruto = group(PNEdicao, u" Valor Bruto "_s, QRect(8, 148 + dy, 124, 64));
    EDTBruto = named(new DBNumericEdit, "EDTBruto");
    EDTBruto->setAllowNegative(true);
    place(bruto, EDTBruto, QString(), 6, 13, 112);
    QGroupBox *refs = group(PNEdicao, u" Referências p/ Cálculo do INSS e IR"_s, QRect(138, 148 + dy, 393, 64));
    EDTINSSRecolhido = amount("EDTINSSRecolhido", refs, u"Base Rec. de INSS"_s, 8, 20, captionGreen);
    EDTPensao = amount("EDTPensao", refs, u"Pensão Alim. Paga"_s, 138, 20, captionGreen);
    EDTAdiantamentos = amount("EDTAdiantamentos", refs, u"Outros Vlr. no Mês"_s, 268, 20, captionGreen);
    QGroupBox *descontos = group(PNEdicao, u" Descontos Calculados "_s, QRect(8, 218 + dy, 393, 64));
    EDTISS = amount("EDTISS", descontos, u"I.S.S."_s, 8, 20, captionRed);
    EDTINSS = amount("EDTINSS", descontos, u"I.N.S.S."_s, 138, 20, captionRed);
    EDTIRPF = amount("EDTIRPF", descontos, u"I.R.R.F."_s, 268, 20, captionRed);
    QGroupBox *liquido = group(PNEdicao, u" Valor Líquido "_s, QRect(407, 218 + dy, 124, 64));
    EDTLiquido = named(new DBNumericEdit, "EDTLiquido");
    place(liquido, EDTLiquido, QString(), 6, 13, 112);
    QFont bold = EDTLiquido->font();
    bold.setBold(true);
    EDTLiquido->setFont(bold);

    for (DBNumericEdit *computed : {EDTAdiantamentos, EDTISS, EDTINSS, EDTIRPF, EDTLiquido}) {
        computed->setComputed(true);
        computed->setAllowNegative(true);
        QPalette p = computed->palette();
        p.setColor(QPalette::Base, lightYellow);
        computed->setPalette(p);
    }

    const QList<QWidget *> order = {EDTData, party, EDTServico, EDTLocalidade, EDTProjeto,
                                    EDTBruto, EDTINSSRecolhido, EDTPensao};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    EDTData->bind(Movimento, u"Data"_s);
    if (EDTEmpresa) {
        EDTEmpresa->bind(Movimento, u"Empresa"_s);
        EDTEmpresa->setList(Empresas, u"Codigo"_s, u"Empresa"_s);
    }
    if (EDTAutonomo) {
        EDTAutonomo->bind(Movimento, u"Autonomo"_s);
        EDTAutonomo->setList(Autonomos, u"Codigo"_s, u"Nome"_s);
    }
    EDTServico->bind(Movimento, u"Servico"_s);
    EDTLocalidade->bind(Movimento, u"Localidade"_s);
    EDTProjeto->bind(Movimento, u"Projeto"_s);
    EDTBruto->bind(Movimento, u"Bruto"_s);
    EDTINSSRecolhido->bind(Movimento, u"INSS_Rec"_s);
    EDTPensao->bind(Movimento, u"PensaoPaga"_s);
    EDTAdiantamentos->bind(Movimento, u"Adiantamentos"_s);
    EDTISS->bind(Movimento, u"ISS"_s);
    EDTINSS->bind(Movimento, u"INSS"_s);
    EDTIRPF->bind(Movimento, u"IRPF"_s);
    EDTLiquido->bind(Movimento, u"Liquido"_s);

    ReceiptController *c = m_receipts;
    if (!multi && EDTEmpresa)
        ExitWatcher::watch(EDTEmpresa, [c] { c->organizationChosen(); });
    if (EDTAutonomo)
        ExitWatcher::watch(EDTAutonomo, [c] { c->workerChosen(); });
    ExitWatcher::watch(EDTData, [c] { c->dateEntered(); });
    ExitWatcher::watch(EDTProjeto, [c] { c->projectEntered(); });
    ExitWatcher::watch(EDTBruto, [c] { c->grossEntered(); });
    ExitWatcher::watch(EDTINSSRecolhido, [c] { c->inssPaidEntered(); });
    ExitWatcher::watch(EDTPensao, [c] { c->alimonyEntered(); });
}

void ReceiptScreen::buildGrid(const ReceiptMode &mode)
{
    const auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto money = [](const QVariant &v) { return Format::money(v); };
    DBGrid->setColumns({
        {u"Numero"_s, u"Número RPA"_s, 69, centred, centred, {}},
        {u"Data"_s, u"Data"_s, 71, centred, centred, [](const QVariant &v) { return Format::shortDate(v.toDate()); }},
        {u"Nome"_s, mode.partyColumnTitle, 403, left, left, {}},
        {u"Bruto"_s, u"Valor Bruto"_s, 71, right, right, money},
        {u"Liquido"_s, u"Valor Líquido"_s, 72, right, right, money},
    });
    DBGrid->setToolTip(u"Botão Direito do Mouse para o Menu de Opções"_s);
    if (mode.hasClone) {
        PopupMenu1 = new QMenu(this);
        PopupMenu1->setObjectName(u"PopupMenu1"_s);
        ClonarRecibo1 = PopupMenu1->addAction(u"Clonar Recibo"_s);
        ClonarRecibo1->setObjectName(u"ClonarRecibo1"_s);
        connect(ClonarRecibo1, &QAction::triggered, m_receipts, &ReceiptController::cloneReceipt);
        // The clone from the list by keyboard, too.
        ClonarRecibo1->setShortcut(Qt::CTRL | Qt::Key_D);
        ClonarRecibo1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(ClonarRecibo1);
        DBGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(DBGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            if (DBGrid->isEnabled())
                PopupMenu1->popup(DBGrid->viewport()->mapToGlobal(pos));
        });
    }
}

void ReceiptScreen::showPanel(bool visible)
{
    RecordScreen::showPanel(visible);
    // The list is read again by the filters: not while a receipt is in the panel.
    if (EDTAtual)
        EDTAtual->setEnabled(!visible);
    if (ClonarRecibo1)
        ClonarRecibo1->setEnabled(!visible);
}

bool ReceiptScreen::acceptTyping()
{
    return DBDateEdit::commitAll(PNEdicao) && RecordScreen::acceptTyping();
}

void ReceiptScreen::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void ReceiptScreen::openLists(bool open)
{
    for (Query *list : {Empresas, Autonomos}) {
        if (!list)
            continue;
        list->close();
        if (open && !list->open())
            messages().error(list->lastError());
    }
}

void ReceiptScreen::printReceipt(int numero, bool toPrinter)
{
    ReceiptPrint::print(numero, toPrinter ? ReceiptPrint::Output::Printer : ReceiptPrint::Output::Preview, this);
}

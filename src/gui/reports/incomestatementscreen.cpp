#include "gui/reports/incomestatementscreen.h"

#include "core/datamodule/tdm.h"
#include "core/messages.h"
#include "gui/controls/windowlayout.h"
#include "gui/reports/reportpreview.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>

using namespace Qt::StringLiterals;

const QString IncomeStatementScreen::caption = u" TOLVERA - Comprovante de Rendimentos"_s;
const QString IncomeStatementScreen::allWorkers = u"Todos os autônomos pagos no ano"_s;

IncomeStatementScreen::IncomeStatementScreen(QWidget *parent)
    : QWidget(parent)
    , m_statement(TDM::myDbName)
{
    setObjectName(u"TelaComprovante"_s);
    setWindowTitle(caption);
    QFont tahoma;
    tahoma.setFamilies({u"Tahoma"_s, u"Liberation Sans"_s});
    tahoma.setPointSize(8);
    setFont(tahoma);
    setFixedSize(470, 214);

    GroupBox1 = new QGroupBox(u" Comprovante de Rendimentos Pagos e de Imposto sobre a Renda Retido na Fonte "_s, this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    GroupBox1->setGeometry(8, 8, 454, 130);
    auto label = [this](const QString &text, int y) {
        auto *l = new QLabel(text, GroupBox1);
        l->setGeometry(10, y + 3, 100, 16);
        return l;
    };
    label(u"Organização:"_s, 22);
    CBEmpresa = new QComboBox(GroupBox1);
    CBEmpresa->setObjectName(u"CBEmpresa"_s);
    CBEmpresa->setGeometry(112, 22, 330, 23);
    label(u"Ano-calendário:"_s, 48);
    EDTAno = new QSpinBox(GroupBox1);
    EDTAno->setObjectName(u"EDTAno"_s);
    EDTAno->setGeometry(112, 48, 80, 23);
    EDTAno->setRange(1900, 9999);
    EDTAno->setValue(QDate::currentDate().year() - 1); // the statements are due for the year just ended
    label(u"Autônomo:"_s, 74);
    CBAutonomo = new QComboBox(GroupBox1);
    CBAutonomo->setObjectName(u"CBAutonomo"_s);
    CBAutonomo->setGeometry(112, 74, 330, 23);
    label(u"Responsável:"_s, 100);
    EDTResponsavel = new QLineEdit(GroupBox1);
    EDTResponsavel->setObjectName(u"EDTResponsavel"_s);
    EDTResponsavel->setGeometry(112, 100, 330, 23);
    EDTResponsavel->setMaxLength(60);

    BTVisualizar = new QPushButton(u"Visualizar"_s, this);
    BTVisualizar->setObjectName(u"BTVisualizar"_s);
    BTVisualizar->setGeometry(40, 148, 120, 31);
    BTSalvarPdfs = new QPushButton(u"Salvar PDFs separados"_s, this);
    BTSalvarPdfs->setObjectName(u"BTSalvarPdfs"_s);
    BTSalvarPdfs->setGeometry(170, 148, 150, 31);
    BTFechar = new QPushButton(u"Fechar"_s, this);
    BTFechar->setObjectName(u"BTFechar"_s);
    BTFechar->setGeometry(330, 148, 100, 31);
    connect(BTVisualizar, &QPushButton::clicked, this, &IncomeStatementScreen::preview);
    connect(BTSalvarPdfs, &QPushButton::clicked, this, &IncomeStatementScreen::saveSeparate);
    connect(BTFechar, &QPushButton::clicked, this, &QWidget::close);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, height() - 20, width(), 20);

    setTabOrder(CBEmpresa, EDTAno);
    setTabOrder(EDTAno, CBAutonomo);
    setTabOrder(CBAutonomo, EDTResponsavel);
    setTabOrder(EDTResponsavel, BTVisualizar);
    setTabOrder(BTVisualizar, BTSalvarPdfs);
    setTabOrder(BTSalvarPdfs, BTFechar);

    fillOrganizations();
    connect(CBEmpresa, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < m_organizations.size())
            EDTResponsavel->setText(m_organizations.at(index).responsavel);
        fillWorkers();
    });
    connect(EDTAno, &QSpinBox::valueChanged, this, &IncomeStatementScreen::fillWorkers);
    if (!m_organizations.isEmpty())
        EDTResponsavel->setText(m_organizations.first().responsavel);
    fillWorkers();
}

void IncomeStatementScreen::fillOrganizations()
{
    QString error;
    if (!IncomeStatement::organizations(TDM::myDbName, &m_organizations, &error))
        messages().error(u"Não foi possível ler as organizações: %1"_s.arg(error));
    const QSignalBlocker block(CBEmpresa);
    CBEmpresa->clear();
    for (const IncomeStatement::Choice &c : m_organizations)
        CBEmpresa->addItem(c.nome, c.codigo);
}

void IncomeStatementScreen::fillWorkers()
{
    const QVariant kept = CBAutonomo->currentData();
    CBAutonomo->clear();
    CBAutonomo->addItem(allWorkers, QVariant());
    if (CBEmpresa->currentIndex() < 0)
        return;
    QList<IncomeStatement::Choice> workers;
    QString error;
    if (!IncomeStatement::workersPaid(TDM::myDbName, CBEmpresa->currentData().toInt(), EDTAno->value(), &workers,
                                      &error)) {
        messages().error(u"Não foi possível ler os autônomos: %1"_s.arg(error));
        return;
    }
    for (const IncomeStatement::Choice &c : workers)
        CBAutonomo->addItem(c.nome, c.codigo);
    const int again = kept.isValid() ? CBAutonomo->findData(kept) : -1;
    CBAutonomo->setCurrentIndex(again > 0 ? again : 0);
}

bool IncomeStatementScreen::read()
{
    if (CBEmpresa->currentIndex() < 0) {
        messages().error(u"Escolha a organização."_s);
        return false;
    }
    std::optional<int> autonomo;
    if (CBAutonomo->currentData().isValid())
        autonomo = CBAutonomo->currentData().toInt();
    StatusBar1->showMessage(u"Lendo os recibos do ano..."_s);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const IncomeStatement::Status status = m_statement.read(CBEmpresa->currentData().toInt(), EDTAno->value(), autonomo);
    QApplication::restoreOverrideCursor();
    StatusBar1->clearMessage();
    if (status != IncomeStatement::Status::Ready) {
        messages().error(m_statement.error());
        return false;
    }
    m_statement.setResponsible(EDTResponsavel->text());
    const QStringList warnings = m_statement.warnings();
    if (!warnings.isEmpty())
        messages().information(u"O comprovante não vale sem estes dados, que sairão em branco:\n"_s
                               + warnings.join(u'\n'));
    return true;
}

void IncomeStatementScreen::preview()
{
    if (!read())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::shared_ptr<ReportPages> pages = m_statement.pages();
    QApplication::restoreOverrideCursor();
    const ReportPreview::Export csv = ReportPreview::Export::csv(
        [this](const QString &path, QString *error) { return m_statement.writeCsv(path, error); });
    ReportPreview::run(std::move(pages), {csv}, this);
}

void IncomeStatementScreen::saveSeparate()
{
    if (!read())
        return;
    const QString folder = messages().chooseFolder(u"Pasta dos comprovantes"_s);
    if (folder.isEmpty())
        return;
    StatusBar1->showMessage(u"Gravando os comprovantes..."_s);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList written;
    QString error;
    const bool ok = m_statement.writeFolder(folder, &written, &error);
    QApplication::restoreOverrideCursor();
    StatusBar1->clearMessage();
    if (!ok) {
        messages().error(error + (written.isEmpty() ? QString() : u"\n%1 arquivo(s) já gravado(s)."_s.arg(written.size())));
        return;
    }
    messages().information(u"%1 comprovante(s) gravado(s) em %2."_s.arg(written.size()).arg(QDir::toNativeSeparators(folder)));
}

void IncomeStatementScreen::setVisible(bool visible)
{
    settleLayoutBeforeShow(this, visible); // shown on its own, not in the MDI area
    QWidget::setVisible(visible);
}

#include "gui/registers/dependantsdialog.h"

#include "core/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString dateFormat = u"dd/MM/yyyy"_s;

QTableWidgetItem *check(bool on)
{
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

QString digits(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c.isDigit())
            out += c;
    }
    return out;
}

} // namespace

DependantsDialog::DependantsDialog(const QSqlDatabase &db, int autonomo, const QString &workerCpf,
                                   const QString &workerName, QWidget *parent)
    : QDialog(parent), m_db(db), m_autonomo(autonomo), m_workerCpf(workerCpf)
{
    setObjectName(u"DependantsDialog"_s);
    setWindowTitle(u"Dependentes de %1"_s.arg(workerName));
    auto *help = new QLabel(u"Dependentes que o autônomo deduz no IR (um por dependente contado em \"Dep. no IRPF\") "
                            "e beneficiários da pensão alimentícia, com CPF, para o eSocial (S-1210)."_s);
    help->setWordWrap(true);
    GridDependentes = new QTableWidget(0, 7, this);
    GridDependentes->setObjectName(u"GridDependentes"_s);
    GridDependentes->setHorizontalHeaderLabels({u"CPF"_s, u"Nome"_s, u"Nascimento"_s, u"Tipo (Tabela 07)"_s,
                                                u"Descrição (tipo 99)"_s, u"Dependente IR"_s, u"Pensão"_s});
    GridDependentes->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDependentes->setSelectionMode(QAbstractItemView::SingleSelection);
    GridDependentes->verticalHeader()->hide();
    for (const auto &[column, width] : {std::pair{Cpf, 100}, {Nome, 220}, {Nascimento, 85}, {Tipo, 190},
                                        {Descricao, 140}, {ImpostoRenda, 105}, {Pensao, 60}})
        GridDependentes->setColumnWidth(column, width);

    BTNovo = new QPushButton(u"&Novo"_s);
    BTNovo->setObjectName(u"BTNovo"_s);
    BTRemove = new QPushButton(u"&Remover"_s);
    BTRemove->setObjectName(u"BTRemove"_s);
    BTGrava = new QPushButton(u"&Gravar"_s);
    BTGrava->setObjectName(u"BTGrava"_s);
    BTCancela = new QPushButton(u"Cancelar"_s);
    BTCancela->setObjectName(u"BTCancela"_s);
    BTGrava->setDefault(true);
    connect(BTNovo, &QPushButton::clicked, this, &DependantsDialog::addRow);
    connect(BTRemove, &QPushButton::clicked, this, &DependantsDialog::removeRow);
    connect(BTGrava, &QPushButton::clicked, this, &DependantsDialog::save);
    connect(BTCancela, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BTNovo);
    buttons->addWidget(BTRemove);
    buttons->addStretch();
    buttons->addWidget(BTGrava);
    buttons->addWidget(BTCancela);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(help);
    layout->addWidget(GridDependentes);
    layout->addLayout(buttons);
    resize(940, 320);
}

bool DependantsDialog::load()
{
    QString error;
    if (!Dependants::read(m_db, m_autonomo, &m_read, &error)) {
        messages().error(u"Não foi possível ler os dependentes: "_s + error);
        return false;
    }
    GridDependentes->setRowCount(0);
    for (const Dependant &d : std::as_const(m_read)) {
        GridDependentes->insertRow(GridDependentes->rowCount());
        setRow(GridDependentes->rowCount() - 1, d);
    }
    return true;
}

void DependantsDialog::setRow(int row, const Dependant &d)
{
    GridDependentes->setItem(row, Cpf, new QTableWidgetItem(d.cpf));
    GridDependentes->setItem(row, Nome, new QTableWidgetItem(d.nome));
    GridDependentes->setItem(row, Nascimento, new QTableWidgetItem(d.nascimento.toString(dateFormat)));
    auto *type = new QComboBox;
    type->addItem(QString(), QString());
    for (const Dependants::Type &t : Dependants::types())
        type->addItem(t.code + u" - "_s + t.text, t.code);
    type->setCurrentIndex(qMax(0, type->findData(d.tipo)));
    GridDependentes->setCellWidget(row, Tipo, type);
    GridDependentes->setItem(row, Descricao, new QTableWidgetItem(d.descricao));
    GridDependentes->setItem(row, ImpostoRenda, check(d.impostoRenda));
    GridDependentes->setItem(row, Pensao, check(d.pensao));
}

void DependantsDialog::addRow() // BTNovo
{
    const int row = GridDependentes->rowCount();
    GridDependentes->insertRow(row);
    Dependant d;
    d.impostoRenda = true;
    setRow(row, d);
    GridDependentes->setCurrentCell(row, Cpf);
    GridDependentes->setFocus();
    GridDependentes->editItem(GridDependentes->item(row, Cpf));
}

void DependantsDialog::removeRow() // BTRemove
{
    const int row = GridDependentes->currentRow();
    if (row < 0)
        return;
    const QString name = GridDependentes->item(row, Nome)->text();
    if (messages().confirm(u"Remover %1 da lista ? "_s.arg(name.isEmpty() ? u"a linha"_s : name)))
        GridDependentes->removeRow(row);
}

QList<Dependant> DependantsDialog::rows(QString *problem) const
{
    QList<Dependant> out;
    for (int row = 0; row < GridDependentes->rowCount(); ++row) {
        Dependant d;
        d.cpf = digits(GridDependentes->item(row, Cpf)->text());
        d.nome = GridDependentes->item(row, Nome)->text().trimmed().toUpper();
        const QString born = GridDependentes->item(row, Nascimento)->text().trimmed();
        d.nascimento = QDate::fromString(born, dateFormat);
        if (!born.isEmpty() && !d.nascimento.isValid() && problem->isEmpty())
            *problem = u"%1: data de nascimento inválida (dd/mm/aaaa)."_s.arg(d.nome.isEmpty() ? u"Dependente"_s : d.nome);
        d.tipo = qobject_cast<QComboBox *>(GridDependentes->cellWidget(row, Tipo))->currentData().toString();
        d.descricao = GridDependentes->item(row, Descricao)->text().trimmed();
        d.impostoRenda = GridDependentes->item(row, ImpostoRenda)->checkState() == Qt::Checked;
        d.pensao = GridDependentes->item(row, Pensao)->checkState() == Qt::Checked;
        out << d;
    }
    return out;
}

void DependantsDialog::save() // BTGrava
{
    // A cell still being typed in holds its text until it is committed.
    GridDependentes->setCurrentCell(-1, -1);
    QString problem;
    const QList<Dependant> list = rows(&problem);
    if (problem.isEmpty())
        problem = Dependants::problem(list, m_workerCpf);
    if (!problem.isEmpty()) {
        messages().error(problem);
        return;
    }
    if (!messages().confirm(u"Confirma a Gravação dos Dependentes ? "_s))
        return;
    QString error;
    bool conflict = false;
    if (!Dependants::save(m_db, m_autonomo, m_read, list, &error, &conflict)) {
        messages().error(conflict ? error : u"Não Foi Possível Gravar os Dependentes: "_s + error);
        return;
    }
    m_read = list;
    accept();
}

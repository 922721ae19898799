#include "core/receipts/receiptcontroller.h"

#include "core/db/query.h"
#include "core/db/transaction.h"
#include "core/messages.h"
#include "core/money/money.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace {

RecordRules recordRules(const ReceiptMode &mode)
{
    RecordRules rules;
    rules.keyField = u"Numero"_s;
    rules.firstControl = u"EDTData"_s;
    rules.confirmSave = u"Confirma a Inclusão/Alteração do Recibo ? "_s;
    rules.insertFailed = u"Não Foi Possível Efetivar a Inclusão do RPA"_s;
    rules.updateFailed = u"Não Foi Possível Efetivar as Alterações do RPA"_s;
    rules.filterColumn = mode.filterColumn;
    rules.nameField = u"Nome"_s;
    rules.confirmDelete = mode.confirmDelete;
    return rules;
}

bool isAmount(const QString &field)
{
    return field == u"Bruto" || field == u"INSS_Rec" || field == u"PensaoPaga";
}

} // namespace

const QStringList ReceiptController::rememberedFields = {u"Empresa"_s, u"Servico"_s,  u"Localidade"_s,
                                                         u"Projeto"_s, u"Bruto"_s,    u"INSS_Rec"_s,
                                                         u"PensaoPaga"_s};

ReceiptController::ReceiptController(Query *movimento, const ReceiptMode &mode, RecordView *view,
                                     ReceiptView *receiptView, QObject *parent)
    : RecordController(movimento, recordRules(mode), view, parent), m_mode(mode), m_store(movimento, mode),
      m_receiptView(receiptView)
{
    mode.configure(movimento);
}

QVariant ReceiptController::currentValue(const QString &field) const
{
    return m_query->value(m_query->currentRow(), field);
}

int ReceiptController::currentNumber() const
{
    return currentValue(u"Numero"_s).toInt();
}

bool ReceiptController::readWorker(int *codigo, QVariant *descInss, QString *nome)
{
    // Mode A is run by or for the worker of code 1.
    Query autonomo(m_query->database().connectionName());
    autonomo.setSql(u"Select * from autonomos where codigo=:xcodigo"_s);
    autonomo.setParam(u"xcodigo"_s, 1);
    if (!autonomo.open()) {
        messages().error(autonomo.lastError());
        return false;
    }
    if (codigo)
        *codigo = autonomo.asInt(u"Codigo"_s);
    if (descInss)
        *descInss = autonomo.value(u"DESCINSS"_s);
    if (nome)
        *nome = autonomo.asString(u"Nome"_s);
    return true;
}

int ReceiptController::lowestEmpresa()
{
    Query empresa(m_query->database().connectionName());
    empresa.setSql(u"Select Codigo from empresas order by Codigo limit 1"_s);
    if (!empresa.open()) {
        messages().error(empresa.lastError());
        return 0;
    }
    return empresa.asInt(u"Codigo"_s);
}

bool ReceiptController::show()
{
    m_showFailed = true;
    if (m_mode.fixedWorker) {
        QString nome;
        if (!readWorker(nullptr, nullptr, &nome))
            return false;
        m_receiptView->setCaption(u" TOLVERA - [ Movimentação de RPAs - Autonomo "_s + nome + u" ]"_s);
    }
    if (!m_query->open()) {
        messages().error(m_query->lastError());
        return false;
    }
    m_showFailed = false;
    m_state = State::Browsing;
    return true;
}

bool ReceiptController::close()
{
    if (!RecordController::close())
        return false;
    m_receiptView->openLists(false);
    return true;
}

void ReceiptController::startReceipt(const QVariantMap &values, const QDate &date)
{
    int worker = 0;
    QVariant descInss;
    if (m_mode.fixedWorker && !readWorker(&worker, &descInss, nullptr))
        return;
    int empresa = 0;
    if (m_mode.fixedEmpresa)
        empresa = lowestEmpresa();
    else if (m_mode.kind == ReceiptMode::Kind::Multi)
        // The organization of the receipt under the cursor, else the first one.
        empresa = m_query->currentRow() >= 0 ? currentValue(u"Empresa"_s).toInt() : lowestEmpresa();

    m_state = State::Including;
    m_receiptView->openLists(true);
    m_view->showPanel(true);
    if (!m_query->append()) {
        messages().error(m_query->lastError());
        return;
    }
    if (m_mode.fixedWorker)
        m_query->setValue(u"INSS_Rec"_s, descInss);
    for (auto it = values.begin(); it != values.end(); ++it)
        m_query->setValue(it.key(), it.value());
    m_query->setValue(u"Data"_s, date);
    if (m_mode.fixedWorker)
        m_query->setValue(u"Autonomo"_s, worker);
    if (m_mode.fixedEmpresa || m_mode.kind == ReceiptMode::Kind::Multi)
        m_query->setValue(u"Empresa"_s, empresa);
    m_view->focusControl(u"EDTData"_s);
}

void ReceiptController::include()
{
    if (m_state == State::Including) {
        messages().error(u"Inclusão de Registro em Curso"_s);
        return;
    }
    // A receipt left pending by a declined or failed save is saved, altered or
    // abandoned first: a new one would throw it away.
    if (m_state != State::Browsing || m_query->isEditing()) {
        messages().error(u"Inclusão Não é Possível no Momento"_s);
        return;
    }
    QVariantMap remembered;
    if (m_keepLast) {
        const bool empty = m_query->currentRow() < 0;
        for (QString field : rememberedFields) {
            if (field == u"Empresa" && !m_mode.fixedWorker)
                field = u"Autonomo"_s; // the party chosen in the panel
            QVariant v = currentValue(field);
            if (empty) // an empty list remembers empty texts and zeros
                v = isAmount(field) ? QVariant(Money().toDecimalText())
                    : (field == u"Empresa" || field == u"Autonomo") ? QVariant(0) : QVariant();
            remembered.insert(field, v);
        }
    }
    startReceipt(remembered, QDate::currentDate());
}

void ReceiptController::cloneReceipt()
{
    if (!m_mode.hasClone || m_state != State::Browsing || m_query->isEditing() || m_query->currentRow() < 0)
        return;
    if (!messages().confirm(currentValue(u"Nome"_s).toString() + u"\r\r"_s + currentValue(u"Servico"_s).toString()
                            + u"\r\rConfirma a Clonagem deste Recibo ? "_s))
        return;
    QVariantMap remembered;
    for (const QString &field : rememberedFields)
        remembered.insert(field, currentValue(field));
    // Thirty days on, not a month: 31 January gives 2 March (1 March in a leap year).
    startReceipt(remembered, currentValue(u"Data"_s).toDate().addDays(30));
}

void ReceiptController::alter()
{
    if (m_state == State::Altering) {
        messages().error(u"Alteração de Registro em Curso"_s);
        return;
    }
    if (m_state != State::Browsing) {
        messages().error(u"Alteração Não é Possível no Momento"_s);
        return;
    }
    m_state = State::Altering;
    m_receiptView->openLists(true);
    if (!m_query->edit()) {
        m_state = State::Browsing;
        messages().error(m_query->lastError());
        return;
    }
    m_view->showPanel(true);
    m_view->focusControl(u"EDTData"_s);
}

void ReceiptController::abandon()
{
    m_state = State::Abandoning;
    m_receiptView->openLists(false);
    m_query->cancel();
    m_view->showPanel(false);
    m_state = State::Browsing;
}

bool ReceiptController::failsCheck()
{
    for (const ReceiptMode::Check &c : std::as_const(m_mode.checks)) {
        bool fails = false;
        switch (c.rule) {
        case ReceiptMode::Check::Rule::Date:
            fails = !m_query->value(c.field).toDate().isValid();
            break;
        case ReceiptMode::Check::Rule::Code:
            fails = m_query->asInt(c.field) == 0;
            break;
        case ReceiptMode::Check::Rule::Text:
            fails = isEmptyValue(c.field);
            break;
        case ReceiptMode::Check::Rule::Amount:
            fails = Money::fromVariant(m_query->value(c.field)).isZero(); // a negative amount passes
            break;
        }
        if (fails) {
            messages().error(c.message);
            m_view->setStatus(QString()); // nothing is being saved
            m_view->focusControl(c.control);
            return true;
        }
    }
    return false;
}

void ReceiptController::save()
{
    // Leaving the alimony field and the button can both ask while a save is running.
    if (m_saving)
        return;
    if (m_query->isEditing() && !m_view->acceptTyping())
        return;
    m_view->setStatus(u"Gravando Dados..."_s);
    if (!m_query->isEditing()) {
        messages().error(u"Erro ao Tentar Gravar Dados"_s);
        m_state = State::Browsing;
        return;
    }
    if (failsCheck())
        return;
    m_saving = true;
    m_savedState = m_state;
    m_state = State::ConfirmingSave;
    if (!messages().confirm(m_rules.confirmSave)) {
        m_state = State::Browsing;
        m_saving = false;
        return;
    }
    m_state = m_savedState;
    QString error;
    const QString failed = saveFailed({});
    switch (m_store.save(&error)) {
    case ReceiptStore::Saved::Yes:
        break;
    case ReceiptStore::Saved::Conflict:
        // Nothing was written and the receipt was read again: show it as it is now,
        // among the receipts the other station may have added.
        messages().error(error);
        m_state = State::Browsing;
        m_receiptView->openLists(false);
        m_view->showPanel(false);
        refreshAfterWrite();
        m_saving = false;
        return;
    case ReceiptStore::Saved::No:
        messages().error(withReason(failed, error));
        m_state = State::Browsing;
        m_saving = false;
        return;
    }
    const int numero = m_store.savedNumber();
    m_state = State::Browsing;
    if (!m_mode.locatesSaved)
        m_view->showPanel(false);
    // Stored with other amounts than the panel showed: said before any printing.
    if (const QString changed = m_store.changedAmounts(); !changed.isEmpty())
        messages().information(changed);
    // Only the saved row was placed in the list; a lost link reads it again when it is back.
    if (!m_query->lastError().isEmpty() && !Transaction::isConnectionLost(m_query->lastErrorCode()))
        messages().error(m_query->lastError());
    // The list stands on the saved receipt at once; its neighbours follow when the
    // event loop is next free.
    if (m_mode.locatesSaved)
        m_query->locate(u"Numero"_s, numero, Query::Around::Later);
    if (m_mode.asksPrint && messages().confirm(u"Deseja Imprimir o Recibo ? "_s))
        m_receiptView->printReceipt(numero, m_mode.hasDirectPrint && m_printDirect);
    m_view->showPanel(false);
    // The selectors' lists are let go once the panel is out of sight.
    m_receiptView->openLists(false);
    m_saving = false;
}

void ReceiptController::remove()
{
    if (m_query->isEditing()) {
        messages().error(u"Exclusão Não é Possível no Momento"_s);
        return;
    }
    RecordController::remove();
}

void ReceiptController::reopen(int keepNumero)
{
    QStringList parts;
    QVariantMap params;
    if (!m_filterText.isEmpty()) {
        parts << m_mode.filterColumn + u" LIKE :xfiltro ESCAPE '!'"_s;
        params.insert(u"xfiltro"_s, containsPattern(m_filterText));
    }
    if (m_currentEmpresa) {
        parts << u"A.Empresa = :xatual"_s;
        params.insert(u"xatual"_s, *m_currentEmpresa);
    }
    m_query->close();
    m_query->setCondition(parts.join(u" AND "_s), params);
    if (!m_query->open()) {
        messages().error(m_query->lastError());
        return;
    }
    if (keepNumero > 0)
        m_query->locate(u"Numero"_s, keepNumero);
}

void ReceiptController::applyFilter(const QString &text)
{
    // Reading the list again discards a receipt left pending by a declined save.
    if (m_query->isEditing()) {
        m_query->cancel();
        m_receiptView->openLists(false);
        m_view->showPanel(false);
    }
    m_filterText = text;
    if (text.isEmpty())
        m_view->showFilterBox(false);
    reopen(0);
}

void ReceiptController::setFilterCurrent(bool checked)
{
    if (m_query->isEditing())
        return; // the window offers the box only while browsing
    const int numero = currentNumber();
    if (checked && m_query->currentRow() >= 0)
        m_currentEmpresa = currentValue(u"Empresa"_s).toInt();
    else
        m_currentEmpresa.reset();
    reopen(numero);
}

void ReceiptController::print()
{
    const int numero = currentNumber();
    if (numero <= 0)
        return;
    const State before = m_state;
    m_state = State::Printing;
    m_receiptView->printReceipt(numero, m_mode.hasDirectPrint && m_printDirect);
    m_state = before == State::Printing ? State::Browsing : before;
}

bool ReceiptController::calculate()
{
    if (!m_query->isEditing())
        return false;
    QString error;
    if (!m_store.calculate(m_state == State::Browsing, &error)) {
        messages().error(error);
        return false;
    }
    m_view->setStatus(m_store.taxTable().statusText());
    return true;
}

void ReceiptController::dateEntered()
{
    // Another date may fall under another tax table: amounts already typed are
    // computed again with it.
    if (m_query->isEditing() && !m_query->value(u"Bruto"_s).isNull())
        calculate();
}

void ReceiptController::organizationChosen()
{
    // The place default of mode A: always the organization's place while including,
    // otherwise only into an empty place.
    if (m_mode.kind != ReceiptMode::Kind::Autonomo || !m_query->isEditing())
        return;
    if (m_state != State::Including && !isEmptyValue(u"Localidade"_s))
        return;
    QString error;
    const QVariant place = ReceiptStore::organizationValue(m_query->database().connectionName(),
                                                           m_query->asInt(u"Empresa"_s), u"Localidade"_s, &error);
    if (!error.isEmpty()) {
        messages().error(error);
        return;
    }
    m_query->setValue(u"Localidade"_s, place);
}

void ReceiptController::workerChosen()
{
    if (!m_mode.choosesAutonomo || !m_query->isEditing())
        return;
    QString error;
    const QVariant base = ReceiptStore::workerValue(m_query->database().connectionName(),
                                                    m_query->asInt(u"Autonomo"_s), u"DESCINSS"_s, &error);
    if (!error.isEmpty()) {
        messages().error(error);
        return;
    }
    m_query->setValue(u"INSS_Rec"_s, base);
}

void ReceiptController::projectEntered()
{
    m_view->focusControl(u"EDTBruto"_s);
}

void ReceiptController::grossEntered()
{
    calculate();
    m_view->focusControl(u"EDTINSSRecolhido"_s);
}

void ReceiptController::inssPaidEntered()
{
    calculate();
    m_view->focusControl(u"EDTPensao"_s);
}

void ReceiptController::alimonyEntered()
{
    calculate();
    save();
}

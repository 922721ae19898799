#include "core/registers/recordcontroller.h"

#include "core/db/query.h"
#include "core/db/transaction.h"
#include "core/messages.h"

RecordController::RecordController(Query *query, RecordRules rules, RecordView *view, QObject *parent)
    : QObject(parent), m_query(query), m_rules(std::move(rules)), m_view(view)
{
    // The new code is read inside the insert's transaction, and read again when
    // another station stored that code first.
    m_query->setKeyAssigner([this](Query &row) { return nextCode(row); });
}

bool RecordController::nextCode(Query &row)
{
    if (row.asInt(m_rules.keyField) != 0)
        return true;
    Query max(row.database().connectionName());
    max.setSql(m_rules.maxCodeSql);
    if (!max.open()) {
        row.setError(max.lastError());
        return false;
    }
    return row.setValue(m_rules.keyField, max.asInt(QStringLiteral("Ultimo")) + 1);
}

bool RecordController::reopenList()
{
    // A list that could not be read again (a refresh that failed, or a lost link
    // that closed it) is read here.
    if (m_query->isOpen() && !m_query->isStale())
        return true;
    if (m_query->isOpen() ? m_query->refresh() : m_query->open())
        return true;
    messages().error(m_query->lastError());
    return false;
}

std::optional<QString> RecordController::duplicateName()
{
    const QString document = m_query->asString(m_rules.duplicateField).trimmed();
    if (m_rules.duplicateSql.isEmpty() || document.isEmpty())
        return std::nullopt;
    Query other(m_query->database().connectionName());
    other.setSql(m_rules.duplicateSql);
    other.setParam(QStringLiteral("xdoc"), document);
    other.setParam(QStringLiteral("xcodigo"), m_query->asInt(m_rules.keyField));
    if (!other.open() || other.isEmpty())
        return std::nullopt;
    return other.value(0, 0).toString();
}

std::optional<RecordController::Buttons> RecordController::buttonsFor(State state)
{
    switch (state) {
    case State::Browsing:
    case State::Abandoning:
    case State::ConfirmingSave:
        return Buttons{true, true, true, false, false, true, true};
    case State::Including:
        return Buttons{true, false, false, true, true, false, false};
    case State::Altering:
        return Buttons{false, true, false, true, true, false, false};
    case State::Deleting:
        return Buttons{false, false, true, false, false, false, false};
    case State::Filtering:
    case State::Printing:
        return Buttons{true, true, true, false, false, true, false};
    case State::Unopened:
        break;
    }
    return std::nullopt;
}

QString RecordController::containsPattern(const QString &typed)
{
    QString escaped;
    escaped.reserve(typed.size() + 2);
    for (QChar c : typed) {
        if (c == u'!' || c == u'%' || c == u'_')
            escaped += u'!';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

bool RecordController::show()
{
    m_showFailed = !m_query->open();
    if (m_showFailed) {
        messages().error(m_query->lastError());
        return false;
    }
    m_state = State::Browsing;
    m_view->focusGrid();
    return true;
}

const QString RecordController::discardQuestion = QStringLiteral("Existem dados não gravados. Descartar?");

bool RecordController::close()
{
    // A row in the panel, typed or declined at the save, is not thrown away unasked.
    if (m_query->isEditing()) {
        if (!messages().confirmDefaultNo(discardQuestion))
            return false;
        m_query->cancel();
    }
    m_query->close();
    return true;
}

void RecordController::include()
{
    if (m_state == State::Browsing && !reopenList())
        return;
    if (m_state == State::Including) {
        messages().error(QStringLiteral("Inclusão de Registro em Curso"));
        return;
    }
    // A row still pending after a declined or failed save is neither stored nor
    // thrown away by a new inclusion: alter goes on with it, abandon discards it.
    if (m_state != State::Browsing || m_query->isEditing()) {
        messages().error(QStringLiteral("Inclusão Não é Possível no Momento"));
        return;
    }
    if (!m_query->append()) {
        messages().error(m_query->lastError());
        return;
    }
    m_state = State::Including;
    m_view->showPanel(true);
    m_view->focusControl(m_rules.firstControl);
}

void RecordController::alter()
{
    if (m_state == State::Altering) {
        messages().error(QStringLiteral("Alteração de Registro em Curso"));
        return;
    }
    if (m_state != State::Browsing) {
        messages().error(QStringLiteral("Alteração Não é Possível no Momento"));
        return;
    }
    if (!reopenList())
        return;
    if (!m_query->edit()) {
        messages().error(m_query->lastError());
        return;
    }
    m_state = State::Altering;
    m_view->showPanel(true);
    m_view->focusControl(m_rules.firstControl);
}

void RecordController::abandon()
{
    m_state = State::Abandoning;
    m_query->cancel();
    m_view->showPanel(false);
    m_state = State::Browsing;
}

bool RecordController::isEmptyValue(const QString &field) const
{
    const QVariant v = m_query->value(field);
    return v.isNull() || v.toString().trimmed().isEmpty();
}

void RecordController::save()
{
    // Leaving the last field and the button can both ask while a save is running.
    if (m_saving)
        return;
    if (m_query->isEditing() && !m_view->acceptTyping())
        return;
    m_view->setStatus(QStringLiteral("Gravando Dados..."));
    if (!m_query->isEditing()) {
        messages().error(QStringLiteral("Erro ao Tentar Gravar Dados"));
        m_state = State::Browsing;
        return;
    }
    for (const RequiredField &r : std::as_const(m_rules.required)) {
        if (isEmptyValue(r.field)) {
            messages().error(r.message);
            // Nothing is being saved: the panel goes back to saying nothing.
            m_view->setStatus(QString());
            m_view->focusControl(r.control);
            return;
        }
    }
    if (m_rules.checkBeforeSave && !m_rules.checkBeforeSave()) {
        m_view->setStatus(QString());
        return;
    }
    m_saving = true;
    m_savedState = m_state;
    m_state = State::ConfirmingSave;
    if (const auto other = duplicateName()) {
        if (!messages().confirm(m_rules.confirmDuplicate.arg(*other))) {
            m_state = State::Browsing;
            m_saving = false;
            return;
        }
    }
    const bool yes = messages().confirm(m_rules.confirmSave);
    if (!yes) {
        m_state = State::Browsing;
        m_saving = false;
        return;
    }
    m_state = m_savedState;

    // The code comes from the key assigner, inside the insert's transaction.
    const QString failed = saveFailed({});
    if (!m_query->post()) {
        if (m_query->lastWriteConflicted()) {
            // Nothing was written and the row was read again: show it as it is now,
            // among the rows the other station may have added.
            messages().error(m_query->lastError());
            m_state = State::Browsing;
            m_view->showPanel(false);
            refreshAfterWrite();
            m_saving = false;
            return;
        }
        messages().error(withReason(failed, m_query->lastError()));
        m_state = State::Browsing;
        m_saving = false;
        return;
    }
    m_state = State::Browsing;
    m_view->showPanel(false);
    refreshAfterWrite();
    m_saving = false;
}

QString RecordController::withReason(const QString &text, const QString &reason)
{
    return reason.trimmed().isEmpty() ? text : text + QStringLiteral("\r\r") + reason.trimmed();
}

QString RecordController::saveFailed(const QString &reason) const
{
    const bool inserting = m_query->state() == Query::State::Insert;
    return withReason(inserting ? m_rules.insertFailed : m_rules.updateFailed, reason);
}

void RecordController::refreshAfterWrite()
{
    // The row just written stays current whatever happens to the reading.
    if (!m_query->refresh() && !Transaction::isConnectionLost(m_query->lastErrorCode()))
        messages().error(m_query->lastError());
}

void RecordController::connectionBack()
{
    if (m_state == State::Unopened) {
        if (m_showFailed)
            show();
        return;
    }
    if (m_state != State::Browsing || m_query->isEditing())
        return;
    if (!m_query->isOpen())
        m_query->open();
    else if (m_query->isStale())
        m_query->refresh();
}

void RecordController::remove()
{
    if (!m_query->isEditing() && !reopenList())
        return;
    if (m_query->currentRow() < 0 && !m_query->isEditing())
        return; // an empty list has nobody to delete
    const QVariant code = m_query->isEditing() ? m_query->oldValue(m_rules.keyField)
                                               : m_query->value(m_rules.keyField);
    // The row is named as the user sees it, also a pending one in the edit panel.
    const QString name = m_query->asString(m_rules.nameField);
    if (!m_rules.usageSql.isEmpty()) {
        Query usage(m_query->database().connectionName());
        usage.setSql(m_rules.usageSql);
        usage.setParam(m_rules.usageParam, code);
        if (!usage.open()) {
            messages().error(usage.lastError());
            return;
        }
        const bool used = !usage.isEmpty();
        usage.close();
        if (used) {
            messages().error(name + QStringLiteral("\r\r") + m_rules.inUse);
            return;
        }
    }
    const bool yes = messages().confirmDefaultNo(name + QStringLiteral("\r\r") + m_rules.confirmDelete);
    m_state = State::Browsing;
    if (!yes)
        return;
    const bool pending = m_query->isEditing();
    if (!m_query->remove()) {
        messages().error(m_query->lastError());
        if (m_query->lastWriteConflicted())
            refreshAfterWrite();
    }
    if (pending)
        m_view->showPanel(false);
}

void RecordController::reread()
{
    if (m_state != State::Browsing || m_query->isEditing())
        return;
    if (!(m_query->isOpen() ? m_query->refresh() : m_query->open()))
        messages().error(m_query->lastError());
}

void RecordController::startFilter()
{
    m_view->showFilterBox(true);
    m_view->focusFilterBox();
}

void RecordController::filterBoxEntered()
{
    m_view->clearFilterBox();
}

void RecordController::applyFilter(const QString &text)
{
    // Closing the list discards a row left pending by a declined save.
    if (m_query->isEditing())
        m_view->showPanel(false);
    m_query->close();
    if (text.isEmpty()) {
        m_view->showFilterBox(false);
        m_query->setCondition(QString());
    } else {
        m_query->setCondition(m_rules.filterColumn + QStringLiteral(" LIKE :xfiltro ESCAPE '!'"),
                              {{QStringLiteral("xfiltro"), containsPattern(text)}});
    }
    if (!m_query->open())
        messages().error(m_query->lastError());
}

void RecordController::print()
{
    m_state = State::Printing;
    m_view->runListReport();
    m_state = State::Browsing;
}

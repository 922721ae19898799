#include "core/taxes/taxtableeditor.h"

#include "core/db/query.h"
#include "core/db/taxtablesupgrade.h"
#include "core/messages.h"
#include "core/money/decimal.h"
#include "core/taxes/officialtables.h"

using namespace Qt::StringLiterals;

namespace {

const QDate fromTheStart(1900, 1, 1);

} // namespace

TaxTableEditor::TaxTableEditor(const QString &connectionName, QObject *parent)
    : QObject(parent), m_connection(connectionName), m_table(new Query(connectionName, this))
{
    m_table->setObjectName(u"Tabela"_s);
    m_table->setSql(u"Select * from tabelas_impostos where Vigencia = :xvigencia"_s);
    m_table->setKeyFields({u"Vigencia"_s});
}

QString TaxTableEditor::dateText(const QDate &vigencia)
{
    return vigencia.isValid() ? vigencia.toString(u"dd/MM/yyyy"_s) : u"Parâmetros"_s;
}

bool TaxTableEditor::readDates()
{
    TaxTables tables(m_table->database());
    if (!tables.dates(&m_dates)) {
        messages().error(tables.error());
        return false;
    }
    emit datesChanged();
    return true;
}

bool TaxTableEditor::open()
{
    return readDates() && load(m_dates.value(0));
}

bool TaxTableEditor::load(const QDate &vigencia)
{
    m_table->cancel();
    m_table->close();
    m_table->setParam(u"xvigencia"_s, vigencia.isValid() ? vigencia : fromTheStart);
    if (!m_table->open() || !m_table->edit()) {
        messages().error(m_table->lastError());
        return false;
    }
    if (!vigencia.isValid()) {
        // No table by date: the parameters' values, to become the first one.
        Query parametros(m_connection);
        parametros.setSql(u"Select * from parametros order by Registro limit 1"_s);
        if (!parametros.open()) {
            messages().error(parametros.lastError());
            return false;
        }
        m_table->setValue(u"Vigencia"_s, fromTheStart);
        for (const QString &c : TaxTablesUpgrade::columns())
            m_table->setValue(c, parametros.value(c));
    }
    m_selected = vigencia;
    emit selectionChanged();
    return true;
}

bool TaxTableEditor::isModified() const
{
    if (!m_selected.isValid())
        return true; // the parameters' values are not a table yet
    for (const QString &c : TaxTablesUpgrade::columns()) {
        const QVariant now = m_table->value(c), before = m_table->oldValue(c);
        if (now.isNull() != before.isNull() || (!now.isNull() && Decimal::fromVariant(now) != Decimal::fromVariant(before)))
            return true;
    }
    return false;
}

bool TaxTableEditor::select(const QDate &vigencia)
{
    if (vigencia == m_selected)
        return true;
    if (m_selected.isValid() && isModified()
        && !messages().confirm(u"A tabela de %1 foi alterada e não foi gravada. Descartar as alterações?"_s.arg(
            dateText(m_selected))))
        return false;
    return load(vigencia);
}

TaxTable TaxTableEditor::edited() const
{
    TaxTable t;
    t.vigencia = m_selected.isValid() ? m_selected : fromTheStart;
    for (const QString &c : TaxTablesUpgrade::columns())
        t.values.insert(c, m_table->value(c));
    return t;
}

bool TaxTableEditor::addTable()
{
    const QDate today = QDate::currentDate();
    const QDate suggested = QDate(today.year(), today.month(), 1).addMonths(1);
    const std::optional<QString> typed = messages().input(
        u"Nova Vigência"_s, u"Primeiro dia em que a nova tabela vale (DD/MM/AAAA)"_s,
        suggested.toString(u"dd/MM/yyyy"_s));
    if (!typed)
        return false;
    TaxTable t = edited();
    t.vigencia = QDate::fromString(typed->trimmed(), u"dd/MM/yyyy"_s);
    TaxTables tables(m_table->database());
    if (!tables.insert(t)) {
        messages().error(tables.error());
        return false;
    }
    return readDates() && load(t.vigencia);
}

bool TaxTableEditor::removeSelected()
{
    if (!m_selected.isValid())
        return false;
    if (!messages().confirm(u"Confirma a exclusão da tabela de impostos de %1 ? "_s.arg(dateText(m_selected))))
        return false;
    TaxTables tables(m_table->database());
    if (!tables.remove(m_selected)) {
        messages().error(tables.error());
        return false;
    }
    return readDates() && load(m_dates.value(0));
}

bool TaxTableEditor::installOfficial()
{
    if (!messages().confirm(u"Incluir as tabelas oficiais de 2024 a 2026 (IRRF, INSS e a redução de 2026) que "
                            "faltam neste banco? As tabelas já cadastradas não são alteradas e nenhum recibo é "
                            "recalculado."_s))
        return false;
    int added = 0;
    QString error;
    if (!OfficialTables::install(m_table->database(), &added, &error)) {
        messages().error(error);
        return false;
    }
    messages().information(added == 0 ? u"Todas as tabelas oficiais já estavam cadastradas."_s
                                      : u"%1 tabelas oficiais incluídas."_s.arg(added));
    return readDates() && load(m_dates.value(0));
}

TaxTable TaxTableEditor::asRead() const
{
    TaxTable t;
    t.vigencia = m_selected;
    for (const QString &c : TaxTablesUpgrade::columns())
        t.values.insert(c, m_table->oldValue(c));
    return t;
}

bool TaxTableEditor::confirmSave()
{
    if (!m_table->isEditing() || !isModified())
        return true;
    TaxTables tables(m_table->database());
    QList<QDate> others = m_dates;
    others.removeAll(m_selected);
    const QString problem = edited().problem(others);
    if (!problem.isEmpty()) {
        messages().error(problem);
        return false;
    }
    if (!m_selected.isValid())
        return true;
    const int used = tables.receiptsUsing(m_selected);
    if (used < 0) {
        messages().error(tables.error());
        return false;
    }
    return used == 0
           || messages().confirm(u"%1 recibos já foram calculados com esta tabela. Alterar assim mesmo?"_s.arg(used));
}

bool TaxTableEditor::save()
{
    if (!m_table->isEditing() || !isModified())
        return true;
    TaxTables tables(m_table->database());
    const TaxTable before = asRead();
    const TaxTable t = edited();
    if (!(m_selected.isValid() ? tables.update(m_selected, t, &before) : tables.insert(t))) {
        messages().error(tables.error());
        if (tables.conflicted())
            open();
        return false;
    }
    m_table->cancel();
    return true;
}

void TaxTableEditor::cancel()
{
    m_table->cancel();
}

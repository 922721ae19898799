#pragma once

#include "core/taxes/taxtables.h"

#include <QDate>
#include <QList>
#include <QObject>

class Query;

// The parameters window's tax tables, without widgets: one table chosen by its
// Vigencia and held in edit in table(), which the fields are bound to; new tables
// by copying the chosen one to a new date; the official history added on request;
// every change through TaxTables. Questions and refusals go through the messages
// seam. A database without tables by date edits the parameters' own values, which
// become the table valid from 1900-01-01 when confirmed.
class TaxTableEditor : public QObject
{
    Q_OBJECT
public:
    explicit TaxTableEditor(const QString &connectionName, QObject *parent = nullptr);

    Query *table() const { return m_table; }
    QList<QDate> dates() const { return m_dates; } // newest first
    QDate selected() const { return m_selected; }  // invalid: no table by date yet

    // The newest table, in edit. False after telling why.
    bool open();
    // Another table; typed changes of the one in edit are dropped only when the user
    // says so. False: the selection stays.
    bool select(const QDate &vigencia);
    bool isModified() const;
    // "Nova Vigência": the chosen table copied to a date the user types.
    bool addTable();
    // "Excluir Vigência", refused while receipts use it.
    bool removeSelected();
    // "Incluir Tabelas Oficiais 2024–2026": the official tables the database lacks.
    bool installOfficial();
    // Before anything is stored: the table's own checks, and the question when
    // receipts were computed with it. False: nothing to store now (told why).
    bool confirmSave();
    // Stores the table in edit. False: nothing stored, told why; the table stays
    // in edit, or is read again when another station changed it.
    bool save();
    void cancel();

    static QString dateText(const QDate &vigencia); // "01/05/2025", or "Parâmetros"

signals:
    void datesChanged();
    void selectionChanged();

private:
    bool load(const QDate &vigencia);
    bool readDates();
    TaxTable edited() const;
    TaxTable asRead() const;

    QString m_connection;
    Query *m_table;
    QList<QDate> m_dates;
    QDate m_selected;
};

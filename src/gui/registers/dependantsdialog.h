#pragma once

#include "core/registers/dependants.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// A worker's dependants and alimony beneficiaries, opened from the workers register:
// one row each, saved together (Dependants::save) when the user confirms.
class DependantsDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column { Cpf, Nome, Nascimento, Tipo, Descricao, ImpostoRenda, Pensao };

    DependantsDialog(const QSqlDatabase &db, int autonomo, const QString &workerCpf, const QString &workerName,
                     QWidget *parent = nullptr);
    bool load(); // false, with the message shown, when the list cannot be read

    QTableWidget *GridDependentes;
    QPushButton *BTNovo, *BTRemove, *BTGrava, *BTCancela;

    QList<Dependant> rows(QString *problem) const; // what the grid holds

public slots:
    void addRow();
    void removeRow();
    void save();

private:
    void setRow(int row, const Dependant &d);

    QSqlDatabase m_db;
    int m_autonomo;
    QString m_workerCpf;
    QList<Dependant> m_read;
};

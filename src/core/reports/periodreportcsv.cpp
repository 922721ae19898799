#include "core/reports/periodreportcsv.h"

#include "core/io/safefile.h"
#include "core/report/reportrowsource.h"
#include "core/text/format.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace {

enum class Value { Text, Cpf, Cnpj, Date, Number, Amount };

struct Column
{
    QString heading;
    QString field;
    Value value = Value::Text;
};

QList<Column> columnsOf(PeriodReport::Kind kind)
{
    const QList<Column> receipt{{u"Data"_s, u"Data"_s, Value::Date},
                                {u"Número"_s, u"Numero"_s, Value::Number},
                                {u"Prestação de Serviço"_s, u"Servico"_s, Value::Text}};
    const QList<Column> amounts{{u"Valor Bruto"_s, u"Bruto"_s, Value::Amount},
                                {u"I.S.S."_s, u"ISS"_s, Value::Amount},
                                {u"I.R.P.F"_s, u"IRPF"_s, Value::Amount},
                                {u"Valor Líquido"_s, u"Liquido"_s, Value::Amount},
                                {u"INSS A Rec."_s, u"INSS"_s, Value::Amount}};
    const Column inssEmpresa{u"INSS Empresa"_s, u"INSSEmpresa"_s, Value::Amount};
    const Column projeto{u"Projeto"_s, u"Projeto"_s, Value::Text};
    const Column nome{u"Autonomo"_s, u"Nome"_s, Value::Text};
    const Column cpf{u"CPF"_s, u"CPF"_s, Value::Cpf};
    switch (kind) {
    case PeriodReport::Kind::Worker:
        return QList<Column>{nome, cpf} + receipt + QList<Column>{projeto} + amounts + QList<Column>{inssEmpresa};
    case PeriodReport::Kind::Organization:
        return QList<Column>{{u"Organização"_s, u"Empresa_1"_s, Value::Text}, {u"CNPJ"_s, u"CNPJ"_s, Value::Cnpj}}
               + receipt + QList<Column>{projeto} + amounts;
    case PeriodReport::Kind::Project:
        break;
    }
    return QList<Column>{projeto, nome, cpf} + receipt + amounts + QList<Column>{inssEmpresa};
}

QString quoted(QString field)
{
    // A text that a spreadsheet would take for a formula stays a text.
    if (!field.isEmpty() && QStringView(u"=+-@\t\r").contains(field.front()))
        field.prepend(u'\'');
    if (field.contains(u';') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')
        || field.startsWith(u'\'')) {
        field.replace(u"\""_s, u"\"\""_s);
        return u'"' + field + u'"';
    }
    return field;
}

QString cell(const Column &c, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (c.value) {
    case Value::Amount:
        return Format::money(v);
    case Value::Date:
        return Format::shortDate(v.toDate());
    case Value::Number:
        return v.toString();
    case Value::Cpf:
    case Value::Cnpj: {
        const QString stored = v.toString().trimmed();
        if (stored.isEmpty())
            return {};
        return Format::applyMask(c.value == Value::Cpf ? Format::cpfMask : Format::cnpjMask, stored);
    }
    case Value::Text:
        break;
    }
    return quoted(v.toString());
}

} // namespace

QString PeriodReportCsv::text(PeriodReport::Kind kind, const ReportRowSource &rows)
{
    const QList<Column> columns = columnsOf(kind);
    QStringList line;
    for (const Column &c : columns)
        line.append(quoted(c.heading));
    QString out = line.join(u';') + u"\r\n"_s;
    for (int r = 0; r < rows.rowCount(); ++r) {
        line.clear();
        for (const Column &c : columns)
            line.append(cell(c, rows.value(r, c.field)));
        out += line.join(u';') + u"\r\n"_s;
    }
    return out;
}

bool PeriodReportCsv::write(PeriodReport::Kind kind, const ReportRowSource &rows, const QString &path,
                            QString *error)
{
    return SafeFile::save(path, "\xEF\xBB\xBF" + text(kind, rows).toUtf8(), error);
}

#include "core/reports/periodreportcsv.h"

#include "core/db/rowstream.h"
#include "core/io/safefile.h"
#include "core/report/reportrowsource.h"
#include "core/text/format.h"

#include <QDate>

#include <algorithm>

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

namespace {

QString headingLine(const QList<Column> &columns)
{
    QStringList line;
    for (const Column &c : columns)
        line.append(quoted(c.heading));
    return line.join(u';') + u"\r\n"_s;
}

// One receipt's line; value(i) is the value of columns[i].
template <typename Value>
void appendLine(QString *out, const QList<Column> &columns, Value value)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0)
            *out += u';';
        *out += cell(columns.at(i), value(i));
    }
    *out += u"\r\n"_s;
}

// What is gathered goes to the file in pieces of about this many bytes.
constexpr qsizetype chunkBytes = 256 * 1024;

bool isDigits(QByteArrayView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The server's text of an amount with two decimals ("-1234.50") as cell() writes
// it ("-1.234,50"), without passing through a number; false for any other shape.
bool appendAmount(QByteArray *out, QByteArrayView text)
{
    const bool negative = text.startsWith('-');
    const QByteArrayView digits = negative ? text.sliced(1) : text;
    const qsizetype dot = digits.size() - 3;
    if (dot < 1 || digits.at(dot) != '.' || !isDigits(digits.first(dot)) || !isDigits(digits.sliced(dot + 1))
        || (dot > 1 && digits.at(0) == '0'))
        return false;
    if (negative)
        out->append('-');
    for (qsizetype i = 0; i < dot; ++i) {
        if (i > 0 && (dot - i) % 3 == 0)
            out->append('.');
        out->append(digits.at(i));
    }
    out->append(',').append(digits.sliced(dot + 1));
    return true;
}

// "2013-05-20" as "20/05/2013"; false for any other shape.
bool appendDate(QByteArray *out, QByteArrayView text)
{
    if (text.size() != 10 || text.at(4) != '-' || text.at(7) != '-' || !isDigits(text.first(4))
        || !isDigits(text.sliced(5, 2)) || !isDigits(text.sliced(8, 2)) || text.sliced(5, 2) == "00"
        || text.sliced(8, 2) == "00")
        return false;
    out->append(text.sliced(8, 2)).append('/').append(text.sliced(5, 2)).append('/').append(text.first(4));
    return true;
}

// quoted() over UTF-8: every character it looks for is ASCII, which no byte of a
// longer UTF-8 sequence can be.
void appendQuoted(QByteArray *out, QByteArrayView text)
{
    const bool formula = !text.isEmpty() && QByteArrayView("=+-@\t\r").contains(text.front());
    const bool quote = formula || text.contains(';') || text.contains('"') || text.contains('\n')
                       || text.contains('\r') || text.startsWith('\'');
    if (!quote) {
        out->append(text);
        return;
    }
    out->append('"');
    if (formula)
        out->append('\'');
    for (const char c : text) {
        if (c == '"')
            out->append('"');
        out->append(c);
    }
    out->append('"');
}

// One cell of a streamed row, as cell() writes it.
void appendCell(QByteArray *out, const Column &c, const RowStream &rows, int column)
{
    if (rows.isNull(column))
        return;
    const QByteArrayView text = rows.text(column);
    switch (c.value) {
    case Value::Amount:
        if (appendAmount(out, text))
            return;
        break;
    case Value::Date:
        if (appendDate(out, text))
            return;
        break;
    case Value::Number:
        if (isDigits(text)) {
            out->append(text);
            return;
        }
        break;
    case Value::Text:
        appendQuoted(out, text);
        return;
    case Value::Cpf:
    case Value::Cnpj:
        break;
    }
    out->append(cell(c, rows.value(column)).toUtf8());
}

} // namespace

QString PeriodReportCsv::text(PeriodReport::Kind kind, const ReportRowSource &rows)
{
    const QList<Column> columns = columnsOf(kind);
    QString out = headingLine(columns);
    for (int r = 0; r < rows.rowCount(); ++r)
        appendLine(&out, columns, [&](int i) { return rows.value(r, columns.at(i).field); });
    return out;
}

QString PeriodReportCsv::field(const QString &text)
{
    return quoted(text);
}

bool PeriodReportCsv::write(PeriodReport::Kind kind, const ReportRowSource &rows, const QString &path,
                            QString *error)
{
    return SafeFile::save(path, "\xEF\xBB\xBF" + text(kind, rows).toUtf8(), error);
}

bool PeriodReportCsv::write(PeriodReport::Kind kind, RowStream &rows, const QString &path, QString *error)
{
    const QList<Column> columns = columnsOf(kind);
    QList<int> at;
    for (const Column &c : columns)
        at << rows.indexOf(c.field);
    SafeFile file(path);
    const auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!file.open())
        return failed(file.error());
    QByteArray pending = "\xEF\xBB\xBF" + headingLine(columns).toUtf8();
    pending.reserve(chunkBytes + 4096);
    while (rows.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            if (i > 0)
                pending.append(';');
            appendCell(&pending, columns.at(i), rows, at.at(i));
        }
        pending.append("\r\n");
        if (pending.size() >= chunkBytes) {
            file.write(pending);
            pending.clear();
            if (file.failed())
                return failed(file.error());
        }
    }
    if (!rows.error().isEmpty())
        return failed(u"Não foi possível ler os recibos do período: %1"_s.arg(rows.error()));
    file.write(pending);
    if (!file.commit())
        return failed(file.error());
    return true;
}

/*
 * Drives DependantsDialog for worker 2 against a freshly loaded test database. Each test edits
 * cells of GridDependentes directly, presses the dialog's buttons through WidgetDriver, then reads
 * the table back to see what was stored. init creates the ScriptedMessages and the TestDatabase,
 * then runs the ESocialFixture SQL. cleanup fails the test if a box appeared with no scripted
 * answer, or if a scripted answer was never used, so every answerYes must be consumed by a box.
 * The cases are a successful add-and-save, a table of refusals that must leave the three stored
 * rows untouched, and a save that meets a change made directly in the table after loading.
 */
#include "esocialfixture.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "widgetdriver.h"

#include "gui/registers/dependantsdialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// The dependants of a worker: the list read, rows added and saved together, and
// every refusal leaves the stored list as it was.
class TestDependantsDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addsAndSaves();
    void refusals_data();
    void refusals();
    void anotherStationsChangeIsKept();

private:
    std::unique_ptr<DependantsDialog> open();
    static void type(DependantsDialog &d, int row, int column, const QString &text);

    // Both are rebuilt by init for every test and released by cleanup, the messages first.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessages> m_messages;
};

void TestDependantsDialog::init()
{
    m_messages = std::make_unique<ScriptedMessages>();
    m_db = std::make_unique<TestDatabase>();
    // QVERIFY_DB ends init, and so the test, when the database is not ready or the fixture SQL
    // fails.
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, m_db->exec(ESocialFixture::sql()));
}

void TestDependantsDialog::cleanup()
{
    // A box with no scripted answer, or an answer left unconsumed, fails the test only after its
    // body ran.
    QCOMPARE(m_messages->unexpected(), QStringList());
    QCOMPARE(m_messages->pendingAnswers(), 0);
    m_messages.reset();
    m_db.reset();
}

std::unique_ptr<DependantsDialog> TestDependantsDialog::open()
{
    // The worker's own CPF is passed in because a dependant carrying that same CPF is refused. A
    // failed load yields a null pointer, which the callers' QVERIFY(d) turns into a test failure.
    auto d = std::make_unique<DependantsDialog>(m_db->db(), 2, u"98765432100"_s, u"BRUNO DEPENDENTES"_s);
    if (!d->load())
        return {};
    return d;
}

void TestDependantsDialog::type(DependantsDialog &d, int row, int column, const QString &text)
{
    // Sets the text on the cell's item with no editor opened, so whatever the dialog checks is
    // reached only through the save.
    d.GridDependentes->item(row, column)->setText(text);
}

void TestDependantsDialog::addsAndSaves()
{
    auto d = open();
    QVERIFY(d);
    // The fixture gives worker 2 three dependants, listed in CPF order.
    QCOMPARE(d->GridDependentes->rowCount(), 3);
    QCOMPARE(d->GridDependentes->item(0, DependantsDialog::Nome)->text(), u"VERA DEPENDENTES"_s); // by CPF
    QCOMPARE(qobject_cast<QComboBox *>(d->GridDependentes->cellWidget(0, DependantsDialog::Tipo))->currentData(),
             QVariant(u"99"_s));

    WidgetDriver::click(d->BTNovo);
    QCOMPARE(d->GridDependentes->rowCount(), 4);
    // The masked CPF comes back as its 11 digits, and the lower-case name comes back upper-cased,
    // as the checks after the save show.
    type(*d, 3, DependantsDialog::Cpf, u"318.472.605-35"_s);
    type(*d, 3, DependantsDialog::Nome, u"pedro neto"_s);
    // Read as dd/mm/yyyy, so 05/03/2019 is 5 March 2019.
    type(*d, 3, DependantsDialog::Nascimento, u"05/03/2019"_s);
    auto *tipo = qobject_cast<QComboBox *>(d->GridDependentes->cellWidget(3, DependantsDialog::Tipo));
    tipo->setCurrentIndex(tipo->findData(u"06"_s));
    // One Yes for the save confirmation; its text is checked just after the click.
    m_messages->answerYes();
    WidgetDriver::click(d->BTGrava);
    QCOMPARE(m_messages->last(), u"Confirma a Gravação dos Dependentes ? "_s);
    QCOMPARE(d->result(), int(QDialog::Accepted));

    QList<Dependant> stored;
    QString error;
    // Read through the Dependants store rather than the grid, so the checks are on what reached
    // the table.
    QVERIFY2(Dependants::read(m_db->db(), 2, &stored, &error), qPrintable(error));
    QCOMPARE(stored.size(), 4);
    const Dependant pedro = stored.at(0); // 318... sorts first
    QCOMPARE(pedro.cpf, u"31847260535"_s);
    QCOMPARE(pedro.nome, u"PEDRO NETO"_s);
    QCOMPARE(pedro.nascimento, QDate(2019, 3, 5));
    QCOMPARE(pedro.tipo, u"06"_s);
    // The new row was given no flags, and it is stored with the income-tax flag set and the
    // pension flag clear.
    QVERIFY(pedro.impostoRenda && !pedro.pensao);
}

void TestDependantsDialog::refusals_data()
{
    // Each row edits one cell of the first dependant. The expected message names the dependant
    // concerned, except when the name itself is what is missing.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("invalid CPF") << int(DependantsDialog::Cpf) << u"52998224700"_s << u"VERA DEPENDENTES: CPF inválido."_s;
    QTest::newRow("worker's own CPF") << int(DependantsDialog::Cpf) << u"987.654.321-00"_s
                                      << u"VERA DEPENDENTES: o CPF é o do próprio autônomo."_s;
    // The first row is given a CPF another stored row already holds, and the message names that
    // other row.
    QTest::newRow("repeated CPF") << int(DependantsDialog::Cpf) << u"52998224725"_s
                                  << u"LUCAS DEPENDENTES: CPF repetido na lista."_s;
    QTest::newRow("bad date") << int(DependantsDialog::Nascimento) << u"31/02/2001"_s
                              << u"VERA DEPENDENTES: data de nascimento inválida (dd/mm/aaaa)."_s;
    // A name of one space counts as no name.
    QTest::newRow("no name") << int(DependantsDialog::Nome) << u" "_s << u"Informe o nome do dependente."_s;
    // The first row's type is 99, as addsAndSaves checks, so clearing its description is refused.
    QTest::newRow("type 99 undescribed") << int(DependantsDialog::Descricao) << QString()
                                         << u"VERA DEPENDENTES: descreva a dependência (tipo 99)."_s;
}

void TestDependantsDialog::refusals()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, message);
    auto d = open();
    QVERIFY(d);
    type(*d, 0, column, text); // VERA's row
    WidgetDriver::click(d->BTGrava);
    QCOMPARE(m_messages->lastKind(), u"error"_s);
    QCOMPARE(m_messages->last(), message);
    QCOMPARE(d->result(), int(QDialog::Rejected)); // still open
    // Three rows and the first dependant's stored name remain, so a refused save writes nothing at
    // all.
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM dependentes WHERE Autonomo = 2"_s).toInt(), 3);
    QCOMPARE(m_db->scalar(u"SELECT Nome FROM dependentes WHERE CPF = '39053344705'"_s).toString(),
             u"VERA DEPENDENTES"_s);
}

void TestDependantsDialog::anotherStationsChangeIsKept()
{
    auto d = open();
    QVERIFY(d);
    // Changes another dependant directly in the table after the dialog loaded, as another station
    // would.
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE dependentes SET Nome = 'LUCAS ALTERADO' WHERE CPF = '52998224725'"_s));
    type(*d, 0, DependantsDialog::Nome, u"VERA OUTRA"_s);
    m_messages->answerYes();
    WidgetDriver::click(d->BTGrava);
    // The confirmed save is reported as conflicting. The other station's name stays, and so does
    // the first row's old name, so none of the dialog's edits were written.
    QVERIFY2(m_messages->last().contains(u"alterados por outra estação"_s), qPrintable(m_messages->last()));
    QCOMPARE(m_db->scalar(u"SELECT Nome FROM dependentes WHERE CPF = '52998224725'"_s).toString(),
             u"LUCAS ALTERADO"_s);
    QCOMPARE(m_db->scalar(u"SELECT Nome FROM dependentes WHERE CPF = '39053344705'"_s).toString(),
             u"VERA DEPENDENTES"_s);
}

QTEST_MAIN(TestDependantsDialog)
#include "tst_dependantsdialog.moc"

#include "core/registers/recordcontroller.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The parts of the pattern that need no window and no database.
class TestRecordController : public QObject
{
    Q_OBJECT
private slots:
    void buttons_data();
    void buttons();
    void containsPattern_data();
    void containsPattern();
};

void TestRecordController::buttons_data()
{
    QTest::addColumn<RecordState>("state");
    QTest::addColumn<QString>("visible"); // inclui altera exclui desiste grava filtra imprime, or "-" for no change
    QTest::newRow("browsing") << RecordState::Browsing << u"1110011"_s;
    QTest::newRow("including") << RecordState::Including << u"1001100"_s;
    QTest::newRow("altering") << RecordState::Altering << u"0101100"_s;
    QTest::newRow("deleting") << RecordState::Deleting << u"0010000"_s;
    QTest::newRow("abandoning") << RecordState::Abandoning << u"1110011"_s;
    QTest::newRow("confirming save") << RecordState::ConfirmingSave << u"1110011"_s;
    QTest::newRow("filtering") << RecordState::Filtering << u"1110010"_s;
    QTest::newRow("printing") << RecordState::Printing << u"1110010"_s;
    QTest::newRow("unopened") << RecordState::Unopened << u"-"_s;
}

void TestRecordController::buttons()
{
    QFETCH(RecordState, state);
    QFETCH(QString, visible);
    const auto b = RecordController::buttonsFor(state);
    if (visible == u"-") {
        QVERIFY(!b);
        return;
    }
    QVERIFY(b);
    const QString got = QString::number(b->inclui) + QString::number(b->altera) + QString::number(b->exclui)
                        + QString::number(b->desiste) + QString::number(b->grava) + QString::number(b->filtra)
                        + QString::number(b->imprime);
    QCOMPARE(got, visible);
}

void TestRecordController::containsPattern_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("plain") << u"SILVA"_s << u"%SILVA%"_s;
    QTest::newRow("percent") << u"10%"_s << u"%10!%%"_s;
    QTest::newRow("underscore") << u"A_B"_s << u"%A!_B%"_s;
    QTest::newRow("escape char") << u"OI!"_s << u"%OI!!%"_s;
    QTest::newRow("quote") << u"D'AVILA"_s << u"%D'AVILA%"_s;
}

void TestRecordController::containsPattern()
{
    QFETCH(QString, typed);
    QFETCH(QString, pattern);
    QCOMPARE(RecordController::containsPattern(typed), pattern);
}

QTEST_APPLESS_MAIN(TestRecordController)
#include "tst_recordcontroller.moc"

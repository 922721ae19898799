#include "gui/controls/dateedit.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestDateEdit : public QObject
{
    Q_OBJECT
private slots:
    void readsWhatIsTyped_data();
    void readsWhatIsTyped();
};

void TestDateEdit::readsWhatIsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::newRow("a day") << u"15032019"_s << QDate(2019, 3, 15);
    QTest::newRow("29 February of a leap year") << u"29022024"_s << QDate(2024, 2, 29);
    QTest::newRow("29 February of another year") << u"29022023"_s << QDate();
    QTest::newRow("31 April") << u"31042019"_s << QDate();
    QTest::newRow("month 13") << u"15132019"_s << QDate();
    QTest::newRow("year 0") << u"15030000"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
    QTest::newRow("half typed") << u"1503"_s << QDate();
}

void TestDateEdit::readsWhatIsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    DateEdit edit;
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.date(), date);
    // What setDate shows reads back as the same date.
    if (date.isValid()) {
        edit.setDate(date.addDays(1));
        QCOMPARE(edit.date(), date.addDays(1));
    }
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"

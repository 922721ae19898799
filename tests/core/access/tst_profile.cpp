#include "core/access/profile.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestProfile : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
};

void TestProfile::texts_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << QVariant(0) << u"Administrador"_s;
    QTest::newRow("null") << QVariant() << u"Administrador"_s;
    QTest::newRow("1") << QVariant(1) << u"Supervisor"_s;
    QTest::newRow("9") << QVariant(9) << u"Operador"_s;
    QTest::newRow("5") << QVariant(5) << QString();
}

void TestProfile::texts()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    QCOMPARE(Profile::text(stored), text);
    if (!text.isEmpty()) {
        QVariant back = 42;
        QVERIFY(Profile::fromText(text, &back));
        QCOMPARE(Profile::text(back), text);
    }
    QVariant untouched = 5;
    QVERIFY(!Profile::fromText(u"operador"_s, &untouched));
    QCOMPARE(untouched.toInt(), 5);
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"

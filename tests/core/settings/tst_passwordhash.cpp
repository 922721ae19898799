/*
 * Checks PasswordHash from outside. hash must give a salted Argon2id string that is shorter than
 * storedSize() and never holds the password. verify must accept that form and also the hex cipher
 * form made with Cripto. needsRehash must flag the cipher form and hashes weaker than current
 * limits, and leave empty values and current hashes alone. Each *_data slot builds the rows that
 * the next slot reads one at a time.
 */
#include "core/settings/cripto.h"
#include "core/settings/passwordhash.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPasswordHash : public QObject
{
    Q_OBJECT
private slots:
    void hashIsArgon2idAndSalted();
    void verify_data();
    void verify();
    void needsRehash_data();
    void needsRehash();
};

void TestPasswordHash::hashIsArgon2idAndSalted()
{
    const QString a = PasswordHash::hash(u"SENHA1"_s);
    const QString b = PasswordHash::hash(u"SENHA1"_s);
    QVERIFY(a.startsWith(u"$argon2id$"_s));
    QVERIFY(a != b); // a fresh salt each time
    QVERIFY(a.size() < PasswordHash::storedSize());
    QVERIFY(PasswordHash::isHash(a));
    QVERIFY(!a.contains(u"SENHA1"_s));
}

// Produces the cipher form that verify and needsRehash must still recognise: the password run
// through a default Cripto and returned as hex.
static QString legacy(const QString &password)
{
    Cripto c;
    c.setText(password);
    return c.criptoHex();
}

void TestPasswordHash::verify_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    const QString hashed = PasswordHash::hash(u"SENHA1"_s);
    const QString longOne = u"UMA SENHA BEM COMPRIDA Ç"_s;
    QTest::newRow("hash, right") << hashed << u"SENHA1"_s << true;
    QTest::newRow("hash, wrong") << hashed << u"SENHA2"_s << false;
    // Matching is case-sensitive, and an empty typed password never matches a real hash.
    QTest::newRow("hash, other case") << hashed << u"senha1"_s << false;
    QTest::newRow("hash, empty typed") << hashed << QString() << false;
    QTest::newRow("long password") << PasswordHash::hash(longOne) << longOne << true;
    QTest::newRow("cipher form, right") << legacy(u"SENHA1"_s) << u"SENHA1"_s << true;
    QTest::newRow("cipher form, wrong") << legacy(u"SENHA1"_s) << u"SENHA"_s << false;
    // An empty stored value accepts only an empty typed password and refuses anything else.
    QTest::newRow("empty, empty") << QString() << QString() << true;
    QTest::newRow("empty, typed") << QString() << u"A"_s << false;
    // A string with the Argon2id prefix but unreadable parameters is rejected, not counted as a
    // match.
    QTest::newRow("broken hash") << u"$argon2id$v=19$garbage"_s << QString() << false;
}

void TestPasswordHash::verify()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    // A default-constructed Cripto is the same setup legacy() used, so the cipher-form rows can
    // match.
    Cripto c;
    QCOMPARE(PasswordHash::verify(stored, typed, c), matches);
}

void TestPasswordHash::needsRehash_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("rehash");
    QTest::newRow("cipher form") << legacy(u"SENHA1"_s) << true;
    QTest::newRow("empty stays empty") << QString() << false;
    // A hash made now with today's limits needs no rehash. Only the cipher form and weaker hashes
    // do.
    QTest::newRow("today's hash") << PasswordHash::hash(u"X"_s) << false;
    // Made with the minimum limits: weaker than what is stored today.
    QTest::newRow("weak hash") << u"$argon2id$v=19$m=8,t=1,p=1$c29tZXNhbHRzb21lc2FsdA$"
                                  "dGVzdGhhc2h0ZXN0aGFzaHRlc3RoYXNodGVzdGhhc2g"_s << true;
}

void TestPasswordHash::needsRehash()
{
    QFETCH(QString, stored);
    QFETCH(bool, rehash);
    QCOMPARE(PasswordHash::needsRehash(stored), rehash);
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"

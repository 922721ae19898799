#include "gui/shell/dialogmessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

// The real boxes of the messages seam: which answer Enter gives, and room for the title.
class TestDialogMessages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void enterGivesTheDefaultAnswer_data();
    void enterGivesTheDefaultAnswer();
    void shortTextLeavesRoomForTheTitle();

private:
    // Runs the step on the box once it is up, the box's own loop running meanwhile.
    void whenBoxUp(std::function<void(QMessageBox *)> step);
    DialogMessages m_dialogs;
};

void TestDialogMessages::initTestCase()
{
    QApplication::setApplicationName(u"TOLVERA"_s);
}

void TestDialogMessages::whenBoxUp(std::function<void(QMessageBox *)> step)
{
    auto *poll = new QTimer(this);
    poll->setInterval(20);
    connect(poll, &QTimer::timeout, this, [poll, step] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        step(box);
    });
    poll->start();
}

void TestDialogMessages::enterGivesTheDefaultAnswer_data()
{
    QTest::addColumn<bool>("destructive");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<bool>("answer");
    QTest::newRow("a question") << false << u"&Sim"_s << true;
    QTest::newRow("a destructive question") << true << u"&Não"_s << false;
}

void TestDialogMessages::enterGivesTheDefaultAnswer()
{
    QFETCH(bool, destructive);
    QFETCH(QString, defaultButton);
    QFETCH(bool, answer);
    QString shownDefault;
    whenBoxUp([&](QMessageBox *box) {
        shownDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    const QString text = u"Confirma a Exclusão do Autonomo ? "_s;
    const bool yes = destructive ? m_dialogs.confirmDefaultNo(text) : m_dialogs.confirm(text);
    QCOMPARE(shownDefault, defaultButton);
    QCOMPARE(yes, answer);
}

void TestDialogMessages::shortTextLeavesRoomForTheTitle()
{
    int width = 0, needed = 0;
    whenBoxUp([&](QMessageBox *box) {
        width = box->width();
        // The frame's icon and three buttons beside the title, and its margins.
        needed = box->fontMetrics().horizontalAdvance(box->windowTitle())
                 + 4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 40;
        box->accept();
    });
    m_dialogs.message(u"Backup Efetuado"_s);
    QVERIFY2(width >= needed, qPrintable(u"%1 px wide, %2 needed"_s.arg(width).arg(needed)));
}

QTEST_MAIN(TestDialogMessages)
#include "tst_dialogmessages.moc"

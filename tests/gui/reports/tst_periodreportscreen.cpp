#include "samplereceipts.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "widgetdriver.h"

#include "core/datamodule/tdm.h"
#include "gui/controls/dateedit.h"
#include "gui/controls/keynavigator.h"
#include "gui/reports/reportpreview.h"
#include "gui/reports/telarelauto.h"
#include "gui/reports/telarelorg.h"
#include "gui/reports/telarelproj.h"
#include "gui/shell/backgroundmdiarea.h"
#include "gui/shell/telaprincipal.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The three period report windows: the period boxes, Confirma and Cancela, the
// message for an empty period, the preview with its CSV button, the menu.
class TestPeriodReportScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void dateBox();
    void confirmaPreviewsThePeriod_data();
    void confirmaPreviewsThePeriod();
    void emptyPeriodGivesTheMessage_data();
    void emptyPeriodGivesTheMessage();
    void previewSearchOutlineAndCsv();
    void cancelaCloses();
    void menuOpensAWindowEachTime();

private:
    // Confirma, with the preview replaced by a look at its document.
    int confirm(PeriodReportScreen &w);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessages> m_messages;
    std::unique_ptr<KeyNavigator> m_keys;
    QList<ReportDocument> m_previews;
    QTemporaryDir m_dir;
};

void TestPeriodReportScreen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<TestDatabase>(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, m_db->exec(SampleReceipts::periodSql()));
}

void TestPeriodReportScreen::init()
{
    m_messages = std::make_unique<ScriptedMessages>();
    m_keys = std::make_unique<KeyNavigator>();
    m_previews.clear();
    ReportPreview::setRunner([this](const ReportDocument &doc, QWidget *) {
        m_previews << doc;
        return 0;
    });
}

void TestPeriodReportScreen::cleanup()
{
    ReportPreview::setRunner({});
    m_keys.reset();
    m_messages.reset();
}

void TestPeriodReportScreen::cleanupTestCase()
{
    m_db.reset();
}

int TestPeriodReportScreen::confirm(PeriodReportScreen &w)
{
    const qsizetype before = m_previews.size();
    WidgetDriver::click(w.SpeedButton4);
    return int(m_previews.size() - before);
}

void TestPeriodReportScreen::dateBox()
{
    DateEdit box;
    QCOMPARE(box.shownText(), u"00/00/0000"_s);
    QVERIFY(box.isEmpty());
    QVERIFY(!box.date().isValid());
    WidgetDriver::type(&box, u"05052013"_s);
    QCOMPARE(box.shownText(), u"05/05/2013"_s);
    QCOMPARE(box.date(), QDate(2013, 5, 5));
    box.setDate(QDate(2013, 12, 31));
    QCOMPARE(box.shownText(), u"31/12/2013"_s);
    box.clearDate();
    QCOMPARE(box.shownText(), u"00/00/0000"_s);

    // The calendar drops down on the day in the box; a click on a day fills it.
    box.setDate(QDate(2013, 5, 5));
    box.show();
    box.calendarAction()->trigger();
    auto *popup = box.findChild<QWidget *>(u"calendarPopup"_s);
    QVERIFY(popup && popup->isVisible());
    auto *calendar = popup->findChild<QCalendarWidget *>(u"calendar"_s);
    QCOMPARE(calendar->selectedDate(), QDate(2013, 5, 5));
    emit calendar->clicked(QDate(2013, 5, 20));
    QCOMPARE(box.date(), QDate(2013, 5, 20));
    QTRY_VERIFY(!box.findChild<QWidget *>(u"calendarPopup"_s));
}

void TestPeriodReportScreen::confirmaPreviewsThePeriod_data()
{
    QTest::addColumn<int>("which"); // 0 worker, 1 organization, 2 project
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstGroup");
    QTest::newRow("by worker") << 0 << u" TOLVERA - Relatório de Recibos por Autonomo"_s
                               << u"Relação de Recibos Emitidos por Autonomo"_s << u"ANA LIMA"_s;
    QTest::newRow("by organization") << 1 << u" TOLVERA - Relatório de Recibos por Organização"_s
                                     << u"Relação de Recibos Emitidos por Organização/Empresa"_s << u"ALFA COMERCIO"_s;
    QTest::newRow("by project") << 2 << u" TOLVERA - Relatório de Recibos por Projeto"_s
                                << u"Relação de Recibos Emitidos por Projetos"_s << u"(sem projeto)"_s;
}

void TestPeriodReportScreen::confirmaPreviewsThePeriod()
{
    QFETCH(int, which);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(QString, firstGroup);
    std::unique_ptr<PeriodReportScreen> w;
    if (which == 0)
        w = std::make_unique<TTelaRelAuto>();
    else if (which == 1)
        w = std::make_unique<TTelaRelOrg>();
    else
        w = std::make_unique<TTelaRelProj>();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->EDTData1->shownText(), u"00/00/0000"_s);
    QCOMPARE(w->EDTData2->shownText(), u"00/00/0000"_s);

    // The keyboard alone: Enter moves on to the second date, and there runs the report.
    w->EDTData1->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(w->EDTData1, u"01052013"_s);
    QTest::keyClick(w->EDTData1, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->EDTData2);
    QTest::keyClicks(w->EDTData2, u"31052013"_s);
    QTest::keyClick(w->EDTData2, Qt::Key_Return);
    QCOMPARE(m_previews.size(), 1);
    QVERIFY(m_messages->shown().isEmpty());
    const ReportDocument doc = m_previews.last();
    QCOMPARE(doc.docName, u"Report"_s); // the print job's name
    QCOMPARE(doc.title, title);         // the preview's and the PDF's
    QCOMPARE(doc.orientation, QPageLayout::Landscape);
    QVERIFY(doc.textSearch);
    QVERIFY(doc.outlineAvailable);
    QCOMPARE(doc.outline.first().text, firstGroup);
    QStringList header;
    for (const ReportDocument::Item &item : doc.pages.first().items) {
        if (doc.bands.at(item.band).kind == ReportDocument::BandKind::PageHeader)
            header << item.text;
    }
    QVERIFY(header.contains(title));
    QVERIFY(header.contains(u"Período de 01/05/2013 A 31/05/2013"_s));

    // The boxes keep their dates: a second Confirma runs the same period again.
    QCOMPARE(w->EDTData1->shownText(), u"01/05/2013"_s);
    QCOMPARE(w->EDTData2->shownText(), u"31/05/2013"_s);
    QCOMPARE(confirm(*w), 1);
    QCOMPARE(m_previews.last().pageCount(), doc.pageCount());
}

void TestPeriodReportScreen::emptyPeriodGivesTheMessage_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    const QString none = u"Nenhum Recibo Emitido no Período Desejado"_s;
    QTest::newRow("no receipt") << u"02062013"_s << u"30062013"_s << none;
    QTest::newRow("first date after the second") << u"31052013"_s << u"01052013"_s << none;
    QTest::newRow("both boxes empty") << QString() << QString() << none;
    QTest::newRow("no such day") << u"30022013"_s << u"31052013"_s << u"Data inicial inválida: \"30/02/2013\"."_s;
}

void TestPeriodReportScreen::emptyPeriodGivesTheMessage()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    TTelaRelOrg w;
    w.show();
    if (!from.isEmpty())
        WidgetDriver::type(w.EDTData1, from);
    if (!to.isEmpty())
        WidgetDriver::type(w.EDTData2, to);
    QCOMPARE(confirm(w), 0);
    QCOMPARE(m_messages->texts(), QStringList{message});
    QCOMPARE(m_messages->lastKind(), u"error"_s);
}

void TestPeriodReportScreen::previewSearchOutlineAndCsv()
{
    ReportPreview::setRunner({}); // the real modal preview
    TTelaRelAuto w;
    w.show();
    w.EDTData1->setDate(QDate(2013, 5, 1));
    w.EDTData2->setDate(QDate(2013, 5, 31));
    const QString csv = m_dir.filePath(u"autonomos.csv"_s);
    m_messages->answerText(csv);

    // Looks at the preview once it is open: the click above waits as a hand does.
    bool looked = false;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        poll.stop();
        looked = true;
        QVERIFY(!preview->isOutlineShown());
        preview->findChild<QToolButton *>(u"outlineButton"_s)->click();
        QVERIFY(preview->isOutlineShown());
        auto *tree = preview->findChild<QTreeWidget *>(u"outlineTree"_s);
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(2)->text(0), u"CARLOS SOUZA"_s);

        auto *find = preview->findChild<QLineEdit *>(u"findEdit"_s);
        WidgetDriver::type(find, u"servico e"_s);
        QVERIFY(preview->findNext());
        QCOMPARE(preview->match().page, 0);

        auto *save = preview->findChild<QToolButton *>(u"csvButton"_s);
        QVERIFY(save);
        QCOMPARE(save->text(), u"Salvar CSV"_s);
        WidgetDriver::click(save);
        preview->accept();
    });
    poll.start();
    WidgetDriver::click(w.SpeedButton4);
    QVERIFY(looked);
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().kind, u"saveFile"_s);
    QCOMPARE(m_messages->shown().first().text, u"Salvar CSV"_s);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Autonomo;CPF;Data;"));
    QCOMPARE(bytes.count("\r\n"), 1 + 7);
}

void TestPeriodReportScreen::cancelaCloses()
{
    auto *w = new TTelaRelProj;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TTelaRelProj> alive(w);
    w->show();
    WidgetDriver::click(w->SpeedButton5);
    QTRY_VERIFY(!alive);
}

void TestPeriodReportScreen::menuOpensAWindowEachTime()
{
    TTelaPrincipal main(nullptr);
    main.show();
    main.RelAuto->trigger();
    main.RelAuto->trigger();
    main.RelOrg->trigger();
    main.RelProj->trigger();
    QStringList titles;
    for (QMdiSubWindow *sub : main.mdiArea()->subWindowList())
        titles << sub->widget()->windowTitle();
    QCOMPARE(titles, (QStringList{u" TOLVERA - Relatório de Recibos por Autonomo"_s,
                                  u" TOLVERA - Relatório de Recibos por Autonomo"_s,
                                  u" TOLVERA - Relatório de Recibos por Organização"_s,
                                  u" TOLVERA - Relatório de Recibos por Projeto"_s}));
    // Each window has its own boxes.
    auto windows = main.mdiArea()->subWindowList();
    auto *first = qobject_cast<PeriodReportScreen *>(windows.at(0)->widget());
    auto *second = qobject_cast<PeriodReportScreen *>(windows.at(1)->widget());
    QVERIFY(first && second);
    first->EDTData1->setDate(QDate(2013, 5, 1));
    QCOMPARE(second->EDTData1->shownText(), u"00/00/0000"_s);
}

QTEST_MAIN(TestPeriodReportScreen)
#include "tst_periodreportscreen.moc"

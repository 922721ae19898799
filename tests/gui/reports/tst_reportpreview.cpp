#include "samplereceipts.h"
#include "core/reports/periodreport.h"
#include "scriptedmessages.h"

#include "core/report/maprowsource.h"
#include "gui/reports/reportpageview.h"
#include "gui/reports/reportpreview.h"
#include "gui/controls/keynavigator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The preview window, offscreen: opening, paging, zoom, search, outline, saving.
class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensMaximisedAtRealSize();
    void pagesBackAndForth();
    void zooms();
    void findsTextOnLaterPage();
    void enterSearchesWhileFormsMoveOnEnter();
    void outlineListsGroupsAndShowsTheirPage();
    void receiptOffersNeitherSearchNorOutline();
    void saves_data();
    void saves();

private:
    template<typename T = QToolButton>
    T *child(const QString &name)
    {
        T *w = m_preview->findChild<T *>(name);
        if (!w)
            qWarning() << "no widget" << name;
        return w;
    }
    void click(const QString &name) { QTest::mouseClick(child(name), Qt::LeftButton); }

    // Groups of 20, 30 and 40 rows: three pages, the third group starts on page 2.
    ReportDocument m_doc;
    ReportPreview *m_preview = nullptr;
    ScriptedMessages *m_messages = nullptr;
    QTemporaryDir m_dir;
};

void TestReportPreview::init()
{
    m_messages = new ScriptedMessages;
    m_doc = PeriodReport::build(PeriodReport::Kind::Worker, SampleReceipts::period()).run(MapRowSource(SampleReceipts::rows({20, 30, 40})));
    QCOMPARE(m_doc.pageCount(), 3);
    m_preview = new ReportPreview(m_doc);
    m_preview->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_preview));
}

void TestReportPreview::cleanup()
{
    delete m_preview;
    m_preview = nullptr;
    delete m_messages;
    m_messages = nullptr;
}

void TestReportPreview::opensMaximisedAtRealSize()
{
    QVERIFY(m_preview->isModal());
    QVERIFY(m_preview->windowState() & Qt::WindowMaximized);
    QCOMPARE(m_preview->page(), 0);
    QCOMPARE(m_preview->zoom(), 1.0);
    QCOMPARE(child<QLabel>(u"zoomLabel"_s)->text(), u"100 %"_s);
    QCOMPARE(child<QLabel>(u"pageCountLabel"_s)->text().trimmed(), u"de 3"_s);
    // Real size: 297 mm across at the screen's resolution.
    auto *view = child<ReportPageView>(u"pageView"_s);
    QCOMPARE(view->width(), qRound(297 / 25.4 * view->logicalDpiX()));
    QVERIFY(!child<QTreeWidget>(u"outlineTree"_s)->isVisible());
    QVERIFY(child<QLineEdit>(u"findEdit"_s)->isVisible());

    // The page is drawn: the header rule at 6.35 + 20.4 mm crosses the page in black.
    const QImage shot = view->grab().toImage();
    const int y = qRound((6.35 + 20.4) / 25.4 * view->logicalDpiY());
    int dark = 0; // columns where the rows around the rule hold about a pixel of ink
    for (int x = 0; x < shot.width(); ++x) {
        int ink = 0;
        for (int dy = -1; dy <= 1; ++dy)
            ink += 255 - qGray(shot.pixel(x, y + dy));
        dark += ink >= 180 ? 1 : 0;
    }
    QVERIFY2(dark > shot.width() * 0.9, qPrintable(QString::number(dark)));
}

void TestReportPreview::pagesBackAndForth()
{
    QVERIFY(!child(u"firstButton"_s)->isEnabled());
    QVERIFY(!child(u"previousButton"_s)->isEnabled());
    click(u"nextButton"_s);
    QCOMPARE(m_preview->page(), 1);
    QCOMPARE(child<QSpinBox>(u"pageBox"_s)->value(), 2);
    click(u"lastButton"_s);
    QCOMPARE(m_preview->page(), 2);
    QVERIFY(!child(u"nextButton"_s)->isEnabled());
    QVERIFY(!child(u"lastButton"_s)->isEnabled());
    click(u"previousButton"_s);
    QCOMPARE(m_preview->page(), 1);
    click(u"firstButton"_s);
    QCOMPARE(m_preview->page(), 0);
    child<QSpinBox>(u"pageBox"_s)->setValue(3);
    QCOMPARE(m_preview->page(), 2);
    QTest::keyClick(m_preview, Qt::Key_PageUp);
    QCOMPARE(m_preview->page(), 1);
}

void TestReportPreview::zooms()
{
    auto *view = child<ReportPageView>(u"pageView"_s);
    const double real = 297 / 25.4 * view->logicalDpiX();
    click(u"zoomInButton"_s);
    QCOMPARE(child<QLabel>(u"zoomLabel"_s)->text(), u"125 %"_s);
    QCOMPARE(view->width(), qRound(real * 1.25));
    click(u"zoomOutButton"_s);
    click(u"zoomOutButton"_s);
    QCOMPARE(child<QLabel>(u"zoomLabel"_s)->text(), u"75 %"_s);
    QCOMPARE(view->width(), qRound(real * 0.75));
    for (int i = 0; i < 10; ++i)
        click(u"zoomOutButton"_s);
    QCOMPARE(child<QLabel>(u"zoomLabel"_s)->text(), u"25 %"_s);
    QVERIFY(!child(u"zoomOutButton"_s)->isEnabled());
}

void TestReportPreview::findsTextOnLaterPage()
{
    // AUTONOMO 03's heading is the only one, at the foot of page 2.
    QTest::keyClicks(child<QLineEdit>(u"findEdit"_s), u"autonomo 03"_s);
    click(u"findButton"_s);
    QCOMPARE(m_preview->page(), 1);
    const ReportDocument::Match m = m_preview->match();
    QCOMPARE(m.page, 1);
    auto *view = child<ReportPageView>(u"pageView"_s);
    QCOMPARE(view->mark(), m_doc.matchRect(m));

    // The mark is painted over the found word, and the word is scrolled into sight.
    QVERIFY(QTest::qWaitFor([&] { return view->visibleRegion().contains(view->toWidget(view->mark().center()).toPoint()); }));
    const QImage shot = view->grab().toImage();
    const QPoint inMark = view->toWidget(view->mark().topLeft() + QPointF(0.3, 0.3)).toPoint();
    const QRgb pixel = shot.pixel(inMark);
    QVERIFY2(qRed(pixel) > 200 && qBlue(pixel) < 200, qPrintable(QString::number(pixel, 16)));

    // Again: no other match, so the same one comes back from the start.
    click(u"findButton"_s);
    QCOMPARE(m_preview->match(), m);

    // A text that is on every page walks through the pages.
    auto *edit = child<QLineEdit>(u"findEdit"_s);
    edit->setText(u"Página"_s);
    QList<int> pages;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(m_preview->findNext());
        pages << m_preview->page();
    }
    QCOMPARE(pages, (QList<int>{0, 1, 2, 0}));

    edit->setText(u"nada disso"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!m_preview->match().isValid());
    QVERIFY(view->mark().isEmpty());
    QCOMPARE(child<QLabel>(u"statusLabel"_s)->text(), u"Texto não encontrado: \"nada disso\""_s);
    QCOMPARE(m_messages->count(), 0);
}

// The program moves between fields on Enter; the preview's search box keeps
// Enter for the search.
void TestReportPreview::enterSearchesWhileFormsMoveOnEnter()
{
    KeyNavigator keys;
    m_preview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_preview));
    auto *edit = child<QLineEdit>(u"findEdit"_s);
    edit->setFocus();
    QTest::keyClicks(edit, u"autonomo 03"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_preview->page(), 1);
    QVERIFY(m_preview->match().isValid());
    QCOMPARE(QApplication::focusWidget(), edit);
}

void TestReportPreview::outlineListsGroupsAndShowsTheirPage()
{
    auto *tree = child<QTreeWidget>(u"outlineTree"_s);
    QVERIFY(!tree->isVisible());
    click(u"outlineButton"_s);
    QVERIFY(tree->isVisible());
    QVERIFY(m_preview->isOutlineShown());

    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0);
    QCOMPARE(names, (QStringList{u"AUTONOMO 01"_s, u"AUTONOMO 02"_s, u"AUTONOMO 03"_s}));

    QTreeWidgetItem *third = tree->topLevelItem(2);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(third).center());
    QCOMPARE(m_preview->page(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    QCOMPARE(m_preview->page(), 0);

    click(u"outlineButton"_s);
    QVERIFY(!tree->isVisible());
}

void TestReportPreview::receiptOffersNeitherSearchNorOutline()
{
    Report receipt;
    receipt.setDocName(u"Cadastro das Contas Bancárias"_s);
    receipt.pageHeader().setHeight(269.3).add(ReportItem::text({2.1, 1.9, 137.1, 5.8}, u"RECIBO"_s));
    ReportPreview preview(receipt.run());
    preview.open();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QVERIFY(preview.windowState() & Qt::WindowMaximized);
    QVERIFY(!preview.findChild<QLineEdit *>(u"findEdit"_s)->isVisible());
    QVERIFY(!preview.findChild<QToolButton *>(u"findButton"_s)->isVisible());
    QVERIFY(!preview.findChild<QToolButton *>(u"outlineButton"_s)->isVisible());
    QVERIFY(preview.findChild<QToolButton *>(u"printButton"_s)->isVisible());
    QVERIFY(!preview.findChild<QToolButton *>(u"nextButton"_s)->isEnabled());
    preview.setOutlineShown(true);
    QVERIFY(!preview.isOutlineShown());
}

void TestReportPreview::saves_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("answer"); // the path the save dialog gives; empty: cancelled
    QTest::addColumn<QString>("written"); // the file expected; empty: none
    QTest::addColumn<QString>("error");   // the error box expected
    QTest::newRow("pdf") << u"pdfButton"_s << u"r.pdf"_s << u"r.pdf"_s << QString();
    QTest::newRow("pdf, suffix added") << u"pdfButton"_s << u"r"_s << u"r.pdf"_s << QString();
    QTest::newRow("text") << u"textButton"_s << u"r.txt"_s << u"r.txt"_s << QString();
    QTest::newRow("cancelled") << u"pdfButton"_s << QString() << QString() << QString();
    // Why, in Portuguese first, the system's words after it.
    QTest::newRow("pdf, no folder") << u"pdfButton"_s << u"no/such/r.pdf"_s << QString()
                                    << u"Não foi possível gravar o arquivo %1/no/such/r.pdf: a pasta %1/no/such não "
                                       u"existe.\rNo such file or directory"_s;
    QTest::newRow("text, no folder") << u"textButton"_s << u"no/such/r.txt"_s << QString()
                                     << u"Não foi possível gravar o arquivo %1/no/such/r.txt: a pasta %1/no/such não "
                                        u"existe.\rNo such file or directory"_s;
}

void TestReportPreview::saves()
{
    QFETCH(QString, button);
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, error);
    QTemporaryDir dir;
    if (answer.isEmpty())
        m_messages->answerCancel();
    else
        m_messages->answerText(dir.filePath(answer));
    click(button);

    QCOMPARE(m_messages->shown().first().kind, u"saveFile"_s);
    QCOMPARE(m_messages->shown().first().text, button == u"pdfButton"_s ? u"Salvar PDF"_s : u"Salvar Texto"_s);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), written.isEmpty() ? QStringList() : QStringList{written});
    if (!error.isEmpty()) {
        QCOMPARE(m_messages->lastKind(), u"error"_s);
        QCOMPARE(m_messages->last(), error.arg(dir.path()));
    } else {
        QCOMPARE(m_messages->count(), 1);
    }
    if (written.endsWith(u".pdf"_s)) {
        QProcess info;
        info.start(u"pdfinfo"_s, {dir.filePath(written)});
        QVERIFY(info.waitForFinished());
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(u"Pages: +3\\n"_s)));
    } else if (written.endsWith(u".txt"_s)) {
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QCOMPARE(text.count(u'\f'), 2);
        QVERIFY(text.contains(u"Página 3 de 3"_s));
    }
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"

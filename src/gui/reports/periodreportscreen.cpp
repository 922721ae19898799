#include "gui/reports/periodreportscreen.h"

#include "core/datamodule/tdm.h"
#include "core/messages.h"
#include "gui/controls/dateedit.h"
#include "gui/controls/keynavigator.h"
#include "gui/controls/windowlayout.h"
#include "gui/reports/reportpreview.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

using namespace Qt::StringLiterals;

PeriodReportScreen::PeriodReportScreen(PeriodReport::Kind kind, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_job(kind, TDM::myDbName)
{
    setWindowTitle(caption);
    QFont tahoma;
    tahoma.setFamilies({u"Tahoma"_s, u"Liberation Sans"_s});
    tahoma.setPointSize(8);
    setFont(tahoma);
    setFixedSize(420, 142);

    GroupBox1 = new QGroupBox(u" Período do Relatório "_s, this);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    GroupBox1->setGeometry(8, 8, 404, 62);
    EDTData1 = new DateEdit(GroupBox1);
    EDTData1->setObjectName(u"EDTData1"_s);
    EDTData1->setGeometry(44, 26, 140, 23);
    Label1 = new QLabel(u" A "_s, GroupBox1);
    Label1->setObjectName(u"Label1"_s);
    Label1->setGeometry(188, 29, 28, 16);
    Label1->setAlignment(Qt::AlignCenter);
    EDTData2 = new DateEdit(GroupBox1);
    EDTData2->setObjectName(u"EDTData2"_s);
    EDTData2->setGeometry(220, 26, 140, 23);

    SpeedButton4 = new QPushButton(u"Confirma"_s, this);
    SpeedButton4->setObjectName(u"SpeedButton4"_s);
    SpeedButton4->setGeometry(112, 80, 91, 31);
    connect(SpeedButton4, &QPushButton::clicked, this, &PeriodReportScreen::confirm);
    SpeedButton5 = new QPushButton(u"Cancela"_s, this);
    SpeedButton5->setObjectName(u"SpeedButton5"_s);
    SpeedButton5->setGeometry(217, 80, 91, 31);
    connect(SpeedButton5, &QPushButton::clicked, this, &PeriodReportScreen::cancel);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, height() - 20, width(), 20);

    setTabOrder(EDTData1, EDTData2);
    setTabOrder(EDTData2, SpeedButton4);
    setTabOrder(SpeedButton4, SpeedButton5);
    // Enter moves from the first date to the second, and there runs the report.
    KeyNavigator::enableFor(this);
    KeyNavigator::setEnterButton(EDTData2, SpeedButton4);
}

void PeriodReportScreen::confirm()
{
    StatusBar1->showMessage(u"Lendo os recibos do período..."_s);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The rows are read once and kept in a file; each page is laid out as it is shown.
    const PeriodReportJob::Status status =
        m_job.run(EDTData1->shownText(), EDTData2->shownText(), PeriodReportJob::Reading::Streamed);
    QString error = m_job.error();
    std::shared_ptr<ReportPages> pages;
    if (status == PeriodReportJob::Status::Ready)
        pages = m_job.pages(&error);
    QApplication::restoreOverrideCursor();
    StatusBar1->clearMessage();
    if (!pages) {
        messages().error(error);
        return;
    }
    const ReportPreview::Export csv = ReportPreview::Export::csv(
        [this](const QString &path, QString *error) { return m_job.writeCsv(path, error); });
    ReportPreview::run(std::move(pages), {csv}, this);
}

void PeriodReportScreen::cancel()
{
    close();
}

void PeriodReportScreen::setVisible(bool visible)
{
    settleLayoutBeforeShow(this, visible); // shown on its own, not in the MDI area
    QWidget::setVisible(visible);
}

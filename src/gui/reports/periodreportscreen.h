#pragma once

#include "core/reports/periodreportjob.h"

#include <QWidget>

class DateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;

// The window of a period report: the period in two date boxes, "Confirma" reads
// the receipts and opens the preview, "Cancela" closes. The boxes keep their dates
// between runs; each window has its own receipts.
class PeriodReportScreen : public QWidget
{
    Q_OBJECT
public:
    PeriodReportScreen(PeriodReport::Kind kind, const QString &caption, QWidget *parent = nullptr);

    PeriodReport::Kind kind() const { return m_job.kind(); }
    const PeriodReportJob &job() const { return m_job; }

    QGroupBox *GroupBox1;
    DateEdit *EDTData1, *EDTData2;
    QLabel *Label1; // " A "
    QPushButton *SpeedButton4, *SpeedButton5;
    QStatusBar *StatusBar1;

public slots:
    void confirm(); // SpeedButton4, "Confirma"
    void cancel();  // SpeedButton5, "Cancela"

protected:
    void setVisible(bool visible) override;

private:
    PeriodReportJob m_job;
};

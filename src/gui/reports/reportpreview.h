#pragma once

#include "core/report/reportpages.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QSpinBox;
class QLineEdit;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ReportPageView;

// The modal screen preview: maximised, real size (100 %) at start, page by page.
// Prints, saves as PDF or as fixed-width text; for reports that offer them, finds
// texts and shows the outline of groups (hidden until asked for).
// Use exec() (or ReportPreview::run) in the program; tests may call open() and
// drive it without blocking.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    // Another way to save what the preview shows, as a button beside "Salvar Texto":
    // write() gets the path the user chose and says why it failed.
    struct Export
    {
        QString name;    // the button's object name
        QString caption; // "Salvar CSV"
        QString filter;  // "Arquivos CSV (*.csv)"
        QString suffix;  // ".csv"
        std::function<bool(const QString &path, QString *error)> write;

        // The reports' "Salvar CSV" button.
        static Export csv(std::function<bool(const QString &path, QString *error)> write)
        {
            return {QStringLiteral("csvButton"), QStringLiteral("Salvar CSV"), QStringLiteral("Arquivos CSV (*.csv)"),
                    QStringLiteral(".csv"), std::move(write)};
        }
    };

    explicit ReportPreview(const ReportDocument &document, QWidget *parent = nullptr);
    // Pages laid out as they are shown, searched or printed.
    explicit ReportPreview(std::shared_ptr<ReportPages> pages, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Opens the modal preview and returns when it closes.
    static int run(const ReportDocument &document, QWidget *parent = nullptr);
    // The same with more ways to save. A test runner sees the document only.
    static int run(const ReportDocument &document, const QList<Export> &exports, QWidget *parent = nullptr);
    static int run(std::shared_ptr<ReportPages> pages, const QList<Export> &exports, QWidget *parent = nullptr);
    void addExport(const Export &exportAs);
    // Tests replace the modal preview of run() with their own look at the document.
    using Runner = std::function<int(const ReportDocument &, QWidget *)>;
    static void setRunner(Runner runner);

    // The report's paper, names and outline; pages laid out as asked for are not in it.
    const ReportDocument &document() const { return m_doc; }
    int page() const; // 0-based
    double zoom() const;
    ReportDocument::Match match() const { return m_match; }
    bool isOutlineShown() const;

public slots:
    void showPage(int page);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void setZoom(double zoom);
    // Finds the search box's text after the last match, wrapping to the start.
    bool findNext();
    void setOutlineShown(bool shown);
    void print();
    void savePdf();
    void saveText();
    void saveAs(const Export &exportAs);

private:
    QToolButton *button(const QString &name, const QString &caption, const QString &tip);
    QToolBar *buildPageBar();
    QToolBar *buildViewBar();
    void buildPages();
    void connectControls();
    void buildOutline();
    void outlineClicked(QTreeWidgetItem *item);
    void scrollTo(const QRectF &mm);
    void updateState();
    QString suggestedName(const QString &suffix) const;
    QString askPath(const QString &caption, const QString &filter, const QString &suffix) const;

    std::shared_ptr<ReportPages> m_pages;
    const ReportDocument &m_doc; // m_pages' frame
    ReportDocument::Match m_match;
    QString m_matchText;
    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSplitter *m_splitter = nullptr;
    QTreeWidget *m_outline = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
    QToolButton *m_zoomIn = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QToolButton *m_outlineButton = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_status = nullptr;
    QToolBar *m_bar = nullptr;
    QAction *m_exportsEnd = nullptr; // the exports go before it
};

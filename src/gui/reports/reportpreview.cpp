#include "gui/reports/reportpreview.h"

#include <QGuiApplication>
#include <QScreen>

#include "core/messages.h"
#include "gui/reports/reportpageview.h"
#include "gui/reports/reportprinter.h"
#include "core/report/reportrenderer.h"
#include "core/report/reporttextwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array zoomSteps{0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
constexpr int pageRole = Qt::UserRole;
constexpr int topRole = Qt::UserRole + 1;

} // namespace

ReportPreview::ReportPreview(const ReportDocument &document, QWidget *parent)
    : ReportPreview(std::make_shared<WholePages>(document), parent)
{
}

ReportPreview::ReportPreview(std::shared_ptr<ReportPages> pages, QWidget *parent)
    : QDialog(parent)
    , m_pages(std::move(pages))
    , m_doc(m_pages->frame())
{
    setObjectName(u"ReportPreview"_s);
    setWindowTitle(m_doc.shownTitle().isEmpty() ? u"Visualização de Impressão"_s
                                                : u"Visualização de Impressão - %1"_s.arg(m_doc.shownTitle()));
    setModal(true);
    setSizeGripEnabled(true);

    QToolBar *bar = buildPageBar();
    QToolBar *viewBar = buildViewBar();
    buildPages();

    m_status = new QLabel(this);
    m_status->setObjectName(u"statusLabel"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(viewBar);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_status);

    connectControls();
    updateState();
    // The minimum size is known before the window exists, so it is given once.
    layout->activate();
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Without a window manager "maximised" means nothing: take the screen anyway.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

ReportPreview::~ReportPreview() = default;

QToolBar *ReportPreview::buildPageBar()
{
    auto *bar = new QToolBar(this);
    m_bar = bar;
    bar->setObjectName(u"toolBar"_s);
    bar->addWidget(button(u"printButton"_s, u"Imprimir"_s, u"Imprimir o relatório"_s));
    bar->addWidget(button(u"pdfButton"_s, u"Salvar PDF"_s, u"Salvar o relatório em PDF"_s));
    bar->addWidget(button(u"textButton"_s, u"Salvar Texto"_s, u"Salvar o relatório como texto"_s));
    m_exportsEnd = bar->addSeparator();
    m_first = button(u"firstButton"_s, u"Primeira"_s, u"Primeira página"_s);
    m_previous = button(u"previousButton"_s, u"Anterior"_s, u"Página anterior"_s);
    m_next = button(u"nextButton"_s, u"Próxima"_s, u"Próxima página"_s);
    m_last = button(u"lastButton"_s, u"Última"_s, u"Última página"_s);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(u"pageBox"_s);
    m_pageBox->setRange(1, std::max(1, m_pages->pageCount()));
    m_pageBox->setPrefix(u"Página "_s);
    m_pageBox->setKeyboardTracking(false);
    m_pageCount = new QLabel(u" de %1 "_s.arg(m_pages->pageCount()), this);
    m_pageCount->setObjectName(u"pageCountLabel"_s);
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(m_pageBox);
    bar->addWidget(m_pageCount);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSeparator();
    bar->addWidget(button(u"closeButton"_s, u"Fechar"_s, u"Fechar a visualização"_s));

    return bar;
}

QToolBar *ReportPreview::buildViewBar()
{
    // A second row, so that both fit a small screen without hiding buttons.
    auto *viewBar = new QToolBar(this);
    viewBar->setObjectName(u"viewBar"_s);
    m_zoomOut = button(u"zoomOutButton"_s, u"Diminuir Zoom"_s, u"Diminuir o zoom"_s);
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(u"zoomLabel"_s);
    m_zoomLabel->setMinimumWidth(fontMetrics().horizontalAdvance(u" 400 % "_s));
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomIn = button(u"zoomInButton"_s, u"Aumentar Zoom"_s, u"Aumentar o zoom"_s);
    viewBar->addWidget(m_zoomOut);
    viewBar->addWidget(m_zoomLabel);
    viewBar->addWidget(m_zoomIn);

    QAction *separator = viewBar->addSeparator();
    m_outlineButton = button(u"outlineButton"_s, u"Índice"_s, u"Mostrar ou esconder o índice dos grupos"_s);
    m_outlineButton->setCheckable(true);
    QAction *outlineAction = viewBar->addWidget(m_outlineButton);
    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(u"findEdit"_s);
    m_findEdit->setPlaceholderText(u"Texto a localizar"_s);
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setFixedWidth(220);
    QToolButton *find = button(u"findButton"_s, u"Localizar"_s, u"Localizar o texto (F3 para o próximo)"_s);
    QAction *findEditAction = viewBar->addWidget(m_findEdit);
    QAction *findAction = viewBar->addWidget(find);
    separator->setVisible(m_doc.outlineAvailable || m_doc.textSearch);
    outlineAction->setVisible(m_doc.outlineAvailable);
    findEditAction->setVisible(m_doc.textSearch);
    findAction->setVisible(m_doc.textSearch);

    return viewBar;
}

void ReportPreview::buildPages()
{
    m_view = new ReportPageView(*m_pages, this);
    m_view->setObjectName(u"pageView"_s);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"pageScroll"_s);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);

    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(u"outlineTree"_s);
    m_outline->setHeaderHidden(true);
    m_outline->setColumnCount(1);
    m_outline->hide();
    buildOutline();

    m_splitter = new QSplitter(this);
    m_splitter->setObjectName(u"splitter"_s);
    m_splitter->addWidget(m_outline);
    m_splitter->addWidget(m_scroll);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({260, 1000});
}

void ReportPreview::connectControls()
{
    connect(findChild<QToolButton *>(u"printButton"_s), &QToolButton::clicked, this, &ReportPreview::print);
    connect(findChild<QToolButton *>(u"pdfButton"_s), &QToolButton::clicked, this, &ReportPreview::savePdf);
    connect(findChild<QToolButton *>(u"textButton"_s), &QToolButton::clicked, this, &ReportPreview::saveText);
    connect(findChild<QToolButton *>(u"closeButton"_s), &QToolButton::clicked, this, &QDialog::accept);
    connect(m_first, &QToolButton::clicked, this, &ReportPreview::firstPage);
    connect(m_previous, &QToolButton::clicked, this, &ReportPreview::previousPage);
    connect(m_next, &QToolButton::clicked, this, &ReportPreview::nextPage);
    connect(m_last, &QToolButton::clicked, this, &ReportPreview::lastPage);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) { showPage(value - 1); });
    connect(m_zoomIn, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    connect(m_zoomOut, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    connect(m_outlineButton, &QToolButton::toggled, this, &ReportPreview::setOutlineShown);
    connect(findChild<QToolButton *>(u"findButton"_s), &QToolButton::clicked, this, &ReportPreview::findNext);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::findNext);
    connect(m_outline, &QTreeWidget::itemClicked, this, &ReportPreview::outlineClicked);
    connect(m_outline, &QTreeWidget::itemActivated, this, &ReportPreview::outlineClicked);

    auto shortcut = [this](QKeySequence key, auto slot) {
        connect(new QShortcut(key, this), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_PageDown), &ReportPreview::nextPage);
    shortcut(QKeySequence(Qt::Key_PageUp), &ReportPreview::previousPage);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportPreview::firstPage);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_End), &ReportPreview::lastPage);
    shortcut(QKeySequence::ZoomIn, &ReportPreview::zoomIn);
    shortcut(QKeySequence::ZoomOut, &ReportPreview::zoomOut);
    if (m_doc.textSearch) {
        shortcut(QKeySequence::Find, [this] { m_findEdit->setFocus(); m_findEdit->selectAll(); });
        shortcut(QKeySequence(Qt::Key_F3), &ReportPreview::findNext);
    }
}

namespace {
ReportPreview::Runner s_runner;
}

void ReportPreview::setRunner(Runner runner)
{
    s_runner = std::move(runner);
}

int ReportPreview::run(const ReportDocument &document, QWidget *parent)
{
    return run(document, {}, parent);
}

int ReportPreview::run(const ReportDocument &document, const QList<Export> &exports, QWidget *parent)
{
    return run(std::make_shared<WholePages>(document), exports, parent);
}

int ReportPreview::run(std::shared_ptr<ReportPages> pages, const QList<Export> &exports, QWidget *parent)
{
    if (s_runner)
        return s_runner(pages->whole(), parent);
    ReportPreview preview(std::move(pages), parent);
    for (const Export &e : exports)
        preview.addExport(e);
    return preview.exec();
}

void ReportPreview::addExport(const Export &exportAs)
{
    QToolButton *b = button(exportAs.name, exportAs.caption, exportAs.caption);
    m_bar->insertWidget(m_exportsEnd, b);
    connect(b, &QToolButton::clicked, this, [this, exportAs] { saveAs(exportAs); });
}

QToolButton *ReportPreview::button(const QString &name, const QString &caption, const QString &tip)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

int ReportPreview::page() const
{
    return m_view->page();
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

bool ReportPreview::isOutlineShown() const
{
    return !m_outline->isHidden();
}

void ReportPreview::showPage(int page)
{
    page = std::clamp(page, 0, std::max(0, m_pages->pageCount() - 1));
    if (page != m_view->page()) {
        m_view->setPage(page);
        m_scroll->verticalScrollBar()->setValue(0);
    }
    updateState();
}

void ReportPreview::firstPage()
{
    showPage(0);
}

void ReportPreview::previousPage()
{
    showPage(page() - 1);
}

void ReportPreview::nextPage()
{
    showPage(page() + 1);
}

void ReportPreview::lastPage()
{
    showPage(m_pages->pageCount() - 1);
}

void ReportPreview::setZoom(double zoom)
{
    m_view->setZoom(std::clamp(zoom, zoomSteps.front(), zoomSteps.back()));
    if (m_match.isValid() && m_match.page == page())
        scrollTo(m_view->mark());
    updateState();
}

void ReportPreview::zoomIn()
{
    for (double step : zoomSteps) {
        if (step > zoom() + 1e-9) {
            setZoom(step);
            return;
        }
    }
}

void ReportPreview::zoomOut()
{
    for (auto it = zoomSteps.rbegin(); it != zoomSteps.rend(); ++it) {
        if (*it < zoom() - 1e-9) {
            setZoom(*it);
            return;
        }
    }
}

bool ReportPreview::findNext()
{
    const QString text = m_findEdit->text();
    if (text != m_matchText) {
        m_match = {};
        m_matchText = text;
    }
    ReportDocument::Match found = m_pages->find(text, m_match);
    if (!found.isValid() && m_match.isValid())
        found = m_pages->find(text); // past the last one: again from the start
    m_match = found;
    if (!found.isValid()) {
        m_view->setMark({});
        m_status->setText(text.isEmpty() ? QString() : u"Texto não encontrado: \"%1\""_s.arg(text));
        return false;
    }
    showPage(found.page);
    const QRectF where = m_pages->matchRect(found);
    m_view->setMark(where);
    scrollTo(where);
    m_status->setText(u"\"%1\" encontrado na página %2"_s.arg(text).arg(found.page + 1));
    return true;
}

void ReportPreview::scrollTo(const QRectF &mm)
{
    if (mm.isEmpty())
        return;
    const QPointF centre = m_view->toWidget(mm.center());
    m_scroll->ensureVisible(qRound(centre.x()), qRound(centre.y()), 100, 100);
}

void ReportPreview::buildOutline()
{
    const bool nested = std::any_of(m_doc.outline.cbegin(), m_doc.outline.cend(),
                                    [](const ReportDocument::OutlineNode &n) { return n.level > 0; });
    m_outline->setRootIsDecorated(nested);
    QList<QTreeWidgetItem *> parents;
    for (const ReportDocument::OutlineNode &node : m_doc.outline) {
        auto *item = new QTreeWidgetItem({node.text.isEmpty() ? u"(em branco)"_s : node.text});
        item->setData(0, pageRole, node.page);
        item->setData(0, topRole, node.top);
        item->setToolTip(0, u"Página %1"_s.arg(node.page + 1));
        parents.resize(node.level);
        if (node.level > 0 && !parents.isEmpty() && parents.last())
            parents.last()->addChild(item);
        else
            m_outline->addTopLevelItem(item);
        parents.append(item);
    }
}

void ReportPreview::outlineClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    showPage(item->data(0, pageRole).toInt());
    const double top = item->data(0, topRole).toDouble();
    m_scroll->verticalScrollBar()->setValue(qRound(m_view->toWidget(QPointF(0, top)).y()));
}

void ReportPreview::setOutlineShown(bool shown)
{
    if (!m_doc.outlineAvailable)
        shown = false;
    m_outline->setVisible(shown);
    if (shown && m_splitter->sizes().value(0) == 0) {
        const int total = std::max(m_splitter->width(), 400);
        m_splitter->setSizes({total / 4, total - total / 4});
    }
    if (m_outlineButton->isChecked() != shown)
        m_outlineButton->setChecked(shown);
}

void ReportPreview::updateState()
{
    const int p = page();
    const int last = m_pages->pageCount() - 1;
    m_first->setEnabled(p > 0);
    m_previous->setEnabled(p > 0);
    m_next->setEnabled(p < last);
    m_last->setEnabled(p < last);
    {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(p + 1);
    }
    m_zoomIn->setEnabled(zoom() < zoomSteps.back() - 1e-9);
    m_zoomOut->setEnabled(zoom() > zoomSteps.front() + 1e-9);
    m_zoomLabel->setText(u"%1 %"_s.arg(qRound(zoom() * 100)));
}

QString ReportPreview::suggestedName(const QString &suffix) const
{
    // A document with a file name of its own (a receipt) goes to the documents folder.
    if (!m_doc.fileName.isEmpty())
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(m_doc.fileName + suffix);
    QString name = m_doc.shownTitle().isEmpty() ? u"relatorio"_s : m_doc.shownTitle();
    for (QChar &c : name) {
        if (u"\\/:*?\"<>|"_s.contains(c))
            c = u'_';
    }
    return name + suffix;
}

void ReportPreview::print()
{
    ReportPrinter::print(*m_pages, this);
}

QString ReportPreview::askPath(const QString &caption, const QString &filter, const QString &suffix) const
{
    QString path = messages().saveFile(caption, filter, suggestedName(suffix));
    // A name typed without an extension gets the format's own.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += suffix;
    return path;
}

void ReportPreview::savePdf()
{
    saveAs({u"pdfButton"_s, u"Salvar PDF"_s, u"Arquivos PDF (*.pdf)"_s, u".pdf"_s,
            [this](const QString &path, QString *error) { return ReportRenderer::writePdf(*m_pages, path, error); }});
}

void ReportPreview::saveText()
{
    saveAs({u"textButton"_s, u"Salvar Texto"_s, u"Arquivos de texto (*.txt)"_s, u".txt"_s,
            [this](const QString &path, QString *error) { return ReportTextWriter::write(*m_pages, path, error); }});
}

void ReportPreview::saveAs(const Export &exportAs)
{
    const QString path = askPath(exportAs.caption, exportAs.filter, exportAs.suffix);
    if (path.isEmpty())
        return;
    QString error;
    if (!exportAs.write(path, &error)) {
        messages().error(error);
        return;
    }
    m_status->setText(u"Arquivo gravado: %1"_s.arg(path));
}

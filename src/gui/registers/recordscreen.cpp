#include "gui/registers/recordscreen.h"

#include "gui/controls/dbnumericedit.h"

#include "core/db/query.h"
#include "gui/controls/datagrid.h"
#include "gui/controls/exitwatcher.h"
#include "gui/controls/toolicons.h"
#include "gui/controls/keynavigator.h"
#include "gui/controls/windowlayout.h"

#include <QAction>
#include <QCloseEvent>

#include <algorithm>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

RecordScreen::RecordScreen(QWidget *parent) : QWidget(parent)
{
    QFont tahoma;
    tahoma.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    tahoma.setPointSize(8);
    setFont(tahoma);
    resize(683, 469);
    KeyNavigator::enableFor(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PnBotoes = new QFrame(this);
    PnBotoes->setObjectName(QStringLiteral("PnBotoes"));
    PnBotoes->setFixedHeight(28);
    PnBotoes->setFrameShape(QFrame::Panel);
    PnBotoes->setFrameShadow(QFrame::Sunken);
    BTInclui = toolButton("BTInclui", ToolIcons::include(), QStringLiteral("Inlcui Registro"), 5);
    BTAltera = toolButton("BTAltera", ToolIcons::alter(), QStringLiteral("Altera Registro Selecionado"), 27);
    BTExclui = toolButton("BTExclui", ToolIcons::remove(), QStringLiteral("Exclui Registro Selecionado"), 52);
    BTDesiste = toolButton("BTDesiste", ToolIcons::abandon(), QStringLiteral("Desiste da Inclusão/Operação"), 77);
    BTGrava = toolButton("BTGrava", ToolIcons::save(), QStringLiteral("Grava Dados"), 102);
    BTImprime = toolButton("BTImprime", ToolIcons::print(), QStringLiteral("Imprimir"), 157);
    BTFiltra = toolButton("BTFiltra", ToolIcons::filter(), QStringLiteral("Filtra Consulta"), 200);
    BTFiltra->hide();
    EDTFiltro = new QLineEdit(PnBotoes);
    EDTFiltro->setObjectName(QStringLiteral("EDTFiltro"));
    EDTFiltro->setGeometry(231, 4, 211, 21);
    EDTFiltro->hide();
    connect(EDTFiltro, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString upper = t.toUpper();
        if (upper != t) {
            const int pos = EDTFiltro->cursorPosition();
            EDTFiltro->setText(upper);
            EDTFiltro->setCursorPosition(pos);
        }
    });
    EDTFiltro->installEventFilter(this);
    ExitWatcher::watch(EDTFiltro, [this] {
        if (m_controller)
            m_controller->applyFilter(EDTFiltro->text());
    });
    layout->addWidget(PnBotoes);

    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    layout->addWidget(DBGrid, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    // The panel stands over the grid at its own place; in a window made smaller
    // (tiled, dragged) it scrolls instead of losing its lower fields.
    m_panelArea = new QScrollArea(this);
    m_panelArea->setObjectName(QStringLiteral("panelArea"));
    m_panelArea->setFrameShape(QFrame::NoFrame);
    m_panelArea->setWidgetResizable(false);
    m_panelArea->setFocusPolicy(Qt::NoFocus);
    m_panelArea->hide();
    PNEdicao = new QFrame;
    PNEdicao->setObjectName(QStringLiteral("PNEdicao"));
    PNEdicao->setFrameShape(QFrame::Panel);
    PNEdicao->setFrameShadow(QFrame::Sunken);
    PNEdicao->setAutoFillBackground(true);
    m_panelArea->setWidget(PNEdicao);
    PNEdicao->hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && PNEdicao->isAncestorOf(now))
            m_panelArea->ensureWidgetVisible(now, 8, 8);
    });
    lbTop = new QLabel(PNEdicao);
    lbTop->setObjectName(QStringLiteral("lbTop"));
    lbTop->setAlignment(Qt::AlignCenter);
    QFont bold(QStringLiteral("Arial"));
    bold.setPixelSize(12);
    bold.setBold(true);
    lbTop->setFont(bold);
    lbTop->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 silver);"));
    lbStatus = new QLabel(PNEdicao);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Funcoes = new QTimer(this);
    Funcoes->setObjectName(QStringLiteral("Funcoes"));
    Funcoes->setInterval(50);
    connect(Funcoes, &QTimer::timeout, this, &RecordScreen::updateButtons);
    Funcoes->start();
    addKeys();
}

// The same keys in every register and receipt window: the toolbar without the mouse.
void RecordScreen::addKeys()
{
    addKey(BTInclui, Qt::Key_Insert, QStringLiteral("Insert"));
    addKey(BTAltera, Qt::Key_F2, QStringLiteral("F2"));
    addKey(BTExclui, Qt::CTRL | Qt::Key_Delete, QStringLiteral("Ctrl+Delete"));
    addKey(BTDesiste, Qt::CTRL | Qt::Key_Z, QStringLiteral("Ctrl+Z"));
    addKey(BTGrava, Qt::CTRL | Qt::Key_S, QStringLiteral("Ctrl+S"));
    addKey(BTImprime, Qt::CTRL | Qt::Key_P, QStringLiteral("Ctrl+P"));
    addKey(BTFiltra, Qt::CTRL | Qt::Key_F, QStringLiteral("Ctrl+F"));
    addKey(Qt::Key_F5, [this] { rereadList(); });
}

QAction *RecordScreen::addKey(const QKeySequence &key, const std::function<void()> &run)
{
    auto *action = new QAction(this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, run);
    return action;
}

QAction *RecordScreen::addKey(QToolButton *button, const QKeySequence &key, const QString &keyName)
{
    button->setToolTip(button->toolTip() + QStringLiteral(" (") + keyName + u')');
    return addKey(key, [this, button] {
        updateButtons(); // the toolbar as the state is now, not as the timer last saw it
        if (!button->isHidden() && button->isEnabled())
            button->click();
    });
}

RecordScreen::~RecordScreen() = default;

QToolButton *RecordScreen::toolButton(const char *name, const QIcon &icon, const QString &hint, int left)
{
    auto *b = new QToolButton(PnBotoes);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons: clicking one leaves the focus where it is
    b->setCursor(Qt::PointingHandCursor);
    b->setGeometry(left, 2, 25, 24);
    return b;
}

void RecordScreen::setup(Query *mainQuery, const RecordRules &rules)
{
    setup(new RecordController(mainQuery, rules, this, this));
}

void RecordScreen::setup(RecordController *controller)
{
    m_controller = controller;
    DBGrid->setQuery(controller->query());
    connect(BTInclui, &QToolButton::clicked, this, &RecordScreen::include);
    connect(BTAltera, &QToolButton::clicked, this, &RecordScreen::alter);
    connect(BTExclui, &QToolButton::clicked, this, &RecordScreen::remove);
    connect(BTDesiste, &QToolButton::clicked, this, &RecordScreen::abandon);
    connect(BTGrava, &QToolButton::clicked, this, &RecordScreen::save);
    connect(BTImprime, &QToolButton::clicked, this, &RecordScreen::print);
    connect(BTFiltra, &QToolButton::clicked, this, &RecordScreen::startFilter);
}

void RecordScreen::setPanel(const QString &title, const QRect &geometry)
{
    m_panelPlace = geometry;
    PNEdicao->setFixedSize(geometry.size());
    placePanel();
    lbTop->setText(title);
    lbTop->setGeometry(2, 2, geometry.width() - 4, 20);
    lbStatus->setGeometry(2, geometry.height() - 18, geometry.width() - 4, 16);
}

void RecordScreen::setSaveField(QWidget *field)
{
    ExitWatcher::watch(field, [this] { save(); });
}

QWidget *RecordScreen::place(QWidget *parent, QWidget *control, const QString &caption, int x, int y, int w, int h)
{
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, parent);
        label->setGeometry(x, y, qMax(w, label->sizeHint().width()), 14);
        label->setBuddy(control);
    }
    control->setParent(parent);
    control->setGeometry(x, y + 15, w, h);
    return control;
}

QGroupBox *RecordScreen::group(QWidget *parent, const QString &title, const QRect &geometry)
{
    auto *g = new QGroupBox(title, parent);
    g->setGeometry(geometry);
    return g;
}

void RecordScreen::updateButtons()
{
    if (!m_controller)
        return;
    const RecordState s = m_controller->state();
    const auto buttons = RecordController::buttonsFor(s);
    if (!buttons)
        return;
    BTInclui->setVisible(buttons->inclui);
    BTAltera->setVisible(buttons->altera);
    BTExclui->setVisible(buttons->exclui);
    BTDesiste->setVisible(buttons->desiste);
    BTGrava->setVisible(buttons->grava);
    BTFiltra->setVisible(buttons->filtra && !m_controller->rules().filterColumn.isEmpty());
    BTImprime->setVisible(buttons->imprime);
    if (s == RecordState::Browsing)
        lbStatus->clear();
}

void RecordScreen::showPanel(bool visible)
{
    if (visible) {
        PNEdicao->show();
        m_panelArea->show();
        m_panelArea->raise();
        DBGrid->setEnabled(false);
    } else {
        // Take the focus out first, so no field of the panel counts as left by the user.
        DBGrid->setEnabled(true);
        if (PNEdicao->isAncestorOf(focusWidget()))
            DBGrid->setFocus(Qt::OtherFocusReason);
        PNEdicao->hide();
        m_panelArea->hide();
    }
}

QRect RecordScreen::panelArea() const
{
    return m_panelArea->geometry();
}

void RecordScreen::placePanel()
{
    if (m_panelPlace.isEmpty())
        return;
    // The room between the toolbar and the status bar.
    const QRect room(0, PnBotoes->geometry().bottom() + 1, width(),
                     StatusBar1->geometry().top() - PnBotoes->geometry().bottom() - 1);
    QSize size = m_panelPlace.size();
    const int bar = m_panelArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool tooWide = size.width() > room.width();
    const bool tooHigh = size.height() > room.height();
    // A scroll bar takes room from the other direction.
    size = size.boundedTo(room.size());
    if (tooWide && !tooHigh)
        size.rheight() = std::min(room.height(), m_panelPlace.height() + bar);
    if (tooHigh && !tooWide)
        size.rwidth() = std::min(room.width(), m_panelPlace.width() + bar);
    const int x = std::clamp(m_panelPlace.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    const int y = std::clamp(m_panelPlace.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    m_panelArea->setGeometry(QRect(QPoint(x, y), size));
}

void RecordScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

bool RecordScreen::acceptTyping()
{
    return DBNumericEdit::commitAll(PNEdicao);
}

void RecordScreen::focusControl(const QString &objectName)
{
    if (auto *w = findChild<QWidget *>(objectName))
        w->setFocus(Qt::OtherFocusReason);
}

void RecordScreen::focusGrid()
{
    DBGrid->setFocus(Qt::OtherFocusReason);
}

void RecordScreen::setStatus(const QString &text)
{
    lbStatus->setText(text);
}

void RecordScreen::showFilterBox(bool visible)
{
    EDTFiltro->setVisible(visible);
}

void RecordScreen::focusFilterBox()
{
    EDTFiltro->setFocus(Qt::OtherFocusReason);
}

void RecordScreen::clearFilterBox()
{
    EDTFiltro->clear();
}

bool RecordScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EDTFiltro && event->type() == QEvent::FocusIn && m_controller)
        m_controller->filterBoxEntered();
    return QWidget::eventFilter(watched, event);
}

void RecordScreen::include() { m_controller->include(); }
void RecordScreen::alter() { m_controller->alter(); }
void RecordScreen::remove() { m_controller->remove(); }
void RecordScreen::abandon() { m_controller->abandon(); }
void RecordScreen::save() { m_controller->save(); }
void RecordScreen::print() { m_controller->print(); }
void RecordScreen::startFilter() { m_controller->startFilter(); }
void RecordScreen::rereadList() { m_controller->reread(); }

void RecordScreen::setVisible(bool visible)
{
    settleLayoutBeforeShow(this, visible); // shown on its own, not in the MDI area
    QWidget::setVisible(visible);
}

void RecordScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown && m_controller) {
        m_shown = true;
        // A new window takes the keys at once, also with an empty list.
        DBGrid->setFocus(Qt::OtherFocusReason);
        m_controller->show();
        updateButtons();
    }
}

void RecordScreen::closeEvent(QCloseEvent *event)
{
    if (m_controller && !m_controller->close()) {
        event->ignore();
        return;
    }
    event->accept();
}

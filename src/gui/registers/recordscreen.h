#pragma once

#include "core/registers/recordcontroller.h"

#include <QWidget>

#include <functional>

class DataGrid;
class QAction;
class QKeySequence;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStatusBar;
class QTimer;
class QToolButton;
class Query;

// The window every register shares: toolbar, filter box, grid, edit panel shown
// while a row is included or altered, status bar and the 50 ms button timer. A
// register builds its panel and hands its rules to the controller.
class RecordScreen : public QWidget, public RecordView
{
    Q_OBJECT
public:
    explicit RecordScreen(QWidget *parent = nullptr);
    ~RecordScreen() override;

    RecordController *controller() const { return m_controller; }
    // Where the edit panel stands in the window: its own place, or the part of it
    // the window has room for (scrolling the rest).
    QRect panelArea() const;
    RecordState state() const { return m_controller ? m_controller->state() : RecordState::Unopened; }

    QFrame *PnBotoes;
    QToolButton *BTInclui, *BTAltera, *BTExclui, *BTDesiste, *BTGrava, *BTImprime, *BTFiltra;
    QLineEdit *EDTFiltro;
    DataGrid *DBGrid;
    QFrame *PNEdicao;
    QLabel *lbTop;
    QLabel *lbStatus;
    QStatusBar *StatusBar1;
    QTimer *Funcoes;

    // RecordView
    void showPanel(bool visible) override;
    void focusControl(const QString &objectName) override;
    void focusGrid() override;
    void setStatus(const QString &text) override;
    void showFilterBox(bool visible) override;
    void focusFilterBox() override;
    void clearFilterBox() override;
    void runListReport() override {}
    bool acceptTyping() override;

public slots:
    virtual void updateButtons(); // Funcoes, every 50 ms
    void include();               // BTInclui
    void alter();                 // BTAltera
    void remove();                // BTExclui
    void abandon();               // BTDesiste
    void save();                  // BTGrava
    void print();                 // BTImprime
    void startFilter();           // BTFiltra
    void rereadList();            // F5

protected:
    // Called by the register's constructor once its panel is built.
    void setup(Query *mainQuery, const RecordRules &rules);
    // A screen whose rules go beyond the pattern brings its own controller (made over
    // this window as its view, owned by the screen).
    void setup(RecordController *controller);
    void setPanel(const QString &title, const QRect &geometry);
    // Leaving this field saves, as the save button does.
    void setSaveField(QWidget *field);
    // Puts a caption above a control inside a panel or group, at (x, y), width w.
    QWidget *place(QWidget *parent, QWidget *control, const QString &caption, int x, int y, int w, int h = 21);
    QGroupBox *group(QWidget *parent, const QString &title, const QRect &geometry);
    // Gives a control its component name, which is also how tests find it.
    template <typename T> static T *named(T *control, const char *name)
    {
        control->setObjectName(QString::fromLatin1(name));
        return control;
    }

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // A key that does what a toolbar button does, while that button is offered;
    // the button's hint names the key.
    QAction *addKey(QToolButton *button, const QKeySequence &key, const QString &keyName);
    // A key of this window, also when a field that would use it has the focus.
    QAction *addKey(const QKeySequence &key, const std::function<void()> &run);

private:
    QToolButton *toolButton(const char *name, const QIcon &icon, const QString &hint, int left);
    void addKeys();
    void placePanel();
    QScrollArea *m_panelArea = nullptr; // holds PNEdicao
    QRect m_panelPlace;                 // the panel's own place
    RecordController *m_controller = nullptr;
    bool m_shown = false;
};

#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Query;

// What a record screen's window does for its controller.
class RecordView
{
public:
    virtual ~RecordView() = default;
    // The edit panel; the grid is enabled exactly while the panel is hidden.
    virtual void showPanel(bool visible) = 0;
    virtual void focusControl(const QString &objectName) = 0;
    virtual void focusGrid() = 0;
    virtual void setStatus(const QString &text) = 0;
    virtual void showFilterBox(bool visible) = 0;
    virtual void focusFilterBox() = 0;
    virtual void clearFilterBox() = 0;
    virtual void runListReport() = 0;
    // Takes what is being typed into the row before a save; false when the edit
    // refused it (it has told the user and kept the focus).
    virtual bool acceptTyping() { return true; }
};

// A field the save refuses to go without, with its message and its edit.
struct RequiredField
{
    QString field;
    QString message;
    QString control;
};

// What one register window brings to the pattern.
struct RecordRules
{
    QString maxCodeSql;   // "Select Max(Codigo) as Ultimo from ..."
    QString keyField = QStringLiteral("Codigo");
    QString firstControl; // focused by include and alter
    QList<RequiredField> required;
    QString confirmSave;
    // Runs after the required fields, before the confirmation; false stops the
    // save, having told the user why.
    std::function<bool()> checkBeforeSave;
    QString insertFailed;
    QString updateFailed;
    QString filterColumn; // empty: no filter
    QString nameField;    // names the row in the delete messages
    QString usageSql;     // receipts that name the row; its parameter gets the code
    QString usageParam;
    QString inUse;        // deletion refused
    QString confirmDelete;
    // Another row with the same document: asked before saving. The select takes
    // :xdoc and :xcodigo (the row's own code) and returns the other row's name;
    // the text has %1 for that name.
    QString duplicateSql;
    QString duplicateField;
    QString confirmDuplicate;
};

// The record screen's rules: the screen state and every operation of the toolbar,
// over the window's main query. No widgets: the window is a RecordView.
class RecordController : public QObject
{
    Q_OBJECT
public:
    // What the screen is doing; the toolbar follows it.
    enum class State {
        Unopened,       // the list has not opened yet: the toolbar stays as it was built
        Browsing,       // the list; a declined save leaves its row in the panel
        Including,      // a new row in the panel
        Altering,       // the current row in the panel
        Abandoning,     // the panel's row being thrown away
        ConfirmingSave, // the save's questions are open
        Printing,       // the list report is being made
        Deleting,       // the current row being deleted
        Filtering       // has toolbar buttons of its own; applying a filter does not enter it
    };
    Q_ENUM(State)

    RecordController(Query *query, RecordRules rules, RecordView *view, QObject *parent = nullptr);
    ~RecordController() override = default;

    State state() const { return m_state; }
    State savedState() const { return m_savedState; }
    void setState(State state) { m_state = state; }
    Query *query() const { return m_query; }
    const RecordRules &rules() const { return m_rules; }

    // Visibility of the seven toolbar buttons for a state; nothing while unopened
    // (the buttons then stay as they are).
    struct Buttons
    {
        bool inclui, altera, exclui, desiste, grava, filtra, imprime;
        bool operator==(const Buttons &) const = default;
    };
    static std::optional<Buttons> buttonsFor(State state);

    // The LIKE pattern for "contains": the typed text between '%', with '%', '_' and
    // the escape character '!' standing for themselves.
    static QString containsPattern(const QString &typed);

    virtual bool show();
    // False when the window must stay open: a row in the panel that the user does
    // not want to throw away.
    virtual bool close();
    static const QString discardQuestion;
    virtual void include();                        // BTInclui
    virtual void alter();                          // BTAltera
    virtual void abandon();                        // BTDesiste
    virtual void save();                           // BTGrava
    virtual void remove();                         // BTExclui
    virtual void startFilter();                    // BTFiltra
    virtual void filterBoxEntered();               // EDTFiltro takes the focus
    virtual void applyFilter(const QString &text); // EDTFiltro left
    virtual void print();                          // BTImprime
    // The server answers again after a lost link: a list the loss left closed or
    // stale is read again, and a window that could not open opens.
    virtual void connectionBack();

    // A failure's fixed text with its reason after it.
    static QString withReason(const QString &text, const QString &reason);

    // Reads the list again (others may have changed it), keeping the current row;
    // only while browsing.
    void reread();

protected:
    RecordView *view() const { return m_view; }
    bool isEmptyValue(const QString &field) const;
    bool reopenList();
    bool nextCode(Query &row);
    // The failure text of the save that is under way: inclusion or alteration, as
    // the query is inserting or editing (the state may already say browsing).
    QString saveFailed(const QString &reason) const;
    // After a save or delete, the list read again: quietly when the link is gone
    // (the list is read again when it is back).
    void refreshAfterWrite();
    std::optional<QString> duplicateName();
    Query *m_query;
    RecordRules m_rules;
    RecordView *m_view;
    State m_state = State::Unopened;
    State m_savedState = State::Unopened;
    bool m_saving = false;
    bool m_showFailed = false; // show() could not open the list
};

using RecordState = RecordController::State;

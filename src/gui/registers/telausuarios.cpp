#include "gui/registers/telausuarios.h"

#include "core/access/profile.h"
#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "core/messages.h"
#include "core/registers/usuarioscontroller.h"
#include "core/report/reportpages.h"
#include "core/reports/registerlist.h"
#include "gui/controls/datagrid.h"
#include "gui/controls/dbcombobox.h"
#include "gui/controls/dbedit.h"
#include "gui/reports/reportpreview.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

const QString TTelaUsuarios::caption = QStringLiteral(" TOLVERA - [ USUÁRIOS DO SISTEMA ]");

TTelaUsuarios::TTelaUsuarios(QWidget *parent) : RecordScreen(parent)
{
    setObjectName(QStringLiteral("TelaUsuarios"));
    setWindowTitle(caption);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    setFont(arial);
    setFixedSize(632, 352);
    BTInclui->move(2, 2);

    Usuarios = UsuariosController::usuariosQuery(TDM::myDbName, this);

    BTSenha = named(new QToolButton(PnBotoes), "BTSenha");
    BTSenha->setText(QStringLiteral("Apagar Senha"));
    BTSenha->setAutoRaise(true);
    BTSenha->setFocusPolicy(Qt::NoFocus);
    BTSenha->setCursor(Qt::PointingHandCursor);
    BTSenha->setGeometry(300, 2, 102, 24);
    connect(BTSenha, &QToolButton::clicked, this, &TTelaUsuarios::erasePassword);
    BTDefineSenha = named(new QToolButton(PnBotoes), "BTDefineSenha");
    BTDefineSenha->setText(QStringLiteral("Definir Senha"));
    BTDefineSenha->setAutoRaise(true);
    BTDefineSenha->setFocusPolicy(Qt::NoFocus);
    BTDefineSenha->setCursor(Qt::PointingHandCursor);
    BTDefineSenha->setGeometry(404, 2, 102, 24);
    connect(BTDefineSenha, &QToolButton::clicked, this, &TTelaUsuarios::setPassword);

    // Enter where nothing else takes it moves on; enabled by the first timer tick.
    TABENTER = named(new QPushButton(QStringLiteral("TABENTER"), this), "TABENTER");
    TABENTER->setGeometry(0, 0, 0, 0);
    TABENTER->setFocusPolicy(Qt::NoFocus);
    TABENTER->setEnabled(false);
    connect(TABENTER, &QPushButton::clicked, this, &TTelaUsuarios::focusNextField);

    setPanel(QStringLiteral("Dados do Usuário"), QRect(23, 111, 576, 152));
    EDTCodigo = named(new DBEdit, "EDTCodigo");
    EDTCodigo->setUpperCase(true);
    EDTCodigo->setMaxLength(20);
    place(PNEdicao, EDTCodigo, QStringLiteral("Login"), 16, 34, 132);
    EDTDescricao = named(new DBEdit, "EDTDescricao");
    EDTDescricao->setMaxLength(50);
    place(PNEdicao, EDTDescricao, QStringLiteral("Nome"), 164, 34, 384);
    DBComboBox1 = named(new DBComboBox, "DBComboBox1");
    place(PNEdicao, DBComboBox1, QStringLiteral("Perfil de Acesso"), 16, 78, 145);
    setTabOrder(EDTCodigo, EDTDescricao);
    setTabOrder(EDTDescricao, DBComboBox1);

    EDTCodigo->bind(Usuarios, QStringLiteral("Login"));
    EDTDescricao->bind(Usuarios, QStringLiteral("Nome"));
    DBComboBox1->bind(Usuarios, QStringLiteral("Perfil"));
    DBComboBox1->setTexts(&Profile::text, [](const QString &text) -> std::optional<QVariant> {
        QVariant perfil;
        if (Profile::fromText(text, &perfil))
            return perfil;
        return std::nullopt;
    });
    for (QWidget *w : {static_cast<QWidget *>(EDTCodigo), static_cast<QWidget *>(EDTDescricao),
                       static_cast<QWidget *>(DBComboBox1)})
        w->installEventFilter(this);
    setSaveField(DBComboBox1);

    m_rules = new UsuariosController(Usuarios, this, this);
    setup(m_rules);

    DBGrid->setColumns({
        {QStringLiteral("Login"), QStringLiteral("Login"), 132, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::AlignLeft | Qt::AlignVCenter, {}},
        {QStringLiteral("Nome"), QStringLiteral("Nome"), 290, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::AlignLeft | Qt::AlignVCenter, {}},
        {QStringLiteral("Perfil"), QStringLiteral("Perfil"), 153, Qt::AlignLeft | Qt::AlignVCenter,
         Qt::AlignLeft | Qt::AlignVCenter, &Profile::text},
    });
}

void TTelaUsuarios::updateButtons()
{
    TABENTER->setEnabled(true);
    RecordScreen::updateButtons();
    BTFiltra->hide();
    BTSenha->setVisible(!BTAltera->isHidden());
    BTDefineSenha->setVisible(!BTAltera->isHidden());
}

void TTelaUsuarios::erasePassword()
{
    m_rules->erasePassword();
}

void TTelaUsuarios::setPassword()
{
    m_rules->setPassword();
}

void TTelaUsuarios::setAccess(const AccessControl *access)
{
    m_rules->setAccess(access);
}

void TTelaUsuarios::focusNextField()
{
    focusNextChild();
}

void TTelaUsuarios::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && TABENTER->isEnabled()) {
        TABENTER->click();
        return;
    }
    RecordScreen::keyPressEvent(event);
}

bool TTelaUsuarios::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == EDTCodigo)
            setStatus(QStringLiteral("Informe um Código de Acesso para o Usuário"));
        else if (watched == EDTDescricao)
            setStatus(QStringLiteral("Informe o Nome do Usuário"));
        else if (watched == DBComboBox1)
            setStatus(QStringLiteral("Selecione o Perfil de Acesso do Usuário"));
    }
    return RecordScreen::eventFilter(watched, event);
}

void TTelaUsuarios::runListReport()
{
    // Every stored user, not the rows the grid has read so far; only the printed
    // columns, so no password hash passes through the report's temporary file.
    QString error;
    std::shared_ptr<ReportPages> pages =
        RegisterList::pages(RegisterList::usuarios(), Usuarios->database(),
                            QStringLiteral("Select Login, Nome, Perfil from usuarios order by Login, Codigo"), &error);
    if (!pages) {
        messages().error(error);
        return;
    }
    ReportPreview::run(std::move(pages), {}, this);
}

#include "gui/esocial/telaesocial.h"

#include "core/backup/databasejob.h"
#include "core/datamodule/tdm.h"
#include "core/db/servererror.h"
#include "core/esocial/esocialgeneration.h"
#include "core/esocial/esocialmonth.h"
#include "core/esocial/eventsigner.h"
#include "core/esocial/schemavalidator.h"
#include "core/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <memory>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

TTelaESocial::TTelaESocial(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"TelaESocial"_s);
    setWindowTitle(u" TOLVERA - [ eSocial ]"_s);
    auto *grid = new QGridLayout(this);
    auto named = [](auto *w, const QString &name) {
        w->setObjectName(name);
        return w;
    };
    CBOrganizacao = named(new QComboBox, u"CBOrganizacao"_s);
    EDTMes = named(new QLineEdit, u"EDTMes"_s);
    EDTMes->setInputMask(u"99/9999"_s);
    EDTMes->setText(QDate::currentDate().addMonths(-1).toString(u"MM/yyyy"_s));
    EDTCertificado = named(new QLineEdit, u"EDTCertificado"_s);
    EDTPasta = named(new QLineEdit, u"EDTPasta"_s);
    BTCertificado = named(new QPushButton(u"..."_s), u"BTCertificado"_s);
    BTPasta = named(new QPushButton(u"..."_s), u"BTPasta"_s);
    CKFechar = named(new QCheckBox(u"Fechar &período (S-1299)"_s), u"CKFechar"_s);
    BTConferir = named(new QPushButton(u"&Conferir Cadastros"_s), u"BTConferir"_s);
    BTGerar = named(new QPushButton(u"&Gerar"_s), u"BTGerar"_s);
    BTSair = named(new QPushButton(u"&Fechar"_s), u"BTSair"_s);
    MMResultado = named(new QPlainTextEdit, u"MMResultado"_s);
    MMResultado->setReadOnly(true);
    PBProgresso = named(new QProgressBar, u"PBProgresso"_s);
    PBProgresso->setRange(0, 100);
    PBProgresso->hide();

    // Every field reached from the keyboard by its caption's letter.
    auto caption = [](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text);
        label->setBuddy(buddy);
        return label;
    };
    grid->addWidget(caption(u"&Organização"_s, CBOrganizacao), 0, 0);
    grid->addWidget(CBOrganizacao, 0, 1, 1, 2);
    grid->addWidget(caption(u"&Mês (MM/AAAA)"_s, EDTMes), 1, 0);
    grid->addWidget(EDTMes, 1, 1);
    grid->addWidget(CKFechar, 1, 2);
    grid->addWidget(caption(u"C&ertificado A1 (.pfx)"_s, EDTCertificado), 2, 0);
    grid->addWidget(EDTCertificado, 2, 1);
    grid->addWidget(BTCertificado, 2, 2, Qt::AlignLeft);
    grid->addWidget(caption(u"P&asta dos arquivos"_s, EDTPasta), 3, 0);
    grid->addWidget(EDTPasta, 3, 1);
    grid->addWidget(BTPasta, 3, 2, Qt::AlignLeft);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BTConferir);
    buttons->addWidget(BTGerar);
    buttons->addWidget(PBProgresso, 1);
    buttons->addStretch();
    buttons->addWidget(BTSair);
    grid->addLayout(buttons, 4, 0, 1, 3);
    grid->addWidget(MMResultado, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    resize(620, 420);

    connect(BTConferir, &QPushButton::clicked, this, &TTelaESocial::check);
    connect(BTGerar, &QPushButton::clicked, this, &TTelaESocial::generate);
    connect(BTCertificado, &QPushButton::clicked, this, &TTelaESocial::chooseCertificate);
    connect(BTPasta, &QPushButton::clicked, this, &TTelaESocial::chooseFolder);
    connect(BTSair, &QPushButton::clicked, this, [this] {
        if (parentWidget())
            parentWidget()->close();
        else
            close();
    });
    fillOrganizations();
}

void TTelaESocial::fillOrganizations()
{
    // The organizations of an office are few; their names fill the list once.
    QSqlQuery q(QSqlDatabase::database(TDM::myDbName, false));
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT Codigo, Empresa FROM empresas ORDER BY Empresa"_s))
        return;
    while (q.next())
        CBOrganizacao->addItem(u"%1 - %2"_s.arg(q.value(0).toInt()).arg(q.value(1).toString()), q.value(0));
}

void TTelaESocial::chooseCertificate()
{
    const QString path =
        messages().openFile(u"Certificado A1 da organização"_s, u"Certificado A1 (*.pfx *.p12)"_s, EDTCertificado->text());
    if (!path.isEmpty())
        EDTCertificado->setText(path);
}

void TTelaESocial::chooseFolder()
{
    const QString path = messages().chooseFolder(u"Pasta dos arquivos do eSocial"_s, EDTPasta->text());
    if (!path.isEmpty())
        EDTPasta->setText(path);
}

bool TTelaESocial::readInputs(int *empresa, QDate *month)
{
    *empresa = CBOrganizacao->currentData().toInt();
    if (*empresa <= 0) {
        messages().error(u"Escolha a organização."_s);
        CBOrganizacao->setFocus();
        return false;
    }
    *month = QDate::fromString(u"01/"_s + EDTMes->text(), u"dd/MM/yyyy"_s);
    if (!month->isValid()) {
        messages().error(u"Mês inválido: use MM/AAAA."_s);
        EDTMes->setFocus();
        return false;
    }
    return true;
}

void TTelaESocial::show(const QStringList &lines)
{
    MMResultado->setPlainText(lines.join(u'\n'));
}

void TTelaESocial::check()
{
    int empresa = 0;
    QDate month;
    if (!readInputs(&empresa, &month))
        return;
    ESocialMonth data;
    QString error;
    if (!data.read(QSqlDatabase::database(TDM::myDbName, false), empresa, month, &error)) {
        messages().error(error);
        return;
    }
    QStringList lines = data.missing;
    lines << u"%1 autônomo(s) com recibos em %2 prontos para o eSocial."_s.arg(data.workers.size())
                 .arg(month.toString(u"MM/yyyy"_s));
    show(lines);
}

void TTelaESocial::generate()
{
    int empresa = 0;
    QDate month;
    if (!readInputs(&empresa, &month))
        return;
    if (EDTCertificado->text().isEmpty() || EDTPasta->text().isEmpty()) {
        messages().error(u"Informe o certificado A1 e a pasta dos arquivos."_s);
        return;
    }
    const std::optional<QString> password =
        messages().input(u"Certificado A1"_s, u"Senha do certificado:"_s, {}, true);
    if (!password)
        return;
    const QSqlDatabase shared = QSqlDatabase::database(TDM::myDbName, false);
    if (!shared.isOpen()) {
        messages().error(ServerError::notConnected());
        return;
    }
    ESocialGeneration::Request request;
    request.empresa = empresa;
    request.month = month;
    request.folder = EDTPasta->text();
    request.certificate = EDTCertificado->text();
    request.password = password->toUtf8();
    request.close = CKFechar->isChecked();
    // Asked here, on the window's thread, while the generation waits for the answer.
    request.rectify = [this](const EventLog::Entry &original, const QString &who) {
        QString number;
        QMetaObject::invokeMethod(
            this,
            [&] {
                number = messages()
                             .input(u"Evento já gerado"_s,
                                    u"%1 de %2 já foi gerado em %3 (%4). Para gerar o retificador, informe o número "
                                    "do recibo do original (1.1.0000000000000000000); em branco, nada é gerado de "
                                    "novo:"_s.arg(original.event, who,
                                                  original.when.toString(u"dd/MM/yyyy HH:mm"_s), original.id),
                                    {})
                             .value_or(QString());
            },
            Qt::BlockingQueuedConnection);
        return number;
    };
    auto result = std::make_shared<ESocialGeneration::Result>();
    m_job = new DatabaseJob(
        DatabaseJob::targetOf(shared),
        [request = std::move(request), result](QSqlDatabase &db, DatabaseJob &job, QString *error) mutable {
            request.progress = [&job](int done, int total) {
                job.reportProgress(done, total, total > 0 ? done * 100 / total : 100);
            };
            SchemaValidator validator;
            EventSigner signer;
            ESocialGeneration generation(validator, signer);
            return generation.run(db, std::move(request), result.get(), error);
        },
        this);
    connect(m_job, &DatabaseJob::progress, PBProgresso, [this](int, int, int percent) { PBProgresso->setValue(percent); });
    connect(m_job, &DatabaseJob::finished, this, [this, result](bool ok, const QString &error) {
        m_job->deleteLater(); // its thread ends as this arrives; the deletion waits for it
        m_job = nullptr;
        setRunning(false);
        showOutcome(ok, error, *result);
        emit generationFinished();
    });
    setRunning(true);
    m_job->start();
}

void TTelaESocial::setRunning(bool running)
{
    for (QWidget *w : std::initializer_list<QWidget *>{CBOrganizacao, EDTMes, CKFechar, EDTCertificado, EDTPasta,
                                                       BTCertificado, BTPasta, BTConferir, BTGerar, BTSair})
        w->setEnabled(!running);
    PBProgresso->setValue(0);
    PBProgresso->setVisible(running);
    if (running)
        MMResultado->setPlainText(u"Gerando os eventos..."_s);
}

void TTelaESocial::closeEvent(QCloseEvent *event)
{
    if (m_job) {
        messages().error(u"Aguarde o fim da geração dos eventos."_s);
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TTelaESocial::showOutcome(bool ok, const QString &error, const ESocialGeneration::Result &result)
{
    QStringList lines = result.missing + result.invalid;
    for (const QString &line : std::as_const(result.skipped))
        lines << u"Não gerado de novo: "_s + line;
    if (!ok) {
        show(lines << error);
        messages().error(error);
        return;
    }
    lines << u"%1 evento(s) gerado(s), %2 retificador(es), em %3."_s.arg(result.events).arg(result.rectifying)
                 .arg(result.directory);
    show(lines);
    messages().information(lines.last());
}

#include "BrowserFixture.h"

#include "DataAwareControls.h"

#include <QFormLayout>
#include <QVBoxLayout>

TOsobaForm::TOsobaForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)
    : TAbstractBrowserForm(owner, settings, data)
{
    setWindowTitle(QStringLiteral("Osoba"));
    auto *layout = new QFormLayout(dataPanel());
    for (const char *field : {"Prijmeni", "Jmeno", "Narozen"}) {
        auto *edit = new TDBEdit(dataPanel());
        edit->setObjectName(QStringLiteral("E_") + QLatin1String(field));
        layout->addRow(QLatin1String(field), edit);
        bindControl(edit, QLatin1String(field));
    }
}

TOsobaBrowser::TOsobaBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &id,
                             const TFormData &data)
    : TAbstractClientServerBrowser(owner, settings, id, data)
{
    setWindowTitle(QStringLiteral("Osoby"));
}

TOsobaBrowser::~TOsobaBrowser() = default;

TDataSet *TOsobaBrowser::GetDefaultDataSet()
{
    query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
    query->setSQL(QStringLiteral("select o.Kod, o.Prijmeni, o.Jmeno, o.Narozen, o.Plat from Osoba o"));
    return query.get();
}

TRecordFormClass TOsobaBrowser::GetRecordFormClass() const
{
    return recordFormClass<TOsobaForm>();
}

TKartaNested::TKartaNested(QWidget *owner, TGConfigurationContainer *settings, const QString &id,
                           const TFormData &data)
    : TAbstractNestedBrowser(owner, settings, id, data)
{
}

TKartaNested::~TKartaNested() = default;

TDataSet *TKartaNested::GetDefaultDataSet()
{
    query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
    query->setSQL(QStringLiteral("select k.Kod, k.Cislo from Karta k where k.Kod = :Kod"));
    return query.get();
}

TOsobaPagesForm::TOsobaPagesForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)
    : TAbstractBrowserMultiPageForm(owner, settings, data)
{
    setWindowTitle(QStringLiteral("Osoba se kartami"));
    auto *layout = new QFormLayout(recordPage());
    auto *edit = new TDBEdit(recordPage());
    edit->setObjectName(QStringLiteral("E_Prijmeni"));
    layout->addRow(QStringLiteral("Prijmeni"), edit);
    bindControl(edit, QStringLiteral("Prijmeni"));
    cardsPage = new QWidget(pageControl());
    pageControl()->addTab(cardsPage, QStringLiteral("Karty"));
}

void TOsobaPagesForm::initializeForm()
{
    TAbstractBrowserMultiPageForm::initializeForm();
    TFormData master;
    master.masterDataSet = GetDataSet();
    cards = EmbedBrowsers({QStringLiteral("TKartaNested")}, {master}, cardsPage, false);
}

TRecordFormClass TOsobaPagesBrowser::GetRecordFormClass() const
{
    return recordFormClass<TOsobaPagesForm>();
}

void BrowserTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.path()
                                         + QStringLiteral("/b.db"));
    conn->execute(QStringLiteral("create table Osoba (Kod integer primary key, Prijmeni varchar(30) not null, "
                                 "Jmeno varchar(30), Narozen timestamp, Plat float)"));
    conn->execute(QStringLiteral("create table Karta (Kod integer not null, Cislo varchar(20) not null, "
                                 "primary key (Kod, Cislo))"));
    conn->execute(QStringLiteral("create table SYS_FLT (applicationID char(15) not null, UserName char(25) not null, "
                                 "TypeNumber smallint not null, BrowserClassName char(40) not null, FilterName "
                                 "char(40) not null, FilterCCF blob, GPublic smallint, primary key (applicationID, "
                                 "UserName, TypeNumber, BrowserClassName, FilterName))"));
    const char *people[][3] = {{"Novák", "Jan", "1980-03-05 00:00:00.000"},
                               {"Nováková", "Eva", "1985-07-01 00:00:00.000"},
                               {"Dvořák", "Petr", "1979-12-31 00:00:00.000"},
                               {"O'Neil", "Tom", "1990-01-01 00:00:00.000"},
                               {"Svoboda", "Karel", "1975-05-05 00:00:00.000"}};
    for (const auto &p : people)
        conn->execute(QStringLiteral("insert into Osoba (Prijmeni, Jmeno, Narozen, Plat) values (:p, :j, :n, 100.5)"),
                      {QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), QString::fromUtf8(p[2])});
    conn->execute(QStringLiteral("insert into Karta values (1, 'A-1')"));
    services.conn = conn.get();
    TBrowserServices::install(&services);
    previousHandler = setMessageHandler([this](const TMessageRequest &r) -> std::optional<TMsgButton> {
        messages << r.text;
        return r.defaultButton;
    });
    registerFormClass<TOsobaBrowser>();
    registerFormClass<TKartaNested>();
}

void BrowserTest::TearDown()
{
    setMessageHandler(previousHandler);
    TBrowserServices::install(nullptr);
}

void BrowserTest::onModal(std::function<void(QWidget *)> work)
{
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [work, attempt](int left) {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            work(modal);
            return;
        }
        if (left > 0)
            QTimer::singleShot(5, [attempt, left] { (*attempt)(left - 1); });
    };
    QTimer::singleShot(0, [attempt] { (*attempt)(200); });
}

QVariant BrowserTest::scalar(const QString &sql)
{
    TDataSet q(conn.get());
    q.setSQL(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0)->value();
}

namespace {
// One application object for the window tests (offscreen).
class ApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "browsers_windows_tests";
        static char *argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication *m_app = nullptr;
};

[[maybe_unused]] testing::Environment *const environment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
} // namespace

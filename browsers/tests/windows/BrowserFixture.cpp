/*
 * Builds the small application that the browser tests run on: two tables with known rows, list
 * windows and record forms over them, and the services they ask for a connection and script
 * events. BrowserTest::SetUp creates the data, installs the fixture's own services object and
 * registers the two list classes. A list supplies its data set through GetDefaultDataSet, and the
 * person lists also name their record form. The form with pages passes its own data set to the
 * embedded card list as master. TearDown uninstalls the services before the base class cleans up.
 */
#include "BrowserFixture.h"

#include "BrowserScriptEvents.h"
#include "DataAwareControls.h"
#include "SystemTableNames.h"

#include <QFormLayout>
#include <QVBoxLayout>

TOsobaForm::TOsobaForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data)
    : TAbstractBrowserForm(owner, settings, data)
{
    setWindowTitle(QStringLiteral("Osoba"));
    auto *layout = new QFormLayout(dataPanel());
    // The column name serves as row label, binding and object name, so a test finds the editor of
    // Jmeno as "E_Jmeno".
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
    // The member owns the data set and the caller gets a bare pointer, valid until the browser is
    // destroyed or this method runs again and replaces it.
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
    // The parameter has the same name as the key column Kod that the person query selects; the
    // person data set comes in as masterDataSet from TOsobaPagesForm::initializeForm.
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
    // GetDataSet() is read only after the base class has initialized the form, which is why the
    // cards are embedded here and not in the constructor.
    master.masterDataSet = GetDataSet();
    cards = EmbedBrowsers({QStringLiteral("TKartaNested")}, {master}, cardsPage, false);
}

TRecordFormClass TOsobaPagesBrowser::GetRecordFormClass() const
{
    return recordFormClass<TOsobaPagesForm>();
}

std::unique_ptr<TBrowserScriptEvents> TestServices::createScriptEvents(const QString &source,
                                                                     const QStringList &codes)
{
    // The recorder takes events and veto by reference, so a test may set or change the veto after
    // a window has already created its events.
    if (realScripts)
        return makeScriptEvents(conn, applicationID(), userName(), source, codes);
    return std::make_unique<RecordingEvents>(events, source, veto);
}

void BrowserTest::SetUp()
{
    DbFrameworkTest::SetUp();
    // A base set-up that was skipped or failed ends here as a failure, before conn is used.
    ASSERT_FALSE(IsSkipped() || HasFatalFailure());
    conn->execute(QStringLiteral("create table Osoba (Kod integer primary key, Prijmeni varchar(30) not null, "
                                 "Jmeno varchar(30), Narozen timestamp, Plat float)"));
    conn->execute(QStringLiteral("create table Karta (Kod integer not null, Cislo varchar(20) not null, "
                                 "primary key (Kod, Cislo))"));
    using namespace SystemTableNames;
    for (const QString &table : {SYS_DDEF, SYS_USR, SYS_FLT, SYS_SCR})
        createSystemTable(table);
    conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));
    for (const char *user : {"JAN", "EVA"})
        conn->execute(QStringLiteral("insert into SYS_USR (applicationID, UserName) values ('KVORIX', :u)"),
                      {QLatin1String(user)});
    // Kod is not inserted, so SQLite numbers the rows from 1 in this order: Novák becomes 1 and
    // owns the card 'A-1' added below. O'Neil brings an apostrophe into the data.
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
    registerFormClass<TOsobaBrowser>();
    registerFormClass<TKartaNested>();
}

void BrowserTest::TearDown()
{
    // The installed pointer leads to a member of this fixture, so it must be withdrawn before the
    // fixture is gone.
    TBrowserServices::install(nullptr);
    DbFrameworkTest::TearDown();
}

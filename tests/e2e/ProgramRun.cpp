/*
 * Builds and ends the program inside a test process, once or several times per test. SetUp()
 * prepares what every start relies on: a program folder with definitions, a settings folder and a
 * message handler fed from the answers. start() then makes the data module, the services and the
 * window in that order, and stop() takes them down in reverse. The configuration container is
 * shared by the whole process, so both clear it. TearDown() stops the program first and then puts
 * the process-wide settings back.
 */
#include "ProgramRun.h"

#include "FileDialogContents.h"
#include "HelpPages.h"
#include "MessageBoxWindow.h"
#include "ProgramFolder.h"
#include "ProgramServices.h"
#include "ProgramSwitches.h"
#include "ShippedDefinition.h"
#include "TAbstractDataModule.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TQORAbstractDataModule.h"
#include "WindowTestApplication.h"

#include "FirebirdDatabase.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

namespace {

// Qt reads the user's settings folder once a process and keeps it: each run
// names its own, or the settings of one run (a login's last user, a file
// dialog's history) reached the next, and a folder already removed was made
// again and left behind.
void useSettingsFolder(const QString &folder)
{
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

} // namespace

ProgramRun::ProgramRun() = default;
ProgramRun::~ProgramRun() = default;

void ProgramRun::SetUp()
{
    DbFrameworkTest::SetUp();
    // A skip or fatal failure in the base SetUp() returns only from that function, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The test's own connection is not a program: the program finds its
    // database alone.
    conn->close();
    ASSERT_TRUE(m_program.isValid() && m_home.isValid());
    // The shipped definitions beside the program, named like its executable.
    setProgramFolder(m_program.path());
    for (const char *extension : {".sdf", ".rdf"})
        ASSERT_TRUE(QFile::copy(programDir() + QStringLiteral("/kvorix") + QLatin1String(extension),
                                programSiblingFile(QLatin1String(extension))))
            << extension;
    m_previousHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    useSettingsFolder(m_home.path());

    // The initializer of a function's static runs once per process, so later tests do not install
    // these on the same application object again.
    static bool once = [] {
        keepFileDialogsOffFileContents(*qApp);
        installHelpKey(*qApp);
        registerApplicationWindows();
        installStartDialogs();
        return true;
    }();
    (void)once;
    // The text is kept before an answer is chosen, so scripted questions are recorded too. With
    // answers {Yes, No}, a third question finds the queue empty and gets its default button, or
    // its box. The handler captures this fixture, so it must be replaced before the fixture goes.
    m_previousHandler = setMessageHandler([this](const TMessageRequest &request) -> std::optional<TMsgButton> {
        messages << request.text;
        if (answers.empty())
            return showMessageBoxes ? showMessageBox(request) : std::optional<TMsgButton>(request.defaultButton);
        const TMsgButton answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

void ProgramRun::TearDown()
{
    // Messages raised while closing still reach this run's handler.
    stop();
    setMessageHandler(m_previousHandler);
    ProgramSwitches::setArguments(std::nullopt);
    setProgramFolder(QString());
    if (m_previousHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_previousHome);
    // Qt derives this location from XDG_CONFIG_HOME, so the variable has to be restored first.
    useSettingsFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    DbFrameworkTest::TearDown();
}

bool ProgramRun::start(const QStringList &arguments)
{
    stop();
    ProgramSwitches::setArguments(arguments);
    TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
    TAbstractDataModule::getConfigurationContainer().currentClear();
    TAbstractDataModule::loadApplicationCCF();
    module = std::make_unique<TMainDataModule>();
    const TStartResult started = module->create();
    // stop() has already cleared the window, so running() is false after this return.
    if (started.terminate) {
        module.reset();
        return false;
    }
    services = std::make_unique<TProgramServices>(*module);
    window = std::make_unique<TMainWindow_SK>();
    window->show();
    QCoreApplication::processEvents();
    return true;
}

::testing::AssertionResult ProgramRun::startOnTestDatabase(const QStringList &arguments)
{
    if (firebird()) {
        TAbstractDataModule::getConfigurationContainer().currentClear();
        TQORAbstractDataModule configurator;
        configurator.setDatabaseProvider(QStringLiteral("Firebird"));
        configurator.setConnectionString(connectionString);
        // start() clears the container and loads it again, so the settings must be saved to
        // survive until then.
        TAbstractDataModule::saveApplicationCCF();
    } else {
        answers = {TMsgButton::Yes}; // the first start's question
    }
    // start() may return true without a connection, hence the second check.
    if (!start(arguments) || !module->connection().connected())
        return ::testing::AssertionFailure() << takeMessages().join(u'\n').toStdString();
    // A Yes that no question used up would otherwise answer the test's own first question.
    answers.clear();
    return ::testing::AssertionSuccess();
}

void ProgramRun::stop()
{
    if (window) {
        window->close();
        window.reset();
        // Objects released with deleteLater() during the close are deleted now, while the services
        // and the module still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    services.reset();
    module.reset();
    TAbstractDataModule::getConfigurationContainer().currentClear();
}

bool ProgramRun::commandOffered(const QString &name)
{
    if (!window)
        return false;
    // Brings the actions' state up to date before it is read; an unknown name gives false.
    window->UpdateMenuItems();
    const QAction *action = window->findChild<QAction *>(name);
    return action && action->isVisible() && action->isEnabled();
}

bool ProgramRun::command(const QString &name)
{
    if (!commandOffered(name))
        return false;
    // trigger() runs the command before returning, so an action for a modal window it opens must
    // be set up beforehand.
    window->findChild<QAction *>(name)->trigger();
    QCoreApplication::processEvents();
    return true;
}

QStringList ProgramRun::takeMessages()
{
    return std::exchange(messages, {});
}

QString ProgramRun::databaseListFile() const
{
    return m_program.path() + QStringLiteral("/databases.ccf");
}

QString ProgramRun::newFirebirdDatabase()
{
    const QString host = qEnvironmentVariable("KVORIX_FB_HOST");
    if (host.isEmpty())
        return QString();
    const QString name = QStringLiteral("%1/%2:%3/%4.fdb")
                             .arg(host, qEnvironmentVariable("KVORIX_FB_PORT"), qEnvironmentVariable("KVORIX_FB_DATA"),
                                  QUuid::createUuid().toString(QUuid::Id128));
    const QString user = qEnvironmentVariable("KVORIX_FB_USER");
    const QString password = qEnvironmentVariable("KVORIX_FB_PASSWORD");
    createFirebirdDatabase(name, user, password);
    setFirebirdForcedWrites(name, user, password, false);
    return QStringLiteral("Provider=Firebird;Data Source=%1;User ID=%2;Password=%3").arg(name, user, password);
}

void onNextModal(const QString &name, std::function<void(QWidget *)> action)
{
    kvorix::testkit::whenModal(std::move(action), name);
}

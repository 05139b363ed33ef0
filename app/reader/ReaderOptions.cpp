/*
 * Turns the arguments into a checked TReaderOptions and fetches secrets from a file or an
 * environment variable. Parsing refuses passwords among the raw arguments first, then checks which
 * options may stand together; of the secret files it keeps just the paths and opens nothing.
 * readSecretFile and takeSecretFromEnvironment are separate steps for the caller, who decides
 * which source wins. Input that cannot be accepted ends in EReaderSetup with a message for the
 * user, while an unset variable simply gives nullopt.
 */
#include "ReaderOptions.h"

#include "GTranslate.h"
#include "ReadSchedule.h"
#include "SystemErrorText.h"
#include "TConnectionString.h"

#include <QCommandLineParser>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The option of the file and the variable of the environment.
QString passwordOnCommandLine(const char *fileOption, const char *variable)
{
    return gtr("Heslo se na příkazové řádce nezadává: vidí ji všichni uživatelé počítače. Uveďte je v souboru (%1) "
               "nebo v proměnné prostředí %2.")
        .arg(QLatin1String(fileOption), QLatin1String(variable));
}

// Lower case is compared, so "--Password=x" and "/P:x" are caught too. "--password-file" passes:
// it is neither the exact word nor followed by "=" at the place tested.
bool isPasswordArgument(const QString &argument)
{
    const QString a = argument.toLower();
    return a == u"--password" || a.startsWith(u"--password=") || a == u"-p" || a.startsWith(u"/p:")
        || a.startsWith(u"-p:");
}

} // namespace

TReaderOptions parseReaderOptions(const QStringList &arguments)
{
    // Done on the raw list before the parser sees it, so that the user is told where a password
    // belongs instead of getting an unknown option error. It also applies beside --help.
    for (const QString &argument : arguments)
        if (isPasswordArgument(argument))
            throw EReaderSetup(passwordOnCommandLine("--password-file", kReaderPasswordVariable));

    QCommandLineParser parser;
    // With this mode "-once" is read as "--once", not as the short options o, n, c and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption once(QStringLiteral("once"));
    const QCommandLineOption watch(QStringLiteral("watch"));
    const QCommandLineOption every(QStringLiteral("every"), QString(), QStringLiteral("interval"));
    const QCommandLineOption firm(QStringLiteral("firm"), QString(), QStringLiteral("name"));
    const QCommandLineOption connection(QStringLiteral("connection"), QString(), QStringLiteral("text"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("name"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), QString(), QStringLiteral("file"));
    const QCommandLineOption databasePasswordFile(QStringLiteral("db-password-file"), QString(), QStringLiteral("file"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({once, watch, every, firm, connection, user, passwordFile, databasePasswordFile, help, version});
    // The parser wants the program's name first.
    if (!parser.parse(QStringList{QStringLiteral("kvorix-reader")} + arguments))
        throw EReaderSetup(parser.errorText() + u' ' + gtr("(kvorix-reader --help vypíše, co program umí.)"));
    // A stray word is an error: ignored, it could hide a mistyped option, and the reader would run
    // with other settings than the user meant.
    if (!parser.positionalArguments().isEmpty())
        throw EReaderSetup(gtr("Neznámý parametr \"%1\".").arg(parser.positionalArguments().first()));

    TReaderOptions options;
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    // Leaves before the mode check, so that --help or --version needs neither --once nor --watch.
    if (options.help || options.version)
        return options;
    // The two are equal when both are given and when neither is; both cases are refused.
    if (parser.isSet(once) == parser.isSet(watch))
        throw EReaderSetup(gtr("Zadejte právě jedno z --once (přečíst, co je na řadě, a skončit) a --watch (číst "
                               "průběžně)."));
    options.mode = parser.isSet(once) ? TReaderOptions::Once : TReaderOptions::Watch;
    if (parser.isSet(every)) {
        try {
            options.every = TReadSchedule::parseInterval(parser.value(every));
        } catch (const EReadSchedule &e) {
            // Passed on as EReaderSetup, so a bad interval reaches the caller like the other setup
            // errors.
            throw EReaderSetup(e.message());
        }
    }
    if (parser.isSet(firm) && parser.isSet(connection))
        throw EReaderSetup(gtr("Zadejte nejvýše jedno z --firm a --connection."));
    // A name of blanks becomes empty and is refused next. Let through, it would look the same as
    // no --firm at all, and the configured database would be read instead of the one asked for.
    options.firm = parser.value(firm).trimmed();
    if (parser.isSet(firm) && options.firm.isEmpty())
        throw EReaderSetup(gtr("Parametr --firm potřebuje název databáze ze seznamu databází."));
    options.connection = parser.value(connection).trimmed();
    if (parser.isSet(connection)) {
        if (options.connection.isEmpty())
            throw EReaderSetup(gtr("Parametr --connection potřebuje text spojení s databází."));
        const TConnectionString text(options.connection);
        // A password key with an empty value is accepted, since it discloses nothing; one with a
        // value stops the start.
        for (const QString &key : text.keys())
            if (TConnectionString::isPasswordKey(key) && !text.value(key).isEmpty())
                throw EReaderSetup(passwordOnCommandLine("--db-password-file", kReaderDatabasePasswordVariable));
    }
    options.user = parser.value(user).trimmed();
    options.passwordFile = parser.value(passwordFile);
    options.databasePasswordFile = parser.value(databasePasswordFile);
    return options;
}

QString readerHelpText()
{
    return gtr("Použití: kvorix-reader (--once | --watch) [parametry]\n"
               "Čte docházkové terminály bez obsluhy: záznamy do databáze, jednou denně nastaví jejich hodiny.\n"
               "\n"
               "  --once                  přečte terminály, na které je čtení na řadě, a skončí\n"
               "  --watch                 čte terminály průběžně, až do SIGTERM, SIGHUP nebo SIGINT\n"
               "  --every INTERVAL        jak často číst terminály bez vlastního nastavení\n"
               "                          (sloupec IntervalCteni); 30s, 5m, 1h; výchozí 5m\n"
               "  --firm NÁZEV            databáze ze seznamu databází (jako /ML: programu)\n"
               "  --connection TEXT       text spojení s databází (bez hesla)\n"
               "  --user JMÉNO            uživatel, který se přihlásí (zabezpečení s uživateli)\n"
               "  --password-file SOUBOR  heslo uživatele; soubor smí číst jen jeho vlastník\n"
               "  --db-password-file SOUBOR  heslo databázového serveru k --connection\n"
               "  --help, --version\n"
               "\n"
               "Bez --firm a --connection čte databázi z konfigurace programu (kvorix.CCF).\n"
               "Hesla také v proměnných prostředí KVORIX_READER_PASSWORD a KVORIX_READER_DB_PASSWORD.\n"
               "Návratový kód: 0 vše v pořádku, 1 některé čtení selhalo, 2 program nelze spustit.\n");
}

// The file is opened first and examined through its descriptor, so what is checked is the very
// file that is read, even if the path is replaced in between. A path whose last part is a symbolic
// link fails to open because of O_NOFOLLOW.
QString readSecretFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Without blocking: a FIFO or a device would wait for a writer for ever.
    // It is refused below, before anything is read.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw EReaderSetup(gtr("Soubor s heslem \"%1\" nelze otevřít: %2").arg(path, systemErrorInWords(errno)));
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    // The mask 077 covers all rights of group and others: mode 0600 gives 0 and passes, 0640 gives
    // 040 and is refused. The owner must be the effective user, so a file of another account is
    // refused whatever its mode.
    if (!stated || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        throw EReaderSetup(gtr("Soubor s heslem \"%1\" musí být obyčejný soubor uživatele, pod kterým program běží, "
                               "a nikdo jiný jej nesmí číst ani zapisovat (chmod 600).")
                               .arg(path));
    }
    // Once opened, the QFile owns the descriptor and closes it on return.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        throw EReaderSetup(gtr("Soubor s heslem \"%1\" nelze přečíst.").arg(path));
    // At most 4096 bytes of the first line are taken. The line ending goes, also the "\r\n" of a
    // Windows editor, but blanks stay, as they may belong to the password.
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

std::optional<QString> takeSecretFromEnvironment(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    // Copied before the variable is removed. A variable set to nothing still returns a value,
    // unlike one that is not set, so a second call for the same name gives nullopt.
    const QString value = qEnvironmentVariable(name);
    qunsetenv(name);
    return value;
}

#include "GTranslate.h"
#include "ProgramLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>
#include <libintl.h>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <mutex>

namespace {
std::once_flag defaultBinding;
QString boundFolder;
QString chosenLanguage;
// The user's own language preference, restored when the choice is withdrawn.
const QByteArray userLanguagePreference = qgetenv("LANGUAGE");

void bindDefaultFolder()
{
    std::call_once(defaultBinding, [] {
        if (boundFolder.isEmpty())
            initTranslation();
    });
}

// gettext ignores the language preference in the plain "C" locale; the
// built-in C.UTF-8 keeps the C conventions and lets the preference work.
void allowLanguagePreference()
{
    const char *current = std::setlocale(LC_MESSAGES, nullptr);
    if (!current || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
}

// gettext caches translations; naming the domain again invalidates the cache.
void forgetLoadedTranslations()
{
    textdomain(textdomain(nullptr));
}

bool isLanguageCode(const QString &code)
{
    static const QRegularExpression twoLetters(QStringLiteral("^[A-Za-z]{2}$"));
    return twoLetters.match(code).hasMatch();
}

// Qt's catalogue of the shown language, in place of the one installed before:
// Qt Base's alone, the only part of Qt with texts the program shows (the
// "qt" catalogue would open the other modules' too).
void followWithQtTexts()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto *translator = new QTranslator(application);
    if (translator->load(QLocale(shownLanguage()), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        installed = translator;
    } else {
        delete translator;
    }
}
} // namespace

void initTranslation(const QString &localeFolder)
{
    boundFolder = localeFolder.isEmpty() ? programLayout().localeFolder() : localeFolder;
    bindtextdomain(kvorixTextDomain, QFile::encodeName(boundFolder).constData());
    bind_textdomain_codeset(kvorixTextDomain, "UTF-8");
    forgetLoadedTranslations();
}

QString translationFolder()
{
    bindDefaultFolder();
    return boundFolder;
}

QString gtr(const QString &text)
{
    if (text.isEmpty())
        return text; // the empty identifier is the catalogue's header
    bindDefaultFolder();
    const QByteArray id = text.toUtf8();
    const char *translated = dgettext(kvorixTextDomain, id.constData());
    if (translated == id.constData())
        return text;
    return QString::fromUtf8(translated);
}

bool catalogueInUse()
{
    bindDefaultFolder();
    // A catalogue found has a header, the translation of the empty identifier.
    return *dgettext(kvorixTextDomain, "") != '\0';
}

QString gtr(const char *utf8Text)
{
    return gtr(QString::fromUtf8(utf8Text));
}

bool useLanguage(const QString &code)
{
    if (!code.isEmpty() && !isLanguageCode(code))
        return false;
    bindDefaultFolder();
    chosenLanguage = code.toLower();
    if (chosenLanguage.isEmpty()) {
        if (userLanguagePreference.isEmpty())
            unsetenv("LANGUAGE");
        else
            setenv("LANGUAGE", userLanguagePreference.constData(), 1);
    } else {
        allowLanguagePreference();
        setenv("LANGUAGE", chosenLanguage.toLatin1().constData(), 1);
    }
    forgetLoadedTranslations();
    followWithQtTexts();
    return true;
}

QString currentLanguage()
{
    return chosenLanguage;
}

QString shownLanguage()
{
    bindDefaultFolder();
    // The catalogue gettext found names its language in its header. Read by
    // hand: every start asks, and a regular expression would bring its
    // compiler into the start.
    const QString header = QString::fromUtf8(dgettext(kvorixTextDomain, ""));
    const auto isLetter = [](QChar c) { return c.isLetter() && c.unicode() < 0x80; };
    for (QStringView line : QStringView(header).tokenize(u'\n')) {
        if (!line.startsWith(u"Language:"))
            continue;
        line = line.mid(9);
        while (line.startsWith(u' '))
            line = line.mid(1);
        if (line.size() >= 2 && isLetter(line[0]) && isLetter(line[1]))
            return line.left(2).toString().toLower();
    }
    return QStringLiteral("cs");
}

QString languageSwitch(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.size() < 6 || (argument[0] != '/' && argument[0] != '-'))
            continue;
        if (argument.mid(1, 5).compare(QLatin1String("LANG:"), Qt::CaseInsensitive) != 0)
            continue;
        const QString code = argument.mid(6);
        if (isLanguageCode(code))
            return code.toLower();
    }
    return QString();
}

bool applyLanguageSwitch(const QStringList &arguments)
{
    const QString code = languageSwitch(arguments);
    if (!code.isEmpty() && useLanguage(code))
        return true;
    followWithQtTexts();
    return false;
}

/*
 * Finds the language code among the arguments and switches the catalogues to it, or falls back to
 * the default.
 */
#include "StartupLanguage.h"

#include "GTranslate.h"

QString startLanguageCode(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QString prefix = argument.left(6).toUpper();
        if (prefix != QLatin1String("/LANG:") && prefix != QLatin1String("-LANG:"))
            continue;
        const QString code = argument.mid(6, 2);
        // "-lang:sk" gives "sk"; "-lang:s" gives an empty code and ends the search too.
        return code.size() == 2 ? code : QString();
    }
    return QString();
}

bool applyStartLanguage(const QStringList &arguments)
{
    // useLanguage takes letters only, so nothing but a language names the
    // catalogue folder.
    const QString code = startLanguageCode(arguments);
    if (!code.isEmpty() && useLanguage(code.toLower()))
        return true;
    // Reached without a code and also when useLanguage refuses one.
    applyLanguageSwitch({});
    return false;
}

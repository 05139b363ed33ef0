#pragma once
// Texts of the user interface pass through the message catalogue of the chosen
// language: gettext catalogues locale/<lang>/LC_MESSAGES/kvorix.mo beside the
// program, read through the C library. The message identifiers are the Czech
// texts themselves, so a language without a catalogue shows Czech.

#include <QString>
#include <QStringList>

inline constexpr char kvorixTextDomain[] = "kvorix";

// Binds the text domain to the catalogue folder (default: "locale" in the
// program folder). Called once at start; gtr() binds the default on first use.
void initTranslation(const QString &localeFolder = QString());
QString translationFolder();

// The text's translation, or the text itself when the catalogue has none.
QString gtr(const QString &text);
QString gtr(const char *utf8Text);
// Whether a catalogue of the chosen language is in use: without one gtr()
// gives every text back as it is.
bool catalogueInUse();

// Chooses the language of the catalogues ("en", "sk" ...); an empty code goes
// back to the language of the user's locale. Texts translated afterwards (forms
// created afterwards) use it. Answers False for a code that is not two letters.
bool useLanguage(const QString &code);
// The code chosen by useLanguage, empty when none was chosen.
QString currentLanguage();
// The language the texts are shown in: that of the catalogue in use (the one
// chosen, else the one of the user's locale), or Czech, the language the texts
// are written in, when there is none.
QString shownLanguage();

// The language code given by the switch "/LANG:xx" or "-LANG:xx" (letters of
// the switch in any case), lower-cased; empty when no valid switch is present.
QString languageSwitch(const QStringList &arguments);
// Applies the switch of the command line, if any; answers whether one was
// applied. Called once the application object exists (it sets the locale).
// Qt's own texts (standard buttons, its dialogs) follow the shown language from
// then on, through Qt's catalogue of that language (qt_<code>.qm in Qt's
// translations folder); useLanguage switches them too.
bool applyLanguageSwitch(const QStringList &arguments);

#pragma once
// The function libraries of report scripts, offered to every script engine of
// the program (report scripts and user scripts alike), grouped by category:
// SQL fragments in the current database's dialect ("G SQL function"), values
// kept per user or per context ("G user settings functions"), adding a chart
// series ("G Chart functions"), the period and record dialogs ("G dialog
// functions") and the translation function _ ("G Translation").

#include <QString>

class TGConfigurationContainer;

// Registers the five libraries in the global script unit (once; later calls do nothing).
void registerReportFunctionLibraries();

class TFRGFunctionLibrary_SQL {
public:
    static void registerFunctions();
};

class TFRGFunctionLibrary_Settings {
public:
    static void registerFunctions();
};

class TFRGFunctionLibrary_Chart {
public:
    static void registerFunctions();
};

class TFRGFunctionLibrary_SelDialogs {
public:
    static void registerFunctions();
};

class TFRGFunctionLibrary_Translation {
public:
    static void registerFunctions();
    // The translations the function _ answers from (borrowed; nullptr for none).
    static void setTranslationContainer(const TGConfigurationContainer *container);
    static const TGConfigurationContainer *translationContainer();
    // What _ answers for a text.
    static QString translate(const QString &text);
};

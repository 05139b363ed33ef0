#pragma once
// User-defined lists: each a statement, a caption and parameters whose values
// the user enters above the list. All lists of the application are one
// container (kept in insertion order, one child per list named by its code),
// stored as the public blob variable "UserDefinedBrowsers".
//
// A list's statement runs with its parameters bound to their values: a value
// the user typed never becomes part of the statement's text.

#include "TGException.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class QWidget;
class TConnection;
class TDataSet;
class TGConfigurationContainer;

KVORIX_EXCEPTION(TUserBrowserDefinitionException, TGException)

struct TUserBrowserParameterDefinition {
    enum TKind { pkText = 0, pkDate = 1, pkInteger = 2, pkCheckBox = 3, pkNewRow = 4, pkSeparator = 5 };
    QString Name;
    int Type = pkDate;
    QString Caption;
    QString LookupSQL;
    QWidget *Control = nullptr;
    int Width = 0;
};
using TUserBrowserParameterDefinitions = QList<TUserBrowserParameterDefinition>;

class TUserBrowserDefinition {
public:
    // A new container (the caller owns it); empty when the connection is
    // closed, the variable is missing or cannot be read.
    static std::unique_ptr<TGConfigurationContainer> LoadDefinitions(TConnection *connection,
                                                                     const QString &applicationID);
    static void StoreDefinitions(TConnection *connection, const QString &applicationID,
                                 const TGConfigurationContainer &definitions);

    // Readers of a missing list (none) give empty text, true and 0; writers do nothing.
    static QString GetSQL(const TGConfigurationContainer *list);
    // Also adds the parameters of the new text (applicationParameters: the
    // names the program supplies itself, compared without regard to case).
    static void SetSQL(TGConfigurationContainer *list, const QString &sql,
                       const QStringList &applicationParameters = {});
    static QString GetCaption(const TGConfigurationContainer *list);
    static void SetCaption(TGConfigurationContainer *list, const QString &caption);
    static bool GetReadOnly(const TGConfigurationContainer *list);
    static void SetReadOnly(TGConfigurationContainer *list, bool readOnly);

    static int GetParamCount(TGConfigurationContainer *list);
    static QString GetParamName(TGConfigurationContainer *list, int index);
    static TUserBrowserParameterDefinition GetParam(TGConfigurationContainer *list, int index);
    static void SetParam(TGConfigurationContainer *list, int index, const TUserBrowserParameterDefinition &param);
    static TUserBrowserParameterDefinitions GetParams(TGConfigurationContainer *list);
    static int AddParameter(TGConfigurationContainer *list, const QString &name);
    static void AddParameteresFromSQL(TGConfigurationContainer *list, const QString &sql,
                                      const QStringList &applicationParameters = {});
    static void DeleteParam(TGConfigurationContainer *list, int index);
    static bool MoveParam(TGConfigurationContainer *list, int from, int to);
    static bool ParamUp(TGConfigurationContainer *list, int index) { return MoveParam(list, index, index - 1); }
    static bool ParamDown(TGConfigurationContainer *list, int index) { return MoveParam(list, index, index + 1); }
    static bool MoveDefinition(TGConfigurationContainer &definitions, int from, int to);
    static QString TypeName(int kind);

    // The ":NAME" parameters of a statement, each once, in order of first use.
    static QStringList ParameterNames(const QString &sql);
};

// Gives the data set the list's statement with its parameters bound to the
// values (by name, without regard to case); a parameter without a value
// raises "Chyba při přiřazení hodnoty parametru: ...".
void bindUserListStatement(TDataSet &dataSet, const QString &sql, const TGConfigurationContainer &values);

#pragma once
// The names of the framework's own tables. Code that names a system table in SQL
// or looks one up in a definition takes the name from here.

#include <QString>

namespace SystemTableNames {
inline const QString SYS_DDEF = QStringLiteral("SYS_DDEF");
inline const QString SYS_USR = QStringLiteral("SYS_USR");
inline const QString SYS_GRP = QStringLiteral("SYS_GRP");
inline const QString SYS_GRPM = QStringLiteral("SYS_GRPM");
inline const QString SYS_VAR = QStringLiteral("SYS_VAR");
inline const QString SYS_VAR_CONTEXT = QStringLiteral("SYS_VAR_CONTEXT");
inline const QString SYS_BVAR = QStringLiteral("SYS_BVAR");
inline const QString SYS_BVAR_CONTEXT = QStringLiteral("SYS_BVAR_CONTEXT");
inline const QString SYS_FLT = QStringLiteral("SYS_FLT");
inline const QString SYS_RPT = QStringLiteral("SYS_RPT");
inline const QString SYS_SCR = QStringLiteral("SYS_SCR");
inline const QString SYS_EXPT = QStringLiteral("SYS_EXPT");
inline const QString SYS_RMRC = QStringLiteral("SYS_RMRC");
inline const QString SYS_RMRE = QStringLiteral("SYS_RMRE");
inline const QString SYS_RMCC = QStringLiteral("SYS_RMCC");
inline const QString SYS_RMCS = QStringLiteral("SYS_RMCS");
inline const QString SYS_RMCF = QStringLiteral("SYS_RMCF");
inline const QString SYS_RMFL = QStringLiteral("SYS_RMFL");
inline const QString SYS_RMFR = QStringLiteral("SYS_RMFR");
inline const QString SYS_LOG = QStringLiteral("SYS_LOG");
inline const QString SYS_DB_LOG = QStringLiteral("SYS_DB_LOG");
} // namespace SystemTableNames

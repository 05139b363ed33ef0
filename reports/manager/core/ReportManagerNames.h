#pragma once
// Names of report-manager categories and reports: the name derived from a
// title, the comparison of stored names, and the file a title is saved to.

#include <QString>

// The title with Czech, Slovak and German accented letters folded to their
// plain letters (case kept) and blanks, tabs, apostrophes and double quotes
// removed: "Přehled docházky za měsíc" gives "Prehleddochazkyzamesic".
QString reportManagerTitleToName(const QString &title);

// Whether two stored names are the same name: trailing blanks (CHAR columns)
// and letter case aside, as the users see them on every database.
bool sameReportManagerName(const QString &a, const QString &b);

// The file of a title in a folder: "<folder>/<title><extension>", with every
// character that could leave the folder or is not allowed in a file name
// ("/", "\", control characters) replaced by "_", and a title of dots only
// (".", "..") or an empty one replaced by "_".
QString reportManagerFileName(const QString &folder, const QString &title, const QString &extension);

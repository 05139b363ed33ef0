#pragma once
// Finds the files and folders that path masks select, in the order the file
// system lists them, as the archive packs them: "*" and "?" match within one
// name, "*.*" matches every name, a mask ending in "/" means every name of
// that folder, a mask naming a folder takes the folder and its files, and with
// subfolders included the last name of the mask is also looked for in every
// subfolder. A file selected by two masks is found twice.

#include "CarFile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct TFoundFile {
    QString path;
    TCarFileInfo info;
};

class TFileMaskCollector {
public:
    // Files for which skip answers true are left out (the archive's own volumes).
    explicit TFileMaskCollector(std::function<bool(const QString &path)> skip = {}) : m_skip(std::move(skip)) {}

    // The masks of a list separated by ",", ";" or "|" (runs count as one).
    static QStringList splitMasks(const QString &masks);
    // Adds what one mask selects to found.
    void collect(const QString &mask, bool includeSubdirectories, std::vector<TFoundFile> &found);

    // Whether the name matches the mask's last component.
    static bool matches(const QString &pattern, const QString &name);

private:
    std::function<bool(const QString &)> m_skip;
};

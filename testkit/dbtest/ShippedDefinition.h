#pragma once
// The generated structure definition beside the program, loaded once per test
// program, with the system tables added as the program does before use.

#include "TDBStructure.h"
#include "TGConfigurationContainer.h"
#include "TSystemTables.h"

#include <QDir>
#include <QString>

inline QString programDir()
{
    return QStringLiteral(KVORIX_BUILD_PROGRAM_DIR);
}

inline const TGConfigurationContainer &shippedSdf()
{
    static const std::unique_ptr<TGConfigurationContainer> file = [] {
        auto ccf = std::make_unique<TGConfigurationContainer>();
        ccf->loadFromFile(programDir() + QStringLiteral("/kvorix.sdf"));
        return ccf;
    }();
    return *file;
}

// The application tables and the system tables, as a structure object.
inline const TDBStructure &shippedStructure()
{
    static const std::unique_ptr<TDBStructure> structure = [] {
        auto s = std::make_unique<TDBStructure>(nullptr, QStringLiteral("KVORIX"));
        TGConfigurationContainer tables;
        shippedSdf().currentFindElement(QStringLiteral("DatabaseStructure"))->currentCopyTo(tables, true);
        TSystemTables::addSystemTablesDefinition(tables);
        s->setDefinition(tables);
        return s;
    }();
    return *structure;
}

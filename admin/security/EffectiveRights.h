#pragma once
// The rights a user has in effect: his own four rights containers merged with
// those of every group he belongs to (a group only adds rights), shown on
// rights pages that store nothing. An administrator has every right, and his
// pages show every right granted.

#include <QString>

class TGConfigurationContainer;
class TRightsPages;
class TSecurity;

// The pages' trees and tables must be built; their containers are replaced.
void loadEffectiveRights(TSecurity &security, TRightsPages &pages, const QString &user, bool admin,
                         const TGConfigurationContainer &custom, const TGConfigurationContainer &menu,
                         const TGConfigurationContainer &database, const TGConfigurationContainer &reportManager);

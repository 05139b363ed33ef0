/*
 * Runs the stores of a user's settings one after another without letting their database or
 * TGException errors out, and sorts what failed into two lists: settings changed elsewhere
 * meanwhile, and other failures. notStoredText turns both into one message after the last store.
 */
#include "UserSettingsStores.h"

#include "TDataSet.h"
#include "TField.h"
#include "TGException.h"
#include "TReportCategory.h"

void UserSettingsStores::store(const QString &what, const std::function<void()> &store,
                               const std::function<void()> &readAgain)
{
    try {
        store();
    } catch (const EDatabaseError &e) {
        // A refusal is told from other database errors by its message alone. Other errors return
        // here without reading again, so the user's values stay in memory.
        if (e.message() != rowNotLocatedMessage()) {
            m_failed << what + QStringLiteral(" se neuložilo: ") + e.message();
            return;
        }
        m_changedMeanwhile << what;
        if (readAgain) {
            try {
                readAgain();
            } catch (const TGException &) {
                // The next store is refused again and told of then.
            }
        }
    } catch (const TGException &e) {
        m_failed << what + QStringLiteral(" se neuložilo: ") + e.message();
    }
}

void UserSettingsStores::storeCategory(TReportCategory &category)
{
    // After a refusal the category's settings in memory are replaced by the stored ones.
    store(QStringLiteral("nastavení kategorie „%1“ (uspořádání, filtr a seskupení)").arg(category.categoryTitle()),
          [&category] { category.storeSettingsCCFToDatabase(); },
          [&category] { category.loadSettingsCCFFromDatabase(); });
}

QString UserSettingsStores::notStoredText() const
{
    QStringList parts;
    // Settings changed elsewhere share one paragraph, their names joined by " ani "; each failure
    // gets its own, starting with a capital letter.
    if (!m_changedMeanwhile.isEmpty())
        parts << QStringLiteral("Neuložilo se %1: mezitím je změnil nebo smazal jiný program, nejspíš manažer sestav "
                                "otevřený pod stejným uživatelem v jiném okně nebo na jiném počítači. Platí to, co "
                                "uložil ten program. Chcete-li své změny, proveďte je znovu.")
                     .arg(m_changedMeanwhile.join(QStringLiteral(" ani ")));
    for (const QString &failure : m_failed)
        parts << failure.left(1).toUpper() + failure.mid(1);
    return parts.join(QStringLiteral("\n\n"));
}

QString UserSettingsStores::managerSettings()
{
    return QStringLiteral("nastavení manažeru sestav");
}

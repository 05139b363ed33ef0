/*
 * Keeps a firm's details, thirteen texts and a logo, as one public blob variable for each
 * application. Both directions pass through a TGConfigurationContainer, which is saved and loaded
 * as a whole. Loading answers a missing variable or a TGException with blank details, whereas
 * storing lets errors reach the caller.
 */
#include "QorProcessedFirm.h"

#include "PublicVariables.h"
#include "TAbstractDataModule.h"
#include "TGConfigurationContainer.h"

namespace {

const QString kVariable = QStringLiteral("ProcessedFirm");
const QString kLogo = QStringLiteral("Logo_picture");

// The texts with their keys, in the order of the dialog.
template <class Firm, class Visit>
void forEachText(Firm &firm, Visit visit)
{
    // Clearing, loading and storing all walk this list, so a new text needs one line here. The
    // keys are the stored format: after a renamed key, texts saved under the old one load as
    // empty. Firm is deduced as const when storing.
    visit(QStringLiteral("nazev1"), firm.nazev1);
    visit(QStringLiteral("nazev2"), firm.nazev2);
    visit(QStringLiteral("Ulice"), firm.ulice);
    visit(QStringLiteral("Mesto"), firm.mesto);
    visit(QStringLiteral("PSC"), firm.psc);
    visit(QStringLiteral("RegistraceUSoudu"), firm.registraceUSoudu);
    visit(QStringLiteral("Telefon"), firm.telefon);
    visit(QStringLiteral("Fax"), firm.fax);
    visit(QStringLiteral("e_mail"), firm.eMail);
    visit(QStringLiteral("www"), firm.www);
    visit(QStringLiteral("kontaktniOsoba"), firm.kontaktniOsoba);
    visit(QStringLiteral("ICO"), firm.ico);
    visit(QStringLiteral("DIC"), firm.dic);
}

} // namespace

void TProcessedFirm::clear()
{
    forEachText(*this, [](const QString &, QString &text) { text.clear(); });
    logo = TGPicture();
}

void TProcessedFirm::loadFromContainer(const TGConfigurationContainer &container)
{
    forEachText(*this, [&](const QString &key, QString &text) {
        text = container.currentGetStringDefault(key, QString());
    });
    try {
        // The logo is accepted as a string or as a binary object, though storeToContainer writes
        // only the binary form. A missing element also takes the binary way.
        const TGConfigurationContainer *element = container.currentFindElement(kLogo);
        logo = element && element->isString() ? currentGetPictureAsString(container, kLogo)
                                              : currentGetBinaryObjectAsPicture(container, kLogo);
    } catch (const TGException &) {
        // A logo that cannot be read costs only the picture; the texts loaded above stay.
        logo = TGPicture();
    }
}

void TProcessedFirm::storeToContainer(TGConfigurationContainer &container) const
{
    forEachText(*this, [&](const QString &key, const QString &text) {
        container.currentSetStringDefault(key, text, QString());
    });
    currentSetPictureAsBinaryObject(container, kLogo, logo, true);
}

void TProcessedFirm::loadFromDatabase(TConnection *connection, const QString &applicationID)
{
    try {
        TGConfigurationContainer container;
        if (!TryLoadPublicBlobContainer(connection, applicationID, kVariable, container)) {
            clear();
            return;
        }
        loadFromContainer(container);
    } catch (const TGException &) {
        clear();
    }
}

void TProcessedFirm::storeToDatabase(TConnection *connection, const QString &applicationID) const
{
    TGConfigurationContainer container;
    storeToContainer(container);
    StorePublicBlobContainer(connection, applicationID, kVariable, container, QString());
}

void TProcessedFirm::loadFromDatabase()
{
    if (!AbstractDataModule) {
        clear();
        return;
    }
    loadFromDatabase(&AbstractDataModule->connection(), TAbstractDataModule::getApplicationID());
}

void TProcessedFirm::storeToDatabase() const
{
    // Without a data module the null connection reaches the VariableTable constructor, which
    // raises, so the caller learns that nothing was stored.
    storeToDatabase(AbstractDataModule ? &AbstractDataModule->connection() : nullptr,
                    TAbstractDataModule::getApplicationID());
}

#pragma once
// The dialog of the processed firm: its thirteen texts and its logo. Changes
// stay in the dialog until OK; only then do they reach the firm object.

#include "PictureImages.h"
#include "TAbstractForm.h"

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class TProcessedFirm;

class TProcessedFirmForm : public TAbstractForm {
    Q_OBJECT
public:
    TProcessedFirmForm(QWidget *owner, TProcessedFirm &firm);

    QLineEdit *EditNazevFirmy1, *EditNazevFirmy2, *EditUlice, *EditMesto, *EditPSC, *EditRegistraceUSoudu,
        *EditTelefon, *EditFax, *EditEMail, *EditWWW, *EditKontaktniOsoba, *EditICO, *EditDIC;
    QLabel *ImageLogo;
    QAction *A_OK, *A_Cancel, *A_LoadLogo, *A_ClearLogo;

    // The picture file to load as the logo; the file dialog by default.
    std::function<QString()> choosePictureFile;
    // The logo shown in the dialog.
    const TGPicture &picture() const { return m_picture; }

    void A_OKExecute();
    void A_CancelExecute();
    // Raises the loader's error for a file that is no picture; the logo stays.
    void A_LoadLogoExecute();
    void ImageLogoDblClick();
    void A_ClearLogoExecute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPicture();

    TProcessedFirm &m_firm;
    TGPicture m_picture;
};

// Edits the firm in its dialog; stores it when the user confirms.
bool editProcessedFirm(TProcessedFirm &firm, QWidget *owner = nullptr);

#pragma once
// The "Advanced" page (page 5 of the main sheet, the administrator's): the two login passwords,
// shown and edited in clear text, and the switches "SelectLastMaster", "UseDhcp" and
// "AutoEnroll" of the "System" record. Save stores them and has the device manager re-read its
// settings; the store file itself is written by the shell later.
#include <QPixmap>

#include "controls/propertypage.h"
#include "shell/generalsettingsform.h"

class CIconButton;
class QCheckBox;
class QLineEdit;
namespace Controls {
class IShellPrompter;
}
namespace RavikNG {
class CReaderManager;
}

class CGeneralSettingsDlg : public CPropertyPage {
    Q_OBJECT
public:
    // encrypt: the password utility (a test seam).
    CGeneralSettingsDlg(CCache& store, RavikNG::CReaderManager& manager, Controls::IShellPrompter& prompter,
                        QWidget* parent = nullptr, CGeneralSettingsForm::Cipher encrypt = {});

    bool OnInitDialog() override;
    bool OnSetActive() override;

public slots:
    void OnSave();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CGeneralSettingsForm m_form;
    RavikNG::CReaderManager& m_manager;
    Controls::IShellPrompter& m_prompter;
    QPixmap m_background;  // composed once for this page
    QLineEdit* m_adminPassword = nullptr;
    QLineEdit* m_userPassword = nullptr;
    QCheckBox* m_selectLastMaster = nullptr;
    QCheckBox* m_useDhcp = nullptr;
    QCheckBox* m_autoEnroll = nullptr;
    CIconButton* m_save = nullptr;
};

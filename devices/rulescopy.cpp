#include "devices/rulescopy.h"

#include <QWidget>

#include "comm/readermanager.h"
#include "controls/selectdevicesdlg.h"
#include "core/records.h"
#include "devices/transferform.h"

CRulesCopy::CRulesCopy(const PageContext& context, QWidget* dialogParent)
    : QObject(dialogParent), m_context(context), m_dialogParent(dialogParent) {}

void CRulesCopy::Run(uint32_t master, bool exporting) {
    SetState(exporting ? State::Exporting : State::Importing);
    CSelectDevicesDlg dialog(m_context.store, m_dialogParent);
    dialog.SetDeviceTypes({Ravik2::RecordType::RfReader});
    dialog.SetExcludedIds({master});
    dialog.SetCheckBoxMode(exporting);
    if (dialog.exec() == QDialog::Accepted) {
        const std::vector<uint32_t>& chosen = dialog.GetChosenIds();
        if (exporting) {
            const std::vector<uint32_t> targets = Devices::ExportTargets(master, chosen);
            if (!targets.empty()) m_context.manager.CopyLocalProcRules(master, targets);
        } else if (const uint32_t source = Devices::ImportSource(chosen); source != 0) {
            m_context.manager.CopyMasterRules(source, master);
        }
    }
    SetState(State::Idle);
}

void CRulesCopy::SetState(State state) {
    m_state = state;
    emit stateChanged(state);
}

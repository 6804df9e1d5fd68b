#pragma once
// Import LP and Export LP: the operator chooses RF reader masters in the device selection dialog
// and the device manager copies rules and actions between masters inside the store (on this
// thread, before the command returns). The page paints the state on the command's button:
//
//   Idle --Import LP--> Importing "Importing ..." --dialog closed, copy done--> Idle
//   Idle --Export LP--> Exporting "Exporting..."  --dialog closed, copy done--> Idle
//
// Import LP copies the chosen master's rules into the selected one; Export LP copies the
// selected master's rules into every chosen one. A chosen id of 0 is never copied from or to.
#include <QObject>
#include <cstdint>

#include "controls/pagecontext.h"

class QWidget;

class CRulesCopy : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Importing, Exporting };

    CRulesCopy(const PageContext& context, QWidget* dialogParent);

    State GetState() const { return m_state; }
    // Runs Import LP (exporting false) or Export LP for the selected master.
    void Run(uint32_t master, bool exporting);

signals:
    void stateChanged(CRulesCopy::State state);

private:
    void SetState(State state);

    PageContext m_context;
    QWidget* m_dialogParent;
    State m_state = State::Idle;
};

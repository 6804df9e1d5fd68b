#pragma once
// The inputs dialog of an input rule: lists the inputs of the devices that a master's rules can
// watch, with "<Any Device>" first, checks those the rule's value text names, and after OK gives
// the checked inputs as a value text ("0 32 1005 0 1005 2") and a display text
// ("<Any Device>:<Unknown Input>,Door:Front"). It reads the store and writes nothing to it.
// Cancel leaves the value and display texts as the caller gave them.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/dialogbase.h"
#include "controls/inputchoice.h"

class CCache;
class QPushButton;
class QTreeWidget;

class CSelectInputs : public CDialogBase {
    Q_OBJECT
public:
    CSelectInputs(CCache& store, QWidget* parent = nullptr);
    // value: the current value text (Windows-1252 digits and blanks).
    CSelectInputs(CCache& store, const std::string& value, QWidget* parent = nullptr);

    void SetMasterId(uint32_t master) { m_masterId = master; }
    const std::string& GetValueText() const { return m_value; }
    // Windows-1252, as the store's names are.
    const std::string& GetDisplayText() const { return m_display; }

    void accept() override;

    QTreeWidget* List() const { return m_list; }

private:
    void OnInitDialog() override;

    CCache& m_store;
    std::string m_display;
    std::string m_value;
    uint32_t m_masterId = 0;
    QTreeWidget* m_list = nullptr;
    std::vector<InputChoiceRow> m_rows;  // index = list row
};

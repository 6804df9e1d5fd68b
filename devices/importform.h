#pragma once
// The image import wizard without Qt: the category rows a master offers, the overwrite box that
// follows the "Badges" row, the refusal of an empty choice and the question before rules are
// imported without badges.
#include <cstdint>
#include <string>

#include "core/form.h"

class CCache;

namespace Devices {

// Which importer reads the master's image.
enum class ImageKind { None, RfReader, Espa };

struct ImportRow {
    ImageKind kind = ImageKind::None;
    bool badgesRow = false;  // the "Badges" row is offered (RF reader masters only)
    bool rules = false;      // "Rules,Actions And Time Frames" checked
    bool badges = false;     // "Badges" checked
    bool overwrite = false;  // "Overwrite badge names in case the badge exist"
    bool overwriteEnabled = false;
};

class CImportForm {
public:
    explicit CImportForm(CCache& store) : m_store(store) {}

    // The rows of the master's wizard: an RF reader master offers "Badges" and enables the
    // overwrite box at once; an ESPA interface offers only the rules row.
    ImportRow Load(uint32_t master) const;
    // A row's check changed: with two rows the overwrite box follows the "Badges" row, and is
    // unchecked when "Badges" is.
    static void CategoryChanged(ImportRow& row);
    // Nothing checked: 62850.
    Forms::Refusal Check(const ImportRow& row) const;
    // Rules without badges ask first; false when the operator says No.
    static bool Confirm(const ImportRow& row, const Forms::Ask& ask);
    // The question asked before rules are imported without badges.
    static std::string OnlyRulesQuestion();

private:
    CCache& m_store;
};

}  // namespace Devices

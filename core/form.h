#pragma once
// The one shape of a page's form. A form is a class built on the store it works on (and on what
// fixes its scope, such as the master whose table it edits), with these members:
//
//     class CDoorForm {
//     public:
//         explicit CDoorForm(CCache& store);
//         DoorRow Load(uint32_t id) const;
//         Forms::Refusal Check(const DoorRow& row) const;
//         bool Save(uint32_t id, const DoorRow& row, const Forms::Ask& ask, Forms::Refusal& refusal);
//     };
//
// Load returns std::optional<Row> instead where a record that cannot be read must leave the
// page's row as it is, and Check takes the record id first where what it checks depends on the
// record (an id that another record holds). Save checks the row itself, asks its questions through Ask and
// returns false with the refusal (or with none, or a silent one of kind Cancelled naming the field asked
// about, when the operator answered No); what else a save takes or hands back (the name as stored, a
// created record's id, the groups left over) comes after the refusal. A form never opens a box: the page
// shows the refusal with Controls::ShowRefusal and moves values between the form's row and its controls,
// nothing else. Qt-free.
#include <functional>
#include <string>
#include <utility>

#include "core/texts.h"

namespace Forms {

// How the page shows a refusal: an OK box with the error icon, with the warning icon, with none
// or with the information icon; or no box at all (the page only puts the focus on the column).
enum class Shown { Error, Warning, Plain, Silent, Information };

// What a refusal means to its caller beyond its text: what was typed is refused; the store could
// not be had, so nothing changed and the same save may succeed when tried again; the operator
// cancelled; or a field that must be filled was left empty.
enum class Kind { Refused, StoreBusy, Cancelled, Empty };

// Why a row was refused: the text id (0: not refused), its text as shown, the column the page
// puts the focus on (-1: none), how it is shown, the box's caption (empty: the program's name)
// and what the refusal means to the caller.
struct Refusal {
    Refusal(int id = 0, std::string shownText = {}, int focus = -1, Shown how = Shown::Error,
            std::string boxCaption = {})
        : textId(id), text(std::move(shownText)), column(focus), shown(how), caption(std::move(boxCaption)) {}

    int textId = 0;
    std::string text;
    int column = -1;
    Shown shown = Shown::Error;
    std::string caption;
    Kind kind = Kind::Refused;

    explicit operator bool() const { return textId != 0 || !text.empty() || shown == Shown::Silent; }
};

// The refusal of a save that could not have the store (its lock not had): nothing was written.
inline constexpr int IDS_STORE_BUSY_UNCHANGED = 63970;  // "... busy; nothing was changed. ..."

// Makes the refusal of the text id as it stands, its caption the text of captionId (0: the
// program's name).
inline Refusal RefusalOf(int id, int column = -1, Shown how = Shown::Error, int captionId = 0) {
    return Refusal(id, GetResourceString(id), column, how,
                   captionId != 0 ? GetResourceString(captionId) : "");
}

// The refusal of a save that could not have the store: nothing was written, and trying again
// may succeed. Every page shows it alike, with the error icon.
inline Refusal StoreBusy(int column = -1) {
    Refusal refusal = RefusalOf(IDS_STORE_BUSY_UNCHANGED, column, Shown::Error);
    refusal.kind = Kind::StoreBusy;
    return refusal;
}

// A yes/no question to the operator; true for Yes.
using Ask = std::function<bool(const std::string& question)>;

}  // namespace Forms

#pragma once
// The one shape of a page's form: Load(id) -> Row, Check(const Row&) -> Refusal,
// Save(id, const Row&, const Ask&, Refusal&) -> bool. A form never opens a box: it returns the
// refusal for the page to show and asks its questions through Ask. Qt-free.
#include <functional>
#include <string>

namespace Forms {

// Why a row was refused: the text id (0: not refused), its text as shown, and the column the
// page puts the focus on (-1: none).
struct Refusal {
    int textId = 0;
    std::string text;
    int column = -1;

    explicit operator bool() const { return textId != 0 || !text.empty(); }
};

// A yes/no question to the operator; true for Yes.
using Ask = std::function<bool(const std::string& question)>;

}  // namespace Forms

#pragma once
// The one boundary between the Windows-1252 texts of the string table and the store and the
// QStrings of the user interface. QString::fromStdString on such a text is a bug.
#include <QString>
#include <QValidator>
#include <string>
#include <string_view>

// A Windows-1252 text as a QString. Never fails.
QString ToQ(std::string_view cp1252);

// How many characters a list cell or a menu entry shows of a stored text. Drawing a text lays it
// out whole, so a value of megabytes (a store file may hold one) would hold up the page: an
// overlong text is cut to this many characters and ends with an ellipsis.
constexpr qsizetype kShownTextChars = 1000;
// A Windows-1252 text as ToQ gives it, cut as said above (only the part shown is converted).
QString ToQShown(std::string_view cp1252);
// The text cut as said above.
QString ShownText(QString text);

// A QString as Windows-1252; false, with out unchanged, when the text holds a character that
// Windows-1252 cannot hold.
bool FromQ(const QString& text, std::string& out);

// The most characters a line edit holds (QLineEdit's default maximum length): a longer text set
// into one is shown cut.
constexpr qsizetype kLineEditChars = 32767;
// What a field that was given a stored text holds on OK: the stored text itself while the field
// still shows what it was given (a text longer than the field holds was shown cut, and OK without
// a change must not store it cut), else the field's text as FromQ gives it (false when it holds
// a character Windows-1252 cannot, with out unchanged).
bool StoredOrEdited(const QString& text, const std::string& stored, std::string& out,
                    qsizetype fieldChars = kLineEditChars);

// The string table's text of an id (after the ini overrides) as a QString.
QString ResText(int id);

// Refuses at entry any typed character that Windows-1252 cannot hold.
class CCp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

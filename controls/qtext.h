#pragma once
// The one boundary between the Windows-1252 texts of the string table and the store and the
// QStrings of the user interface. QString::fromStdString on such a text is a bug.
#include <QString>
#include <QValidator>
#include <string>
#include <string_view>

// A Windows-1252 text as a QString. Never fails.
QString ToQ(std::string_view cp1252);

// A QString as Windows-1252; false, with out unchanged, when the text holds a character that
// Windows-1252 cannot hold.
bool FromQ(const QString& text, std::string& out);

// The string table's text of an id (after the ini overrides) as a QString.
QString ResText(int id);

// Refuses at entry any typed character that Windows-1252 cannot hold.
class CCp1252Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

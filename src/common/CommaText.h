#pragma once

#include <QString>
#include <QStringList>

// The comma-text rules of the original window framework, used by the login dialog's server
// list, the registration text, the language file, the transport's connection parameters and the
// archive's column widths:
//  - items are separated by commas; blanks and control characters around items are skipped, and
//    an unquoted item also ends at a blank;
//  - an item starting with a double quote runs to the closing quote, with "" standing for one
//    quote; an unclosed quote runs to the end of the text;
//  - a comma at the very end adds one empty item.
// Joining quotes an item that is empty or holds a blank, a control character, a comma or a quote.
namespace commatext {

QStringList split(QStringView text);
QString join(const QStringList& items);

} // namespace commatext

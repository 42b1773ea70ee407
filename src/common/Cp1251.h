#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251, the Cyrillic 8-bit code page of the server's records, the switch's node names
// and language files made on the original platform. Qt has no codec for it of its own.
namespace cp1251 {

QString decode(QByteArrayView bytes);
// Characters without a place in the code page become '?'.
QByteArray encode(QStringView text);

} // namespace cp1251

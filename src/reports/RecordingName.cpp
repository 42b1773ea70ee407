#include "RecordingName.h"

#include "Cp1251.h"

#include <QStringDecoder>

namespace RecordingName {

QString Shown(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = cp1251::decode(bytes);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        // Format characters (Cf) hold the bidirectional marks, overrides and isolates and the
        // zero-width ones; separators other than the plain space break lines.
        const bool hidden = category == QChar::Other_Control || category == QChar::Other_Format ||
                            category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        out.append(hidden ? QChar(QChar::ReplacementCharacter) : c);
    }
    if (out.size() > kMaxShown) {
        qsizetype keep = kMaxShown - 1;
        if (out.at(keep - 1).isHighSurrogate())
            --keep; // never half a character
        out = out.left(keep) + QChar(0x2026);
    }
    return out;
}

} // namespace RecordingName

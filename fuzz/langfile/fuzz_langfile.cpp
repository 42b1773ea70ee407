// The first byte chooses what the rest feeds: a whole language file (decoded, parsed and
// applied to the message table), one value through DecodeLngValue, or a value split as the
// list properties split it.
#include "CommaText.h"
#include "IniText.h"
#include "uTranslatorStrings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString text = IniText::decodeFile(bytes);
    switch (data[0] % 3) {
    case 0: {
        InitMessageTable();
        const IniText ini = IniText::parse(text);
        ApplyMessagesFrom(ini);
        for (const IniText::Entry& e : ini.section(u"ZOLForm"))
            (void)DecodeLngValue(e.second);
        (void)ini.value(u"Common", u"CharSet");
        break;
    }
    case 1: {
        const QString decoded = DecodeLngValue(text);
        // Only ever shorter (quotes gone) or longer by the CRs of line breaks.
        if (decoded.size() > text.size() + text.count(QStringLiteral("\\n")))
            __builtin_trap();
        break;
    }
    default:
        (void)commatext::split(DecodeLngValue(text));
        break;
    }
    return 0;
}

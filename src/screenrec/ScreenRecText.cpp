#include "ScreenRecText.h"

#include "uTranslatorStrings.h"

QString ScreenRecText(int n)
{
    const QString text = Message(n);
    return text.isEmpty() ? BuiltInMessage(n) : text;
}

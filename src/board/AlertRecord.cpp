/*
 * Turns alert rules into their stored words and back, and into display text. The enum value is the
 * index throughout, so the word table and the messages must keep the enum's order.
 */
#include "AlertRecord.h"

#include "uTranslatorStrings.h"

namespace {
constexpr std::array<const char16_t*, kAlertRuleCount> kWords = {u"long_call",      u"idle",        u"intercom_waiting",
                                                                 u"recording_away", u"screen_link", u"server_link"};
// IntercomWaiting, value 2, reads message 382.
constexpr int kFirstRuleMessage = 380;
} // namespace

QString AlertRuleWord(AlertRule rule)
{
    return QString::fromUtf16(kWords[size_t(rule)]);
}

std::optional<AlertRule> AlertRuleFromWord(const QString& word)
{
    for (int i = 0; i < kAlertRuleCount; ++i)
        if (word == QStringView(kWords[size_t(i)]))
            return AlertRule(i);
    return std::nullopt;
}

QString AlertRuleText(AlertRule rule)
{
    return Message(kFirstRuleMessage + int(rule));
}

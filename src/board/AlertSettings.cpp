/*
 * Reads and writes each rule's threshold and sound switch through functions the caller supplies,
 * under keys taken from a table in the enum's order.
 */
#include "AlertSettings.h"

namespace {
constexpr std::array<const char16_t*, kAlertRuleCount> kKeys = {u"LongCall",      u"Idle",       u"IntercomWaiting",
                                                                u"RecordingAway", u"ScreenLink", u"ServerLink"};
} // namespace

QString TAlertSettings::Key(AlertRule rule)
{
    return QString::fromUtf16(kKeys[size_t(rule)]);
}

QString TAlertSettings::SoundKey(AlertRule rule)
{
    return Key(rule) + QStringLiteral("Sound");
}

TAlertSettings TAlertSettings::Read(const IntReader& read)
{
    TAlertSettings s;
    const TAlertSettings defaults;
    for (int i = 0; i < kAlertRuleCount; ++i) {
        const AlertRule rule = AlertRule(i);
        const int seconds = read(Key(rule), defaults.Seconds[size_t(i)]);
        // A value out of range gives way to the rule's default and is not clamped; zero is in
        // range and kept.
        s.Seconds[size_t(i)] = seconds < 0 || seconds > kMaxSeconds ? defaults.Seconds[size_t(i)] : seconds;
        s.Sound[size_t(i)] = read(SoundKey(rule), defaults.Sound[size_t(i)] ? 1 : 0) != 0;
    }
    return s;
}

bool TAlertSettings::Write(const IntWriter& write) const
{
    bool ok = true;
    for (int i = 0; i < kAlertRuleCount; ++i) {
        // The write stands before "&& ok", so one failure does not stop the remaining values from
        // being written.
        ok = write(Key(AlertRule(i)), Seconds[size_t(i)]) && ok;
        ok = write(SoundKey(AlertRule(i)), Sound[size_t(i)] ? 1 : 0) && ok;
    }
    return ok;
}

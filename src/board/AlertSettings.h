#pragma once

#include "AlertRecord.h"

#include <QString>
#include <array>
#include <functional>

// The thresholds and sounds of the rules as [Alerts] keeps them: `LongCall=300` (seconds, 0 = off)
// and `LongCallSound=1` for each rule.
struct TAlertSettings
{
    std::array<int, kAlertRuleCount> Seconds{300, 600, 20, 120, 60, 10};
    std::array<bool, kAlertRuleCount> Sound{true, false, true, false, false, true};

    static constexpr int kMaxSeconds = 24 * 3600;
    static QString Section() { return QStringLiteral("Alerts"); }
    static QString Key(AlertRule rule);      // "LongCall", "Idle", ...
    static QString SoundKey(AlertRule rule); // "LongCallSound", ...

    int Threshold(AlertRule rule) const { return Seconds[size_t(rule)]; }
    bool SoundOn(AlertRule rule) const { return Sound[size_t(rule)]; }

    // Through the settings file's own reader and writer, so this stays free of the file's format.
    // A negative or absurd threshold reads as the default.
    using IntReader = std::function<int(const QString& key, int def)>;
    using IntWriter = std::function<bool(const QString& key, int value)>;
    static TAlertSettings Read(const IntReader& read);
    bool Write(const IntWriter& write) const;
};

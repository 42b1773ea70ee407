#pragma once

#include "AlertSettings.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QSpinBox;

// "Сигналы": each rule's threshold in seconds (0 = off) and whether it sounds. The caller
// writes what was accepted to [Alerts].
class TAlertDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TAlertDialog(const TAlertSettings& settings, QWidget* parent = nullptr);

    TAlertSettings Result() const;
    QSpinBox* Threshold(AlertRule rule) const { return m_seconds[size_t(rule)]; }
    QCheckBox* Sound(AlertRule rule) const { return m_sounds[size_t(rule)]; }

private:
    std::array<QSpinBox*, kAlertRuleCount> m_seconds{};
    std::array<QCheckBox*, kAlertRuleCount> m_sounds{};
};

#pragma once

#include "AlertRules.h"
#include "HistoryRecord.h"
#include "HistoryRows.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class TAlertSound;
class TAlertStrip;
class TBoardLink;
class TZOLForm;
class TfmLkAudio;

// Runs the alert rules on the board's floor tracker and shows them: the strip above the tiles,
// the tiles' and the summary line's blink with the header line's, the sound, the dialog
// "Сигналы" (functions menu) that writes [Alerts]. Every raise, acknowledgement and clearing goes
// to the history through the sink given to SetHistorySink.
class TAlertLink : public QObject
{
    Q_OBJECT
public:
    // Often enough that an alert shows within a second of its threshold.
    static constexpr int kEvaluateInterval = 250;

    TAlertLink(TZOLForm* main, TBoardLink& board, TfmLkAudio* archive);
    ~TAlertLink() override;

    TAlertRules& Rules() { return m_rules; }
    TAlertStrip* Strip() const { return m_strip; }
    TAlertSound* Sound() const { return m_sound.get(); }
    // The history's writer; called on this thread for every change the rules report.
    void SetHistorySink(TAlertRules::Sink sink) { m_history = std::move(sink); }
    const TAlertRules::Sink& HistorySink() const { return m_history; }
    // An alert as the history stores it.
    static THistoryRecord HistoryRecordOf(const AlertRecord& alert);
    void OpenDialog();
    // The alerts the history still has open from an earlier run of this console.
    void Resume(const std::vector<AlertRow>& open);
    // One evaluation now, for tests that do not wait for the timer.
    void Evaluate();

private:
    void OnAlert(const AlertRecord& r);
    void Blink(int32_t tick);
    void ShowAlerts();

    QPointer<TZOLForm> m_main;
    TBoardLink& m_board;
    TAlertRules m_rules;
    TAlertStrip* m_strip = nullptr;
    std::unique_ptr<TAlertSound> m_sound;
    TAlertRules::Sink m_history;
    QTimer m_evaluate;
    uint64_t m_shownRevision = 0;
    bool m_blinkOn = true;
};

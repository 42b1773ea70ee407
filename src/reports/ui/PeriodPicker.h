#pragma once

#include "ReportPeriod.h"

#include <QWidget>
#include <cstdint>
#include <vector>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class QLabel;

// The choice above the tabs: a day, a shift (a day with a start and an end time; an end not
// after the start lies on the next day) or a run of days; and one operator or the whole floor.
class TPeriodPicker : public QWidget
{
    Q_OBJECT
public:
    explicit TPeriodPicker(QWidget* parent = nullptr);

    TReportPeriod Period() const;
    void SetPeriod(const TReportPeriod& period);
    // 0: the whole floor.
    int32_t Operator() const;
    void SetOperator(int32_t number);
    // The operators offered (number and name); the choice stays when its operator is among them.
    void SetOperators(const std::vector<std::pair<int32_t, QString>>& operators);

    QComboBox* KindBox() const { return m_kind; }
    QComboBox* OperatorBox() const { return m_operator; }
    QDateEdit* FirstDayEdit() const { return m_first; }
    QDateEdit* LastDayEdit() const { return m_last; }
    QTimeEdit* FromEdit() const { return m_from; }
    QTimeEdit* ToEdit() const { return m_to; }

signals:
    void changed();

private:
    void ShowFieldsOfKind();

    QComboBox* m_kind = nullptr;
    QDateEdit* m_first = nullptr;
    QTimeEdit* m_from = nullptr;
    QLabel* m_dash = nullptr;
    QTimeEdit* m_to = nullptr;
    QDateEdit* m_last = nullptr;
    QComboBox* m_operator = nullptr;
    bool m_quiet = false;
};

/*
 * Lets the user choose a period and an operator, and reports each change through one signal.
 * Period and Operator read the widgets directly, so these hold the only copy of the choice. The
 * setters that touch several widgets raise m_quiet meanwhile: SetPeriod then emits changed once,
 * whereas SetOperators emits nothing.
 */
#include "PeriodPicker.h"

#include "ReportMessages.h"
#include "uTranslatorStrings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>

TPeriodPicker::TPeriodPicker(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cbPeriodKind"));
    // The kind travels as item data and is looked up by value, so the entries can be reordered
    // without touching the other methods.
    m_kind->addItem(Message(ReportMsg::PeriodDay), int(TReportPeriod::Kind::Day));
    m_kind->addItem(Message(ReportMsg::PeriodShift), int(TReportPeriod::Kind::Shift));
    m_kind->addItem(Message(ReportMsg::PeriodDays), int(TReportPeriod::Kind::Days));
    auto dateEdit = [this](const char* name) {
        auto* e = new QDateEdit(QDate::currentDate(), this);
        e->setObjectName(QLatin1String(name));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return e;
    };
    auto timeEdit = [this](const char* name, QTime t) {
        auto* e = new QTimeEdit(t, this);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        return e;
    };
    m_first = dateEdit("edFirstDay");
    m_from = timeEdit("edShiftFrom", QTime(8, 0));
    m_dash = new QLabel(QStringLiteral("–"), this);
    m_to = timeEdit("edShiftTo", QTime(20, 0));
    m_last = dateEdit("edLastDay");
    m_operator = new QComboBox(this);
    m_operator->setObjectName(QStringLiteral("cbOperator"));
    m_operator->setMinimumContentsLength(18);
    // The width follows the 18 characters asked for and not the longest name, so a newly filled
    // list does not push the row apart.
    m_operator->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The whole floor must stay the first entry: SetOperator falls back to index 0 when it finds
    // nothing.
    m_operator->addItem(Message(ReportMsg::WholeFloor), 0);

    row->addWidget(m_kind);
    row->addWidget(m_first);
    row->addWidget(m_from);
    row->addWidget(m_dash);
    row->addWidget(m_to);
    row->addWidget(m_last);
    row->addSpacing(12);
    row->addWidget(m_operator);
    row->addStretch(1);

    auto notify = [this] {
        if (!m_quiet)
            emit changed();
    };
    // The fields shown follow the kind even while m_quiet is set, since SetPeriod relies on this
    // handler to switch them.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this, notify] {
        ShowFieldsOfKind();
        notify();
    });
    for (QDateEdit* e : {m_first, m_last})
        connect(e, &QDateEdit::dateChanged, this, notify);
    for (QTimeEdit* e : {m_from, m_to})
        connect(e, &QTimeEdit::timeChanged, this, notify);
    connect(m_operator, &QComboBox::currentIndexChanged, this, notify);
    ShowFieldsOfKind();
}

// The first date is visible for all kinds. A shift adds both times with the dash between them, a
// run of days adds the dash and the last date.
void TPeriodPicker::ShowFieldsOfKind()
{
    const auto kind = TReportPeriod::Kind(m_kind->currentData().toInt());
    const bool shift = kind == TReportPeriod::Kind::Shift;
    m_from->setVisible(shift);
    m_to->setVisible(shift);
    m_dash->setVisible(shift || kind == TReportPeriod::Kind::Days);
    m_last->setVisible(kind == TReportPeriod::Kind::Days);
}

TReportPeriod TPeriodPicker::Period() const
{
    switch (TReportPeriod::Kind(m_kind->currentData().toInt())) {
    case TReportPeriod::Kind::Shift:
        return TReportPeriod::Shift(m_first->date(), m_from->time(), m_to->time());
    case TReportPeriod::Kind::Days:
        return TReportPeriod::Days(m_first->date(), m_last->date());
    case TReportPeriod::Kind::Day:
    default:
        return TReportPeriod::Day(m_first->date());
    }
}

void TPeriodPicker::SetPeriod(const TReportPeriod& period)
{
    // The kind, dates and times would each emit changed, and listeners would see periods that are
    // half old and half new. The single signal at the end is sent even if nothing differs.
    m_quiet = true;
    m_kind->setCurrentIndex(m_kind->findData(int(period.GetKind())));
    m_first->setDate(period.FirstDay());
    // The times are only overwritten by a shift, so those entered earlier are still there after a
    // detour through another kind.
    if (period.GetKind() == TReportPeriod::Kind::Shift) {
        m_from->setTime(period.ShiftFrom());
        m_to->setTime(period.ShiftTo());
    }
    if (period.GetKind() == TReportPeriod::Kind::Days)
        m_last->setDate(period.LastDay());
    m_quiet = false;
    emit changed();
}

int32_t TPeriodPicker::Operator() const
{
    return m_operator->currentData().toInt();
}

void TPeriodPicker::SetOperator(int32_t number)
{
    int i = m_operator->findData(number);
    // An operator missing from the list is added with the bare number, so that a choice made
    // elsewhere still takes effect. A negative or unmatched number ends at the whole floor.
    if (i < 0 && number > 0) {
        m_operator->addItem(QString::number(number), number);
        i = m_operator->count() - 1;
    }
    m_operator->setCurrentIndex(std::max(i, 0));
}

void TPeriodPicker::SetOperators(const std::vector<std::pair<int32_t, QString>>& operators)
{
    // The choice is read before clear() loses it, and set again afterwards. If its operator is no
    // longer offered, SetOperator appends the number, so the choice survives in that case too.
    const int32_t chosen = Operator();
    m_quiet = true;
    m_operator->clear();
    m_operator->addItem(Message(ReportMsg::WholeFloor), 0);
    for (const auto& [number, name] : operators)
        m_operator->addItem(QStringLiteral("%1 %2").arg(number).arg(name).trimmed(), number);
    SetOperator(chosen);
    m_quiet = false;
}

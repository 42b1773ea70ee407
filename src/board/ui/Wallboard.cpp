#include "Wallboard.h"

#include "BoardTiles.h"
#include "HistoryQueries.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

const QString kDash = QStringLiteral("—");

// The names of the figures, for the tests and the layout, in the order shown.
const char* const kFigureNames[] = {"present", "holding", "idle", "longest", "hour", "today", "average", "alerts"};
constexpr int kFigureMessages[] = {359, 360, 361, 362, 363, 364, 365, 366};

} // namespace

TWallboard::TWallboard(const TBoardModel& model) : QWidget(nullptr, Qt::Window), m_model(model)
{
    setObjectName(QStringLiteral("fmWallboard"));
    setWindowTitle(Message(358));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Dark text on white: the tiles' own colours, readable across a room.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(0);
    for (int i = 0; i < int(std::size(kFigureNames)); ++i) {
        auto* caption = new QLabel(Message(kFigureMessages[i]), this);
        caption->setObjectName(QStringLiteral("cap_%1").arg(QLatin1String(kFigureNames[i])));
        auto* value = new QLabel(kDash, this);
        value->setObjectName(QStringLiteral("fig_%1").arg(QLatin1String(kFigureNames[i])));
        const int column = i < 4 ? i : i - 4;
        const int row = i < 4 ? 0 : 2;
        grid->addWidget(caption, row, column);
        grid->addWidget(value, row + 1, column);
        m_figures.insert(QLatin1String(kFigureNames[i]), value);
    }
    layout->addLayout(grid);

    m_order.SetSort(TBoardOrder::Sort::LongestCall);
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setFocusPolicy(Qt::NoFocus);
    m_tiles = new TBoardTiles(m_model, m_order, m_area);
    m_tiles->setObjectName(QStringLiteral("WallTiles"));
    m_area->setWidget(m_tiles);
    m_area->viewport()->installEventFilter(m_tiles);
    layout->addWidget(m_area, 1);

    // The times move every second; the figures and the order follow them then.
    m_clock.setInterval(kFiguresInterval);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        if (!isVisible())
            return;
        Reorder(false);
        UpdateFigures();
        for (int i : m_tiles->ShownOrder())
            if (m_model.Holds(m_model.Tiles()[i].Number))
                m_tiles->update(m_tiles->TileRect(i));
    });
    m_clock.start();
    m_historyTimer.setInterval(kHistoryInterval);
    connect(&m_historyTimer, &QTimer::timeout, this, &TWallboard::AskHistory);
    m_historyTimer.start();
    m_order.Update(m_model, true);
    m_tiles->Relayout();
    UpdateFigures();
}

TWallboard::~TWallboard()
{
    m_alive->store(false);
}

void TWallboard::ShowOnScreen(int index)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* screen = index >= 0 && index < screens.size() ? screens[index] : QGuiApplication::primaryScreen();
    if (screen) {
        // Placed on the screen before it is shown, so the window manager makes it full there.
        setScreen(screen);
        setGeometry(screen->geometry());
        // Figures readable across the room: in proportion to the screen's height.
        const int pixels = std::max(20, kFigureHeight * screen->geometry().height() / 1080);
        for (QLabel* value : std::as_const(m_figures)) {
            QFont f = value->font();
            f.setPixelSize(pixels);
            f.setBold(true);
            value->setFont(f);
        }
        for (QLabel* caption : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^cap_")))) {
            QFont f = caption->font();
            f.setPixelSize(std::max(14, pixels * 2 / 5));
            caption->setFont(f);
        }
    }
    showFullScreen();
    raise();
    // Esc closes it at once, without a click first.
    activateWindow();
    AskHistory();
}

void TWallboard::SetHistory(IHistoryQueries* history)
{
    m_history = history;
    m_calls.reset();
    UpdateFigures();
    AskHistory();
}

void TWallboard::SetOpenAlerts(int count)
{
    m_openAlerts = count;
    UpdateFigures();
}

void TWallboard::SetAlertColor(std::function<QColor(int32_t workstation)> color)
{
    m_tiles->AlertColor = std::move(color);
    m_tiles->update();
}

void TWallboard::SetAlertMark(std::function<QColor(int32_t workstation)> mark)
{
    m_tiles->AlertMark = std::move(mark);
    m_tiles->update();
}

void TWallboard::UpdateTile(int32_t workstation)
{
    m_tiles->update(m_tiles->TileRect(m_model.TileIndex(workstation)));
}

void TWallboard::Follow(const TBoardModel::Changes& changes)
{
    if (!isVisible())
        return;
    ++m_updates;
    Reorder(changes.Tiles);
    if (!changes.Tiles)
        for (int32_t ws : std::as_const(changes.Workstations))
            if (const int i = m_model.TileIndex(ws); i >= 0)
                m_tiles->update(m_tiles->TileRect(i));
    m_tiles->FollowLines(changes.Workstations);
    UpdateFigures();
}

void TWallboard::Reorder(bool tilesChanged)
{
    if (m_order.Update(m_model, tilesChanged))
        m_tiles->Relayout();
}

void TWallboard::AskHistory()
{
    if (!m_history || !isVisible() || m_asking->exchange(true))
        return;
    IHistoryQueries* history = m_history;
    const QDateTime now = QDateTime::currentDateTime();
    HistoryFilter filter;
    filter.From = QDateTime(now.date(), QTime(0, 0)).toUTC();
    filter.To = now.toUTC();
    const QDateTime hourStart = QDateTime(now.date(), QTime(now.time().hour(), 0)).toUTC();
    QPointer<TWallboard> self(this);
    auto alive = m_alive;
    auto asking = m_asking;
    // The history blocks: it is asked off the window's thread.
    QThreadPool::globalInstance()->start([history, filter, hourStart, self, alive, asking] {
        HistoryResult<HourRow> r = history->Hours(filter);
        std::optional<TWallboardCalls> calls;
        if (r.Ok())
            calls = TWallboardCalls::FromHours(r.Rows, hourStart);
        asking->store(false);
        if (!alive->load())
            return;
        QMetaObject::invokeMethod(
            qApp,
            [self, calls] {
                if (self)
                    self->ApplyCalls(calls);
            },
            Qt::QueuedConnection);
    });
}

void TWallboard::ApplyCalls(std::optional<TWallboardCalls> calls)
{
    m_calls = calls;
    UpdateFigures();
    emit historyAnswered();
}

void TWallboard::UpdateFigures()
{
    const TWallboardFigures f = TWallboardFigures::Of(m_model);
    auto set = [this](const char* name, const QString& text) {
        QLabel* label = m_figures.value(QLatin1String(name));
        if (label && label->text() != text)
            label->setText(text);
    };
    set("present", QString::number(f.Present));
    set("holding", QString::number(f.Holding));
    set("idle", QString::number(f.Idle));
    if (f.LongestWorkstation > 0)
        set("longest", QStringLiteral("%1%2  %3")
                           .arg(f.LongestBound ? QStringLiteral("≥ ") : QString(), TBoardModel::TimeText(f.LongestMs),
                                Message(367).arg(f.LongestWorkstation).arg(f.LongestOperator).trimmed()));
    else
        set("longest", kDash);
    set("hour", m_calls ? QString::number(m_calls->ThisHour) : kDash);
    set("today", m_calls ? QString::number(m_calls->Today) : kDash);
    set("average", m_calls && m_calls->Today > 0 ? TBoardModel::TimeText(m_calls->AverageSeconds * 1000) : kDash);
    set("alerts", m_openAlerts >= 0 ? QString::number(m_openAlerts) : kDash);
}

QString TWallboard::FigureText(const QString& name) const
{
    QLabel* label = m_figures.value(name);
    return label ? label->text() : QString();
}

QLabel* TWallboard::Figure(const QString& name) const
{
    return m_figures.value(name);
}

void TWallboard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TWallboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_tiles->Relayout();
}

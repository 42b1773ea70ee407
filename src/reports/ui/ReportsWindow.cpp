/*
 * Shows five reports in tabs for one chosen period and operator, and exports what is shown. Ask
 * copies the choice into a filter and starts a job for one tab; the job queries the history on a
 * worker and returns a function that puts the answer into the members, models and charts. Tabs are
 * loaded lazily: a changed choice marks all as stale, and a stale tab is asked again when it is
 * shown. Exports read the models and reports already loaded, so they match the last answer and
 * query nothing.
 */
#include "ReportsWindow.h"

#include "CsvExport.h"
#include "DayStrip.h"
#include "EvaluationPdf.h"
#include "EvaluationSheet.h"
#include "FormLibrary.h"
#include "HistoryQueries.h"
#include "HoursChart.h"
#include "PdfExport.h"
#include "PeriodPicker.h"
#include "ReportMessages.h"
#include "ReportTableModel.h"
#include "ReviewChart.h"
#include "ScoresChart.h"
#include "XlsxExport.h"
#include "dveDialogs.h"
#include "uTranslatorStrings.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Both arrays are indexed by the Format value, and the export buttons are created by running
// through the same numbers.
const char* const kFormatNames[] = {"CSV", "XLSX", "PDF"};
const char* const kExtensions[] = {"csv", "xlsx", "pdf"};
// Indexed by tab, so the order must be that in which the constructor adds the tabs.
const char* const kTabFileNames[TReportsWindow::kTabCount] = {"operators", "hours", "day", "audit", "reviews"};

QTableView* MakeTable(QWidget* parent, TReportTableModel* model, const char* name, bool stretchLast = false)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(stretchLast);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view->setWordWrap(false);
    // Column widths from the first rows: a month of actions would be measured row by row.
    view->horizontalHeader()->setResizeContentsPrecision(200);
    return view;
}

// Fits the columns to their contents but caps them at 320 pixels, so that one long text does not
// push the rest out of sight.
void FitColumns(QTableView* view)
{
    view->resizeColumnsToContents();
    QHeaderView* h = view->horizontalHeader();
    for (int c = 0; c < h->count(); ++c)
        h->resizeSection(c, std::min(h->sectionSize(c) + 2, 320));
}

// Refills a filter box and keeps the chosen value if it is still offered, otherwise goes back to
// "all". Signals are blocked meanwhile, so the caller has to apply the filter itself afterwards.
void FillChoices(QComboBox* box, const QStringList& texts, const QVariantList& values)
{
    // Has to be read before clear(), which drops the current item together with its data.
    const QVariant chosen = box->currentData();
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(Message(ReportMsg::All), QVariant());
    for (int i = 0; i < texts.size(); ++i)
        box->addItem(texts[i], values[i]);
    const int again = chosen.isValid() ? box->findData(chosen) : 0;
    box->setCurrentIndex(std::max(again, 0));
}

} // namespace

TReportsWindow::TReportsWindow(QWidget* parent) : QWidget(parent), m_runner(std::make_unique<TReportRunner>())
{
    // Nothing has been asked yet, so each tab loads when it is first shown.
    std::fill(std::begin(m_stale), std::end(m_stale), true);
    setObjectName(QStringLiteral("fmReports"));
    setWindowTitle(Message(ReportMsg::Title));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_picker = new TPeriodPicker(this);
    top->addWidget(m_picker, 1);
    m_refresh = new QPushButton(Message(ReportMsg::Refresh), this);
    m_refresh->setObjectName(QStringLiteral("btRefresh"));
    top->addWidget(m_refresh);
    top->addSpacing(12);
    for (int f = 0; f < 3; ++f) {
        m_export[f] = new QPushButton(QLatin1String(kFormatNames[f]), this);
        m_export[f]->setObjectName(QStringLiteral("btExport%1").arg(QLatin1String(kFormatNames[f])));
        m_export[f]->setToolTip(Message(ReportMsg::ExportTip).arg(QLatin1String(kFormatNames[f])));
        connect(m_export[f], &QPushButton::clicked, this, [this, f] { Export(Format(f)); });
        top->addWidget(m_export[f]);
    }
    layout->addLayout(top);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("lNotice"));
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setMargin(10);
    m_notice->setStyleSheet(
        QStringLiteral("QLabel { background: #fff4c2; border: 1px solid #d8b94a; font-size: 14pt; }"));
    m_notice->hide();
    layout->addWidget(m_notice);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("ReportTabs"));
    // The position of each tab is its number everywhere else: in the Tab constants, the stale
    // flags, the errors and the file names.
    m_tabs->addTab(BuildOperatorsTab(), Message(ReportMsg::TabOperators));
    m_tabs->addTab(BuildHoursTab(), Message(ReportMsg::TabHours));
    m_tabs->addTab(BuildDayTab(), Message(ReportMsg::TabDay));
    m_tabs->addTab(BuildAuditTab(), Message(ReportMsg::TabAudit));
    m_tabs->addTab(BuildReviewsTab(), Message(ReportMsg::TabReviews));
    layout->addWidget(m_tabs, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lStatus"));
    layout->addWidget(m_status);

    // Connected only now, after all tabs are built. Adding the first tab already changes the
    // current index, and UpdateButtons would then reach for models that do not exist yet.
    connect(m_picker, &TPeriodPicker::changed, this, &TReportsWindow::PeriodChanged);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        // The button renews every tab, but only the current one is asked at once; the others
        // follow when they are shown.
        for (bool& s : m_stale)
            s = true;
        Refresh();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, &TReportsWindow::TabShown);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TReportsWindow::UpdateButtons);

    // Both questions to the user are replaceable functions, so Export and ExportSheet can run
    // without dialogs. An empty path means that the user gave up.
    m_chooseFile = [this](const QString& suggestion, Format format) {
        const QString filter =
            QStringLiteral("%1 (*.%2)")
                .arg(QLatin1String(kFormatNames[int(format)]), QLatin1String(kExtensions[int(format)]));
        // The window asks itself before replacing a file, the same way for every caller.
        return QFileDialog::getSaveFileName(this, Message(ReportMsg::Title), suggestion, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    // Anything but a clear yes keeps the existing file.
    m_mayReplace = [](const QString& path) {
        return TimedMessageDlg(Message(ReportMsg::Overwrite).arg(QFileInfo(path).fileName()), dkConfirmation,
                               mbYes | mbNo, 30, mrNo) == mrYes;
    };
    ShowNotice(Message(ReportMsg::NoHistory));
    UpdateButtons();
}

TReportsWindow::~TReportsWindow() = default;

QWidget* TReportsWindow::BuildOperatorsTab()
{
    m_operatorsModel = new TReportTableModel(this);
    m_operatorsView = MakeTable(this, m_operatorsModel, "vtOperators");
    QHeaderView* header = m_operatorsView->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setSortIndicator(TOperatorsReport::ColOperator, Qt::AscendingOrder);
    // The view does not sort by itself: the report reorders its rows and the model receives the
    // new table, which keeps the totals row at the end.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        m_operators.Sort(column, order);
        m_operatorsModel->SetTable(m_operators.Table());
    });
    // A double click opens that operator's day.
    connect(m_operatorsView, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The totals row comes after the report's rows, so a double click on it falls outside this
        // range and opens nothing.
        if (index.row() < 0 || index.row() >= int(m_operators.Rows().size()))
            return;
        // The operator is set before the tab changes. The change marks all tabs as stale, so the
        // day tab is then asked once, for the new operator; the other way round it could first ask
        // for the old one.
        m_picker->SetOperator(m_operators.Rows()[size_t(index.row())].Operator);
        m_tabs->setCurrentIndex(TabDay);
    });
    return m_operatorsView;
}

QWidget* TReportsWindow::BuildHoursTab()
{
    auto* split = new QSplitter(Qt::Vertical, this);
    m_chart = new QChart;
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chartView = new QChartView(m_chart, split);
    m_chartView->setObjectName(QStringLiteral("HoursChart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(260);
    m_hoursModel = new TReportTableModel(this);
    m_hoursView = MakeTable(split, m_hoursModel, "vtHours");
    split->addWidget(m_chartView);
    split->addWidget(m_hoursView);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({600, 400});
    return split;
}

QWidget* TReportsWindow::BuildDayTab()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    m_dayTitle = new QLabel(page);
    m_dayTitle->setObjectName(QStringLiteral("lDayTitle"));
    QFont f = m_dayTitle->font();
    f.setBold(true);
    m_dayTitle->setFont(f);
    v->addWidget(m_dayTitle);
    m_strip = new TDayStrip(page);
    v->addWidget(m_strip);
    m_holdingsModel = new TReportTableModel(this);
    m_holdingsView = MakeTable(page, m_holdingsModel, "vtHoldings", true);
    v->addWidget(m_holdingsView, 1);
    return page;
}

QWidget* TReportsWindow::BuildAuditTab()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    auto* filters = new QHBoxLayout;
    auto box = [&](const char* name, int caption) {
        filters->addWidget(new QLabel(Message(caption), page));
        auto* b = new QComboBox(page);
        b->setObjectName(QLatin1String(name));
        b->setMinimumContentsLength(10);
        // The first entry is added before the connection, because it changes the current index and
        // would run ApplyAuditFilter while the other boxes and the model are still missing.
        b->addItem(Message(ReportMsg::All), QVariant());
        connect(b, &QComboBox::currentIndexChanged, this, &TReportsWindow::ApplyAuditFilter);
        filters->addWidget(b);
        filters->addSpacing(8);
        return b;
    };
    m_auditSupervisor = box("cbSupervisor", ReportMsg::Supervisor);
    m_auditAction = box("cbAction", ReportMsg::Action);
    m_auditWorkstation = box("cbWorkstation", ReportMsg::Workstation);
    filters->addStretch(1);
    v->addLayout(filters);
    m_auditModel = new TReportTableModel(this);
    m_auditView = MakeTable(page, m_auditModel, "vtAudit", true);
    v->addWidget(m_auditView, 1);
    return page;
}

QWidget* TReportsWindow::BuildReviewsTab()
{
    auto* split = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(split);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    m_scoresChart = new QChart;
    m_scoresChart->setMargins(QMargins(4, 4, 4, 4));
    m_scoresView = new QChartView(m_scoresChart, top);
    m_scoresView->setObjectName(QStringLiteral("ScoresChart"));
    m_scoresView->setRenderHint(QPainter::Antialiasing);
    m_scoresView->setMinimumHeight(220);
    tv->addWidget(m_scoresView, 1);
    m_scoresNote = new QLabel(top);
    m_scoresNote->setObjectName(QStringLiteral("lScoresNote"));
    m_scoresNote->setWordWrap(true);
    m_scoresNote->hide();
    tv->addWidget(m_scoresNote);

    m_reviewTables = new QTabWidget(split);
    m_reviewTables->setObjectName(QStringLiteral("ReviewTables"));
    m_reviewWeeksModel = new TReportTableModel(this);
    m_reviewWeeksView = MakeTable(m_reviewTables, m_reviewWeeksModel, "vtReviewWeeks");
    m_reviewTables->addTab(m_reviewWeeksView, Message(ReportMsg::ByWeek));
    auto* calls = new QWidget(m_reviewTables);
    auto* cv = new QVBoxLayout(calls);
    cv->setContentsMargins(0, 4, 0, 0);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_sheetButton = new QPushButton(Message(ReportMsg::SheetPdf), calls);
    m_sheetButton->setObjectName(QStringLiteral("btSheetPdf"));
    row->addWidget(m_sheetButton);
    cv->addLayout(row);
    m_reviewCallsModel = new TReportTableModel(this);
    m_reviewCallsView = MakeTable(calls, m_reviewCallsModel, "vtReviewCalls", true);
    // A sheet covers one call, so only one row can be chosen.
    m_reviewCallsView->setSelectionMode(QAbstractItemView::SingleSelection);
    cv->addWidget(m_reviewCallsView, 1);
    m_reviewTables->addTab(calls, Message(ReportMsg::EvaluatedCalls));
    split->addWidget(top);
    split->addWidget(m_reviewTables);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({500, 500});

    // The chart draws the operators of the rows chosen in the weekly table.
    connect(m_reviewWeeksView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TReportsWindow::DrawScores);
    // Gives -1 without a selection, which both disables the button and is refused by ExportSheet.
    // The selection model used here exists only because MakeTable has already set the view's
    // model, so the connections must come after it.
    const auto selectedCall = [this] {
        const QModelIndexList rows = m_reviewCallsView->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    };
    connect(m_reviewCallsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, selectedCall] { m_sheetButton->setEnabled(selectedCall() >= 0); });
    connect(m_sheetButton, &QPushButton::clicked, this, [this, selectedCall] { ExportSheet(selectedCall()); });
    connect(m_reviewCallsView, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { ExportSheet(index.row()); });
    connect(m_reviewTables, &QTabWidget::currentChanged, this, &TReportsWindow::UpdateButtons);
    m_sheetButton->setEnabled(false);
    return split;
}

// Translates the selected weekly rows into operator numbers. An operator with several weeks
// selected appears once: rows of operators 7, 3 and 7 give 3 and 7. Rows past the report's weeks
// are skipped.
std::vector<int32_t> TReportsWindow::ChosenOperators() const
{
    std::vector<int32_t> chosen;
    const auto& weeks = m_reviews.Weeks();
    for (const QModelIndex& index : m_reviewWeeksView->selectionModel()->selectedRows())
        if (index.row() >= 0 && index.row() < int(weeks.size()))
            chosen.push_back(weeks[size_t(index.row())].OperatorNumber);
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return chosen;
}

// Draws from m_reviews and the current selection, so it must run after either of them changes.
void TReportsWindow::DrawScores()
{
    const std::vector<int32_t> chosen = ChosenOperators();
    const TReviewChart lines = TReviewChart::Of(m_reviews, chosen);
    ScoresChart::Fill(*m_scoresChart, lines);
    // Said only of the operators picked for the supervisor, not of those the supervisor chose.
    m_scoresNote->setText(Message(ReportMsg::ChartCapped).arg(lines.Drawn).arg(lines.Operators));
    m_scoresNote->setVisible(chosen.empty() && lines.Drawn < lines.Operators);
}

QPushButton* TReportsWindow::ExportButton(Format format) const
{
    return m_export[int(format)];
}

QString TReportsWindow::StatusText() const
{
    // A notice takes precedence over the status line. Its text is checked as well as its
    // visibility, because no label counts as visible while the window itself is hidden.
    return m_notice->isVisible() || !m_notice->text().isEmpty() ? m_notice->text() : m_status->text();
}

// Changes the history behind the window, or removes it with null. The questions of all tabs are
// cancelled, and their stale flags and errors reset, since whatever they held came from the
// earlier history.
void TReportsWindow::SetQueries(IHistoryQueries* queries)
{
    // The questions still running use the history given before: once this returns, its owner
    // may free it.
    if (m_queries && m_queries != queries)
        m_runner->WaitForDone();
    m_queries = queries;
    for (int t = 0; t < kTabCount; ++t) {
        m_runner->Cancel(t);
        m_stale[t] = true;
        m_errors[t].clear();
    }
    if (!m_queries) {
        // What an earlier history answered is not shown as if it were still there.
        for (TReportTableModel* model :
             {m_operatorsModel, m_hoursModel, m_holdingsModel, m_auditModel, m_reviewWeeksModel, m_reviewCallsModel})
            model->SetTable({});
        // The report is emptied before DrawScores, which reads it and would otherwise draw the old
        // lines again.
        m_reviews = TReviewsReport();
        m_reviewRows.clear();
        DrawScores();
        m_chart->removeAllSeries();
        // The strip keeps a pointer to m_day, so it is detached and not just repainted.
        m_strip->SetReport(nullptr);
        ShowNotice(Message(ReportMsg::NoHistory));
        UpdateButtons();
        return;
    }
    ShowNotice(QString());
    Refresh();
}

// Only the visible tab is asked again right away; running through the dates therefore does not
// query the history for all five.
void TReportsWindow::PeriodChanged()
{
    for (bool& s : m_stale)
        s = true;
    Refresh();
}

// A tab whose answer is current is not asked again. Its stored error, or an empty text, replaces
// whatever status the tab before it left in the shared line.
void TReportsWindow::TabShown(int tab)
{
    if (tab >= 0 && tab < kTabCount && m_stale[tab])
        Ask(tab);
    else if (tab >= 0 && tab < kTabCount)
        SetStatus(m_errors[tab]);
}

void TReportsWindow::Refresh()
{
    Ask(m_tabs->currentIndex());
}

void TReportsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // While the window was hidden, Ask only marked tabs as stale; the question put off then is
    // asked here.
    TabShown(m_tabs->currentIndex());
}

void TReportsWindow::ShowNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void TReportsWindow::SetStatus(const QString& text)
{
    m_status->setText(text);
    UpdateButtons();
}

void TReportsWindow::UpdateButtons()
{
    m_refresh->setEnabled(m_queries != nullptr);
    const int tab = m_tabs->currentIndex();
    // Exports work on the table in view, so the buttons follow its row count. The reviews tab has
    // two tables, and its inner tab decides between them.
    const TReportTableModel* model =
        tab == TabOperators ? m_operatorsModel
        : tab == TabHours   ? m_hoursModel
        : tab == TabDay     ? m_holdingsModel
        : tab == TabReviews ? (m_reviewTables->currentIndex() == ReviewCalls ? m_reviewCallsModel : m_reviewWeeksModel)
                            : m_auditModel;
    const bool shown = m_queries && model->rowCount() > 0;
    for (QPushButton* b : m_export)
        b->setEnabled(shown);
}

void TReportsWindow::ShowError(int tab, const QString& error)
{
    // The error is kept per tab, since its answer may come while another tab is open; TabShown
    // then puts it into the status line. The tab is not marked stale, so it is not asked again
    // until the user refreshes or changes the choice.
    m_errors[tab] = Message(ReportMsg::HistoryError).arg(error);
    if (tab == m_tabs->currentIndex())
        SetStatus(m_errors[tab]);
    ShowNotice(m_errors[tab]);
    emit answered(tab);
}

// Starts the question for one tab, if there is a history and the window is visible. Each branch
// gives the runner a job whose result is a second function. The job must keep away from widgets
// and members, which the second function is there to update.
void TReportsWindow::Ask(int tab)
{
    if (tab < 0 || tab >= kTabCount)
        return;
    if (!m_queries) {
        ShowNotice(Message(ReportMsg::NoHistory));
        return;
    }
    // A hidden window costs no queries; showEvent catches up.
    if (!isVisible()) {
        m_stale[tab] = true;
        return;
    }
    IHistoryQueries* q = m_queries;
    // The widgets are read here, before the job starts, and the job gets copies. It cannot read
    // the picker itself, as Qt widgets may only be used from the thread of the user interface.
    const TReportPeriod period = m_picker->Period();
    HistoryFilter filter;
    filter.From = period.From();
    filter.To = period.To();
    filter.Operator = m_picker->Operator();
    // Cleared on asking, not on answering, so leaving the tab and coming back while the job runs
    // does not start a second one.
    m_stale[tab] = false;
    m_errors[tab].clear();
    SetStatus(Message(ReportMsg::Asking));

    // The job runs on a worker: it touches only the history and its own copies.
    switch (tab) {
    case TabOperators:
        m_runner->Start(tab, [this, q, filter]() -> std::function<void()> {
            // The result sits behind a shared pointer because std::function needs a copyable
            // lambda, and because the rows can then be moved out although the lambda's own
            // captures are const.
            auto r = std::make_shared<HistoryResult<OperatorRow>>(q->Operators(filter));
            return [this, r] {
                if (!r->Ok())
                    return ShowError(TabOperators, r->Error);
                ShowNotice(QString());
                ApplyOperators(std::move(r->Rows));
                Done(TabOperators, m_operators.Rows().empty());
            };
        });
        break;
    case TabHours: {
        // Settled along with the filter, so the grouping belongs to the period that was asked
        // about even if the picker has moved on by the time of the answer.
        const bool byHourOfDay = period.SpansDays();
        m_runner->Start(tab, [this, q, filter, byHourOfDay]() -> std::function<void()> {
            auto r = std::make_shared<HistoryResult<HourRow>>(q->Hours(filter));
            return [this, r, byHourOfDay] {
                if (!r->Ok())
                    return ShowError(TabHours, r->Error);
                ShowNotice(QString());
                // The report is filled first, since both the chart and the table are made from it.
                m_hours.SetRows(r->Rows, byHourOfDay);
                HoursChart::Fill(*m_chart, m_hours);
                m_hoursModel->SetTable(m_hours.Table());
                FitColumns(m_hoursView);
                // No data here means no calls, not an empty list of hours.
                Done(TabHours, m_hours.MaxCalls() == 0);
            };
        });
        break;
    }
    case TabDay: {
        // A day needs an operator. Without one, a question still running is cancelled, the old day
        // is cleared away and a hint takes its place. The tab stays stale so that it is tried
        // again, and answered is emitted although nothing was asked.
        if (filter.Operator <= 0) {
            m_runner->Cancel(tab);
            m_day = TOperatorDayReport();
            m_strip->SetReport(nullptr);
            m_holdingsModel->SetTable({});
            m_dayTitle->setText(Message(ReportMsg::ChooseOperator));
            m_stale[tab] = true;
            SetStatus(QString());
            emit answered(TabDay);
            return;
        }
        m_runner->Start(tab, [this, q, filter]() -> std::function<void()> {
            auto in = std::make_shared<TOperatorDayReport::Input>();
            in->Operator = filter.Operator;
            in->From = filter.From;
            in->To = filter.To;
            QString error;
            // Keeps the first error of the four queries and moves the rows over in any case; the
            // report is only built if none of them failed.
            auto take = [&error](auto result, auto& rows) {
                if (!result.Ok() && error.isEmpty())
                    error = result.Error;
                rows = std::move(result.Rows);
            };
            take(q->Holdings(filter), in->Holdings);
            take(q->Presence(filter), in->Presence);
            take(q->Recordings(filter), in->Recordings);
            // Intercom rows name workstations: the floor's are asked, the operator's picked out.
            HistoryFilter floor = filter;
            floor.Operator = 0;
            take(q->Intercom(floor), in->Intercom);
            // Built here too: a month of one operator's holdings is work the window need not do.
            auto day = std::make_shared<TOperatorDayReport>();
            auto table = std::make_shared<TReportTable>();
            if (error.isEmpty()) {
                day->Build(*in);
                *table = day->Table();
            }
            return [this, day, table, error] {
                if (!error.isEmpty())
                    return ShowError(TabDay, error);
                ShowNotice(QString());
                // The strip points at the member m_day, whose address does not change, but it must
                // be told again so that it repaints with the new contents.
                m_day = std::move(*day);
                m_strip->SetReport(&m_day);
                // An operator without a name leaves two blanks in a row after the number, which
                // the replacement turns into one.
                m_dayTitle->setText(QStringLiteral("%1 %2 — %3")
                                        .arg(m_day.Operator())
                                        .arg(m_day.OperatorName(), PeriodText())
                                        .replace(QStringLiteral("  "), QStringLiteral(" ")));
                m_holdingsModel->SetTable(std::move(*table));
                FitColumns(m_holdingsView);
                Done(TabDay, m_day.Segments().empty());
            };
        });
        break;
    }
    case TabAudit:
        m_runner->Start(tab, [this, q, filter]() -> std::function<void()> {
            HistoryFilter all = filter;
            all.Operator = 0; // the supervisors' own actions: chosen by the filters beside the table
            HistoryResult<ActionRow> r = q->Actions(all);
            auto audit = std::make_shared<TAuditReport>();
            // The text is copied before the rows are moved out, and is what the second function
            // goes by.
            const QString error = r.Error;
            if (r.Ok())
                audit->SetRows(std::move(r.Rows));
            return [this, audit, error] {
                if (!error.isEmpty())
                    return ShowError(TabAudit, error);
                ShowNotice(QString());
                m_auditModel->SetTable({}); // it reads the rows about to be replaced
                // The steps build on each other: the new rows supply the choices, and the choices
                // kept or reset decide the filter. FillAuditChoices sends no signals, so the
                // filter is applied once, by the explicit call.
                m_audit = std::move(*audit);
                FillAuditChoices();
                ApplyAuditFilter();
                Done(TabAudit, m_auditShown.empty());
            };
        });
        break;
    case TabReviews:
        m_runner->Start(tab, [this, q, filter]() -> std::function<void()> {
            auto r = std::make_shared<HistoryResult<ReviewRow>>(q->Reviews(filter));
            auto report = std::make_shared<TReviewsReport>();
            // The report is worked out on the worker from rows it only reads; the rows themselves
            // are handed over afterwards.
            if (r->Ok())
                report->SetRows(TEvaluationRow::FromHistory(r->Rows), filter.From, filter.To);
            return [this, r, report] {
                if (!r->Ok())
                    return ShowError(TabReviews, r->Error);
                ShowNotice(QString());
                m_reviews = std::move(*report);
                // The raw rows are kept beside the report because ExportSheet builds a sheet from
                // them.
                m_reviewRows = std::move(r->Rows);
                m_reviewWeeksModel->SetTable(m_reviews.WeeksTable());
                m_reviewCallsModel->SetTable(m_reviews.CallsTable());
                FitColumns(m_reviewWeeksView);
                FitColumns(m_reviewCallsView);
                // Resetting a model clears the selection without a selectionChanged signal, so the
                // button and the chart have to be brought up to date by hand.
                m_sheetButton->setEnabled(false);
                DrawScores();
                Done(TabReviews, m_reviews.Calls().empty());
            };
        });
        break;
    default:
        break;
    }
}

void TReportsWindow::ApplyOperators(std::vector<OperatorRow> rows)
{
    // Only an answer for the whole floor knows all operators; one for a single operator would
    // shrink the list to that entry. Filling the picker sends no signal, so this does not start
    // another question.
    if (m_picker->Operator() == 0) {
        std::vector<std::pair<int32_t, QString>> offered;
        for (const OperatorRow& r : rows)
            offered.emplace_back(r.Operator, r.OperatorName);
        std::sort(offered.begin(), offered.end());
        m_picker->SetOperators(offered);
    }
    // The rows are moved away here, so the picker's list has to be made before.
    m_operators.SetRows(std::move(rows));
    m_operatorsModel->SetTable(m_operators.Table());
    FitColumns(m_operatorsView);
}

void TReportsWindow::Done(int tab, bool empty)
{
    // An answer for a tab in the background leaves the status line to the current one, but
    // answered is emitted either way.
    if (tab == m_tabs->currentIndex())
        SetStatus(empty ? Message(ReportMsg::NoData) : QString());
    emit answered(tab);
}

// Offers only the values that occur in the loaded actions, so the choices change with the period.
void TReportsWindow::FillAuditChoices()
{
    QStringList texts;
    QVariantList values;
    for (int32_t s : m_audit.Supervisors())
        texts << QString::number(s), values << s;
    FillChoices(m_auditSupervisor, texts, values);
    texts.clear(), values.clear();
    for (const QString& a : m_audit.Actions())
        texts << a, values << a;
    FillChoices(m_auditAction, texts, values);
    texts.clear(), values.clear();
    for (int32_t w : m_audit.Workstations())
        texts << QString::number(w), values << w;
    FillChoices(m_auditWorkstation, texts, values);
}

void TReportsWindow::ApplyAuditFilter()
{
    TAuditReport::Filter f;
    // The entry for all has an invalid QVariant as its data, which reads as 0 here and as an empty
    // text for the action.
    f.Supervisor = m_auditSupervisor->currentData().toInt();
    f.Action = m_auditAction->currentData().toString();
    f.Workstation = m_auditWorkstation->currentData().toInt();
    m_audit.SetFilter(f);
    // These are pointers that the model's row source follows whenever a row is shown. They must be
    // renewed together with the report's rows, and the model emptied before those are replaced.
    m_auditShown = m_audit.Shown();
    m_auditModel->SetRows(m_audit.Columns(), int(m_auditShown.size()),
                          [this](int row) { return m_audit.Cells(*m_auditShown[size_t(row)]); });
    FitColumns(m_auditView);
    UpdateButtons();
}

// The table behind the exports. The audit tab asks its report, because its model holds only the
// column titles and fetches rows as they are shown; the other models hold their tables whole.
TReportTable TReportsWindow::ShownTable() const
{
    switch (m_tabs->currentIndex()) {
    case TabOperators:
        return m_operatorsModel->Table();
    case TabHours:
        return m_hoursModel->Table();
    case TabDay:
        return m_holdingsModel->Table();
    case TabAudit:
        return m_audit.Table();
    case TabReviews:
        return m_reviewTables->currentIndex() == ReviewCalls ? m_reviewCallsModel->Table()
                                                             : m_reviewWeeksModel->Table();
    default:
        return {};
    }
}

QString TReportsWindow::PeriodText() const
{
    const TReportPeriod p = m_picker->Period();
    const QString day = QStringLiteral("dd.MM.yyyy");
    switch (p.GetKind()) {
    case TReportPeriod::Kind::Shift:
        // Both dates are written out, since a shift from 20:00 to 08:00 ends on the day after it
        // began.
        return QStringLiteral("%1 %2 – %3 %4")
            .arg(p.FirstDay().toString(day), p.ShiftFrom().toString(QStringLiteral("HH:mm")), p.LastDay().toString(day),
                 p.ShiftTo().toString(QStringLiteral("HH:mm")));
    case TReportPeriod::Kind::Days:
        return QStringLiteral("%1 – %2").arg(p.FirstDay().toString(day), p.LastDay().toString(day));
    case TReportPeriod::Kind::Day:
    default:
        return p.FirstDay().toString(day);
    }
}

// Writes the current table in the given format and returns true only if a file was written.
// Nothing to show, no path chosen, a refused replacement and a failed write all give false.
bool TReportsWindow::Export(Format format)
{
    const int tab = m_tabs->currentIndex();
    const TReportTable table = ShownTable();
    if (table.Columns.isEmpty())
        return false;
    // The reviews tab has two tables to export, so the calls get a file name of their own.
    const bool calls = tab == TabReviews && m_reviewTables->currentIndex() == ReviewCalls;
    const QString suggestion = QStringLiteral("zol-%1-%2.%3")
                                   .arg(calls ? QStringLiteral("calls") : QLatin1String(kTabFileNames[tab]),
                                        m_picker->Period().FirstDay().toString(QStringLiteral("yyyy-MM-dd")),
                                        QLatin1String(kExtensions[int(format)]));
    QString path = m_chooseFile ? m_chooseFile(suggestion, format) : QString();
    if (path.isEmpty())
        return false;
    const QString extension = QStringLiteral(".") + QLatin1String(kExtensions[int(format)]);
    // Done before saving, so that the question about replacing a file concerns the name really
    // written: "may" becomes "may.pdf", while "may.PDF" stays as it is.
    if (!path.endsWith(extension, Qt::CaseInsensitive))
        path += extension;

    QString subtitle = PeriodText();
    // The audit is asked for without regard to the operator, so naming one above it would be
    // misleading.
    if (m_picker->Operator() > 0 && tab != TabAudit)
        subtitle += QStringLiteral(", %1 %2").arg(Message(ReportMsg::Operator)).arg(m_picker->Operator());
    ReportFile::Writer write;
    switch (format) {
    case Format::Csv:
        // The table is captured by value, which leaves the writer independent of the models.
        write = [table](const QString& to) { return CsvExport::Write(to, table); };
        break;
    case Format::Xlsx:
        write = [table](const QString& to) { return XlsxExport::Write(to, table); };
        break;
    case Format::Pdf: {
        PdfExport::Picture picture;
        if (tab == TabHours || (tab == TabReviews && m_reviewTables->currentIndex() == ReviewWeeks)) {
            picture = [this, tab](QPainter& p, const QRect& area) {
                // A chart of its own in a scene of the page's shape: the window's keeps its size,
                // and a view that is never shown would never lay its chart out.
                QGraphicsScene scene;
                auto* chart = new QChart;
                scene.addItem(chart);
                // The chart is always 1400 units wide and takes its height from the picture's
                // proportions: an area of 1600 by 400 gives 1400 by 350. Fonts and lines thus keep
                // the same relation to the page whatever the size of the window. A width of 0 is
                // raised to 1 for the division.
                chart->resize(QSizeF(1400, 1400.0 * area.height() / std::max(area.width(), 1)));
                if (tab == TabHours)
                    HoursChart::Fill(*chart, m_hours);
                else
                    ScoresChart::Fill(*chart, TReviewChart::Of(m_reviews, ChosenOperators()));
                // The chart lays out its axes and legend on a posted event that never comes here.
                chart->layout()->activate();
                p.setRenderHint(QPainter::Antialiasing);
                scene.render(&p, QRectF(area), chart->rect());
            };
        } else if (tab == TabDay && m_day.Operator() > 0) {
            picture = [this](QPainter& p, const QRect& area) {
                // A strip made for the page, not the one in the window: it is laid out 1400 wide
                // at its natural height and scaled to the page's width, so the hour marks do not
                // depend on how wide the window happens to be.
                TDayStrip strip;
                strip.SetReport(&m_day);
                const QSize size(1400, strip.sizeHint().height());
                strip.resize(size);
                const double scale = double(area.width()) / size.width();
                // The shift and scale must not reach the table, which is drawn with the same
                // painter afterwards.
                p.save();
                p.translate(area.topLeft());
                p.scale(scale, scale);
                strip.Render(p, QRect(QPoint(0, 0), size));
                p.restore();
            };
        }
        // The strip is low and wide: with four lanes it is 166 high for 1400 of width, about 191
        // pixels on a page 1612 wide, which fits into a fifth of its 1098 pixels of height. Charts
        // get nearly half.
        const double share = tab == TabDay ? 0.2 : 0.45;
        write = [table, subtitle, picture, share](const QString& to) {
            return PdfExport::Write(to, table, subtitle, picture, share);
        };
        break;
    }
    }
    return ShowSaved(path, ReportFile::Save(path, m_mayReplace, write));
}

// Writes the sheet of the call in the given row of the calls table. A row of -1, as without a
// selection, or one past the calls is refused.
bool TReportsWindow::ExportSheet(int callRow)
{
    const auto& calls = m_reviews.Calls();
    if (callRow < 0 || callRow >= int(calls.size()))
        return false;
    const int64_t id = calls[size_t(callRow)].Id;
    // The row leads to the report's call, and its Id to the raw row. The kind is compared too,
    // because m_reviewRows also holds rows of other kinds, and an Id alone need not tell them
    // apart.
    const auto it = std::find_if(m_reviewRows.begin(), m_reviewRows.end(), [id](const ReviewRow& r) {
        return r.What == ReviewRow::Kind::Evaluation && r.Id == id;
    });
    if (it == m_reviewRows.end())
        return false;
    QString path = m_chooseFile ? m_chooseFile(TEvaluationSheet::FileName(*it), Format::Pdf) : QString();
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    // The folder is read for each sheet: a form put there since is found without a restart.
    TFormLibrary forms;
    if (!m_formsFolder.isEmpty())
        forms.Load(m_formsFolder);
    const std::vector<TSheetLine> lines =
        TEvaluationSheet::Lines(*it, m_reviewRows, forms.Find(it->Form, it->FormVersion));
    // The lines are captured by reference, which holds only as long as the writer is called before
    // Save returns.
    return ShowSaved(path, ReportFile::Save(path, m_mayReplace,
                                            [&lines](const QString& to) { return EvaluationPdf::Write(to, lines); }));
}

// Puts the outcome into the status line and turns it into the return value of both exports. A
// refusal leaves the line as it was, since the user has just made that decision.
bool TReportsWindow::ShowSaved(const QString& path, const ReportFile::Result& result)
{
    switch (result.State) {
    case ReportFile::Status::Written:
        SetStatus(Message(ReportMsg::Saved).arg(path));
        return true;
    case ReportFile::Status::Failed:
        SetStatus(Message(ReportMsg::SaveFailed).arg(path, result.Error));
        return false;
    case ReportFile::Status::Declined:
    default:
        return false;
    }
}

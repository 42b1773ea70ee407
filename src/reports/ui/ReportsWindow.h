#pragma once

#include "AuditReport.h"
#include "HoursReport.h"
#include "OperatorDayReport.h"
#include "OperatorsReport.h"
#include "ReportFile.h"
#include "ReportRunner.h"
#include "ReviewsReport.h"

#include <QWidget>
#include <functional>
#include <memory>

class IHistoryQueries;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class TDayStrip;
class TPeriodPicker;
class TReportTableModel;

// "Отчёты": the floor's history as reports over a chosen period, one tab each. The questions
// run off this window's thread; an answer for a choice since replaced is dropped. Without a
// history (none given, or it answers with an error) the window says so and shows nothing else.
class TReportsWindow : public QWidget
{
    Q_OBJECT
public:
    // In the order shown; each tab asks on a channel of its own (its number).
    enum Tab { TabOperators, TabHours, TabDay, TabAudit, TabReviews, kTabCount };
    // The two tables of "Оценки", in the order of their own tabs.
    enum ReviewTable { ReviewWeeks, ReviewCalls };
    enum class Format { Csv, Xlsx, Pdf };
    // Asks for the file to save to (empty: cancelled); the suggestion is a name with its extension.
    using FileChooser = std::function<QString(const QString& suggestion, Format format)>;

    explicit TReportsWindow(QWidget* parent = nullptr);
    ~TReportsWindow() override;

    // The history to ask; null when there is none. Asks again at once (when shown). Waits for the
    // questions still running on the history given before, so that its owner may then free it.
    void SetQueries(IHistoryQueries* queries);
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void SetOverwritePrompt(ReportFile::OverwritePrompt prompt) { m_mayReplace = std::move(prompt); }
    // The forms folder ([Review] Forms), read again for each evaluation's sheet.
    void SetFormsFolder(const QString& folder) { m_formsFolder = folder; }

    // Asks the current tab's question again (the other tabs ask when they are shown).
    void Refresh();
    // Saves what the current tab shows; false when nothing was written.
    bool Export(Format format);
    // Saves the sheet of the evaluated call in that row of "Оценки" as a PDF; false when nothing
    // was written.
    bool ExportSheet(int callRow);

    TPeriodPicker* Picker() const { return m_picker; }
    QTabWidget* Tabs() const { return m_tabs; }
    QTableView* OperatorsView() const { return m_operatorsView; }
    QTableView* HoursView() const { return m_hoursView; }
    QTableView* HoldingsView() const { return m_holdingsView; }
    QTableView* AuditView() const { return m_auditView; }
    QTableView* ReviewWeeksView() const { return m_reviewWeeksView; }
    QTableView* ReviewCallsView() const { return m_reviewCallsView; }
    QTabWidget* ReviewTables() const { return m_reviewTables; }
    QChart* ScoresChart() const { return m_scoresChart; }
    QLabel* ScoresNote() const { return m_scoresNote; }
    QPushButton* SheetButton() const { return m_sheetButton; }
    const TReviewsReport& ReviewsReport() const { return m_reviews; }
    QChart* Chart() const { return m_chart; }
    TDayStrip* Strip() const { return m_strip; }
    QComboBox* AuditSupervisorBox() const { return m_auditSupervisor; }
    QComboBox* AuditActionBox() const { return m_auditAction; }
    QComboBox* AuditWorkstationBox() const { return m_auditWorkstation; }
    QPushButton* ExportButton(Format format) const;
    QLabel* Notice() const { return m_notice; }
    QString StatusText() const;
    TReportRunner& Runner() { return *m_runner; }
    const TOperatorsReport& OperatorsReport() const { return m_operators; }
    // The table the current tab shows, as the exporters get it.
    TReportTable ShownTable() const;
    QString PeriodText() const;

protected:
    // A hidden window asks nothing: the program gives it its history at start, long before
    // anyone looks.
    void showEvent(QShowEvent* event) override;

signals:
    // Each answer applied (or an error shown), for tests.
    void answered(int tab);

private:
    // The status line after a save: written, failed with its reason, or nothing when declined.
    bool ShowSaved(const QString& path, const ReportFile::Result& result);
    QWidget* BuildOperatorsTab();
    QWidget* BuildHoursTab();
    QWidget* BuildDayTab();
    QWidget* BuildAuditTab();
    QWidget* BuildReviewsTab();
    void DrawScores();
    // The operators of the rows selected in the weekly table of "Оценки".
    std::vector<int32_t> ChosenOperators() const;
    void PeriodChanged();
    void TabShown(int tab);
    void Ask(int tab);
    void Done(int tab, bool empty);
    void ShowError(int tab, const QString& error);
    void ShowNotice(const QString& text);
    void SetStatus(const QString& text);
    void UpdateButtons();
    void ApplyOperators(std::vector<OperatorRow> rows);
    void ApplyAuditFilter();
    void FillAuditChoices();

    IHistoryQueries* m_queries = nullptr;
    FileChooser m_chooseFile;
    ReportFile::OverwritePrompt m_mayReplace;

    TPeriodPicker* m_picker = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_status = nullptr;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_export[3] = {};
    QTableView* m_operatorsView = nullptr;
    TReportTableModel* m_operatorsModel = nullptr;
    QChartView* m_chartView = nullptr;
    QChart* m_chart = nullptr;
    QTableView* m_hoursView = nullptr;
    TReportTableModel* m_hoursModel = nullptr;
    QLabel* m_dayTitle = nullptr;
    TDayStrip* m_strip = nullptr;
    QTableView* m_holdingsView = nullptr;
    TReportTableModel* m_holdingsModel = nullptr;
    QComboBox* m_auditSupervisor = nullptr;
    QComboBox* m_auditAction = nullptr;
    QComboBox* m_auditWorkstation = nullptr;
    QTableView* m_auditView = nullptr;
    TReportTableModel* m_auditModel = nullptr;
    QChartView* m_scoresView = nullptr;
    QChart* m_scoresChart = nullptr;
    QLabel* m_scoresNote = nullptr;
    QTabWidget* m_reviewTables = nullptr;
    QTableView* m_reviewWeeksView = nullptr;
    TReportTableModel* m_reviewWeeksModel = nullptr;
    QTableView* m_reviewCallsView = nullptr;
    TReportTableModel* m_reviewCallsModel = nullptr;
    QPushButton* m_sheetButton = nullptr;
    QString m_formsFolder;

    TOperatorsReport m_operators;
    THoursReport m_hours;
    TOperatorDayReport m_day;
    TAuditReport m_audit;
    TReviewsReport m_reviews;
    std::vector<ReviewRow> m_reviewRows; // the answer as given: the sheets' answers and notes
    std::vector<const ActionRow*> m_auditShown;
    bool m_stale[kTabCount] = {}; // set in the constructor: every tab asks when first shown
    QString m_errors[kTabCount];
    // Last: destroyed first, it waits for the questions still running.
    std::unique_ptr<TReportRunner> m_runner;
};

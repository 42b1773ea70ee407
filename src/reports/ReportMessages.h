#pragma once

// The reports' texts in the message table, by number.
namespace ReportMsg {
constexpr int Title = 260;
constexpr int TabOperators = 261;
constexpr int TabHours = 262;
constexpr int TabDay = 263;
constexpr int TabAudit = 264;
constexpr int PeriodDay = 265;
constexpr int PeriodShift = 266;
constexpr int PeriodDays = 267;
constexpr int WholeFloor = 268;
constexpr int Refresh = 269;
constexpr int ExportTip = 270;
constexpr int NoHistory = 271;
constexpr int HistoryError = 272;
constexpr int Asking = 273;
constexpr int Overwrite = 274;
constexpr int SaveFailed = 275;
constexpr int Saved = 276;
constexpr int ChooseOperator = 277;
constexpr int NoData = 278;
constexpr int Totals = 279;
constexpr int Name = 280;
constexpr int Calls = 281;
constexpr int TalkTime = 282;
constexpr int AverageCall = 283;
constexpr int LongestCall = 284;
constexpr int Presence = 285;
constexpr int Idle = 286;
constexpr int Occupancy = 287;
constexpr int Recorded = 288;
constexpr int Hour = 289;
constexpr int Time = 290;
constexpr int Supervisor = 291;
constexpr int Action = 292;
constexpr int TalkMinutes = 293; // the chart's axis
constexpr int Detail = 294;
constexpr int All = 295;
constexpr int Duration = 296;
constexpr int Node = 297;
constexpr int Type = 298;
constexpr int Caller = 299;
// "Оценки": the tab's own texts (its columns are the review's, 300-324).
constexpr int TabReviews = 300;
constexpr int SheetPdf = 472;
constexpr int ByWeek = 473;
constexpr int EvaluatedCalls = 474;
constexpr int AllOperators = 475;
constexpr int ScoreAxis = 476;
constexpr int ChartCapped = 477;
// Kept from the table before: "Оператор", "Связь" and "РМТ".
constexpr int Operator = 44;
constexpr int Intercom = 38;
constexpr int Workstation = 71;
} // namespace ReportMsg

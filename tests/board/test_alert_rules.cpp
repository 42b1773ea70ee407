/*
 * Drives the alert rules with a clock the test moves by hand and compares the resulting alerts
 * with expected lines of text. A Floor joins the tracker, the rules and the clock: steps change
 * the workstation list, the line owners or the links, then the rules are evaluated every 250 ms,
 * and the sink writes each change as a line. Most rules are covered by a table of cases;
 * acknowledging, ordering, resuming after a restart and the settings have tests of their own.
 */
#include "AlertRules.h"
#include "SupervisionTestRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int64_t kStart = 1'700'000'000'000; // any moment; the rules only count from it

// Message 111: the code, three bytes not used, one 4-byte entry per node; nodes not listed free.
QByteArray OwnerTable(const std::vector<std::pair<int32_t, int32_t>>& entries)
{
    // The fill makes each entry not listed -1, which stands for a free node. Node 100 has its
    // entry at byte 4 + 400 = 404.
    QByteArray m(4 + 4 * 7680, char(0xFF));
    m[0] = char(111);
    // The fill has set these bytes as well, so they are cleared by hand.
    m[1] = m[2] = m[3] = 0;
    for (const auto& [node, entry] : entries)
        PutLE(m, 4 + 4 * node, entry);
    return m;
}

// Writes a change as text, with the parts that do not apply left out: "raise long_call ws5 op12
// node100 at310", but "raise server_link ws-1 at15".
std::string Line(const AlertRecord& r)
{
    const char* what = r.What == AlertRecord::Change::Raised    ? "raise"
                       : r.What == AlertRecord::Change::Cleared ? "clear"
                                                                : "ack";
    // A record carries up to three times; the one that belongs to this change is shown.
    const int64_t at = r.What == AlertRecord::Change::Raised         ? r.RaisedMs
                       : r.What == AlertRecord::Change::Acknowledged ? r.AcknowledgedMs
                                                                     : r.ClearedMs;
    std::string s =
        std::string(what) + " " + AlertRuleWord(r.Rule).toStdString() + " ws" + std::to_string(r.Workstation);
    // Operator 0 and a negative node mean none.
    if (r.OperatorNumber)
        s += " op" + std::to_string(r.OperatorNumber);
    if (r.Node >= 0)
        s += " node" + std::to_string(r.Node);
    if (r.What == AlertRecord::Change::Acknowledged)
        s += " by" + std::to_string(r.AcknowledgedBy);
    // Times in seconds from the start, with a fraction only when there is one.
    const int64_t ms = at - kStart;
    s += " at" + std::to_string(ms / 1000);
    // The remainder is not padded with zeros. With steps of 250 ms it can only be 250, 500 or 750,
    // so 7500 ms reads "7.500".
    if (ms % 1000)
        s += "." + std::to_string(ms % 1000);
    return s;
}

// A floor driven through the tracker, the rules evaluated every 250 ms as the board does.
struct Floor
{
    // The clock for both the tracker and the rules, in milliseconds. Their lambdas keep `this`, so
    // a Floor must stay where it was built. The order of the members matters too: the rules take a
    // reference to the tracker made before them.
    int64_t now = kStart;
    TFloorTracker tracker{[this] { return now; }};
    TAlertRules rules{tracker, [this] { return now; }};
    std::vector<std::string> lines;

    Floor()
    {
        // Every raise, acknowledgement and clear ends up in `lines`, in the order the rules report
        // them.
        rules.SetSink([this](const AlertRecord& r) { lines.push_back(Line(r)); });
        // The supervisor's own place is workstation 1, so an intercom call to 1 is a call "to me".
        rules.SetOwnWorkstation(1);
    }
    // Replaces the whole list: a workstation left out has gone.
    void List(const std::vector<TestRec>& recs) { tracker.SetWorkstations(Records(recs)); }
    void Owners(const std::vector<std::pair<int32_t, int32_t>>& entries)
    {
        // The whole table each time, so a node left out has been let go.
        tracker.ApplyOwnerTable(OwnerTable(entries));
    }
    // Runs to second `until`, doing each step at its second.
    void Run(int64_t until, const std::vector<std::pair<double, std::function<void()>>>& steps = {})
    {
        // Steps must be in order of time: the loop looks only at the next one, and a step out of
        // order would hold back those after it.
        size_t next = 0;
        while (now <= kStart + until * 1000) {
            // Steps come before the evaluation of the same moment, so a line let go at second 400
            // clears its alert at 400 and not at 400.250. Several steps may fall into one tick.
            while (next < steps.size() && kStart + int64_t(steps[next].first * 1000) <= now)
                steps[next++].second();
            rules.Evaluate();
            now += 250;
        }
        // Takes back the last advance, so the clock rests at `until` itself. After Run(7) it
        // stands at second 7, and a following Run() evaluates that moment once more before going
        // on. `until` must not lie before the present time.
        now -= 250;
    }
};

// Workstation and operator have different numbers, so mixing them up would show in the expected
// lines.
const TestRec kOp5{.number = 5, .operatorNumber = 12, .operatorName = "Ivanova"};
const TestRec kOp6{.number = 6, .operatorNumber = 13, .operatorName = "Petrova"};

// One row of the table: the settings, the steps, and the complete list of lines that must result.
struct RuleCase
{
    const char* name;
    // Gets the default settings and may change or replace them.
    std::function<void(TAlertSettings&)> settings;
    // The last second evaluated. It has to lie past the last expected line, and far enough that an
    // unwanted one would show.
    int64_t until;
    // Built from the Floor of the running test, because the steps call into it; they keep a
    // reference and are used only while it lives.
    std::function<std::vector<std::pair<double, std::function<void()>>>(Floor&)> steps;
    std::vector<std::string> expected;
};

// Sets every threshold to 0, which switches a rule off, and then the one asked for. The other
// rules cannot add lines of their own to a case.
TAlertSettings Only(AlertRule rule, int seconds)
{
    TAlertSettings s;
    s.Seconds.fill(0);
    s.Seconds[size_t(rule)] = seconds;
    return s;
}

class AlertRuleTable : public ::testing::TestWithParam<RuleCase>
{
};

// Runs one case on a new Floor. Both lists are joined into one text, so the order counts, a line
// too many fails as well, and a failure shows the whole course.
TEST_P(AlertRuleTable, RaisesAtTheThresholdAndClearsWithTheCause)
{
    const RuleCase& c = GetParam();
    Floor f;
    TAlertSettings s;
    c.settings(s);
    f.rules.SetSettings(s);
    f.Run(c.until, c.steps(f));
    std::string all;
    for (const std::string& l : f.lines)
        all += l + "\n";
    std::string want;
    for (const std::string& l : c.expected)
        want += l + "\n";
    EXPECT_EQ(all, want) << c.name;
}

using S = std::vector<std::pair<double, std::function<void()>>>;

// Most cases give a list and an empty owner table at second 0, since the rules for calls and
// idleness need to know who holds which line. The two cases on the server link alone do without
// them.
INSTANTIATE_TEST_SUITE_P(
    Rules, AlertRuleTable,
    ::testing::Values(
        RuleCase{"a line held past LongCall, then let go",
                 [](TAlertSettings& s) { s = Only(AlertRule::LongCall, 300); },
                 500,
                 [](Floor& f) -> S {
                     // The line is taken at 10 and the threshold is 300 s, so the alert comes at
                     // 310; it clears when the line is let go at 400.
                     return {{0,
                              [&f] {
                                  f.List({kOp5});
                                  f.Owners({});
                              }},
                             {10,
                              [&f] {
                                  f.Owners({{100, 5}});
                              }},
                             {400, [&f] { f.Owners({}); }}};
                 },
                 {"raise long_call ws5 op12 node100 at310", "clear long_call ws5 op12 node100 at400"}},
        RuleCase{"the default thresholds: a call of 299 s raises nothing, idle before it neither",
                 [](TAlertSettings&) {},
                 320,
                 [](Floor& f) -> S {
                     // Held from 10 to 309, that is 299 s. The idle time is 10 s before the call
                     // and 11 s after it, far from the default of 600.
                     return {{0,
                              [&f] {
                                  f.List({kOp5});
                                  f.Owners({});
                              }},
                             {10,
                              [&f] {
                                  f.Owners({{100, 5}});
                              }},
                             {309, [&f] { f.Owners({}); }}};
                 },
                 {}},
        RuleCase{"two lines held: one alert each",
                 [](TAlertSettings& s) { s = Only(AlertRule::LongCall, 5); },
                 12,
                 [](Floor& f) -> S {
                     // Each node has its own clock: 100 counts from 1 and raises at 6, 101 counts
                     // from 2.5 and raises at 7.500. Letting go of 100 clears only its own alert,
                     // and 101 is still open at the end.
                     return {{0,
                              [&f] {
                                  f.List({kOp5});
                                  f.Owners({});
                              }},
                             {1,
                              [&f] {
                                  f.Owners({{100, 5}});
                              }},
                             {2.5,
                              [&f] {
                                  f.Owners({{100, 5}, {101, 5}});
                              }},
                             {10, [&f] {
                                  f.Owners({{101, 5}});
                              }}};
                 },
                 {"raise long_call ws5 op12 node100 at6", "raise long_call ws5 op12 node101 at7.500",
                  "clear long_call ws5 op12 node100 at10"}},
        RuleCase{"idle: present without a line, until a line is taken; idle again from its end",
                 [](TAlertSettings& s) { s = Only(AlertRule::Idle, 600); },
                 1400,
                 [](Floor& f) -> S {
                     // Idleness counts from 0 and raises at 600. Taking a line at 700 clears it,
                     // and the count starts anew at 750: 750 + 600 = 1350, not sooner because of
                     // the earlier idle time.
                     return {{0,
                              [&f] {
                                  f.List({kOp5});
                                  f.Owners({});
                              }},
                             {700,
                              [&f] {
                                  f.Owners({{100, 5}});
                              }},
                             {750, [&f] { f.Owners({}); }}};
                 },
                 {"raise idle ws5 op12 at600", "clear idle ws5 op12 at700", "raise idle ws5 op12 at1350"}},
        RuleCase{"an operator's intercom call to me unanswered, then answered; a call to another is not mine",
                 [](TAlertSettings& s) { s = Only(AlertRule::IntercomWaiting, 20); },
                 60,
                 [](Floor& f) -> S {
                     // A negative peer is a workstation being called that has not answered, a
                     // positive one a conversation. So -1 calls workstation 1, the supervisor's
                     // own, and -7 calls workstation 7.
                     TestRec calling = kOp5, talking = kOp5, other = kOp6;
                     calling.intercomPeer = -1;
                     talking.intercomPeer = 1;
                     other.intercomPeer = -7;
                     return {{0,
                              [&f] {
                                  f.List({kOp5, kOp6});
                                  f.Owners({});
                              }},
                             {5,
                              [&f, calling, other] {
                                  // The call starts at 5 and raises at 5 + 20 = 25. Workstation 6
                                  // calls at the same moment but not the supervisor, so it adds no
                                  // line.
                                  f.List({calling, other});
                              }},
                             {30, [&f, talking, other] {
                                  f.List({talking, other});
                              }}};
                 },
                 {"raise intercom_waiting ws5 op12 at25", "clear intercom_waiting ws5 op12 at30"}},
        RuleCase{"recording wished while away",
                 [](TAlertSettings& s) { s = Only(AlertRule::RecordingAway, 120); },
                 300,
                 [](Floor& f) -> S {
                     // The wish to record is there from the start but counts only from the absence
                     // at 10: 10 + 120 = 130. The alert still names operator 12, though the
                     // workstation is no longer listed by then.
                     return {{0,
                              [&f] {
                                  f.List({kOp5});
                                  f.Owners({});
                                  f.tracker.SetRecordingStates({"5=ON"});
                              }},
                             {10, [&f] { f.List({}); }},
                             {200, [&f] { f.List({kOp5}); }}};
                 },
                 {"raise recording_away ws5 op12 at130", "clear recording_away ws5 op12 at200"}},
        RuleCase{
            "the server link down, then up",
            [](TAlertSettings& s) { s = Only(AlertRule::ServerLink, 10); },
            30,
            [](Floor& f) -> S {
                // Down at 5 with a threshold of 10 s gives 15. The link belongs to no workstation,
                // which the line shows as ws-1.
                return {{5, [&f] { f.rules.SetServerLinkUp(false); }}, {20, [&f] { f.rules.SetServerLinkUp(true); }}};
            },
            {"raise server_link ws-1 at15", "clear server_link ws-1 at20"}},
        RuleCase{"a threshold of 0 is off",
                 [](TAlertSettings& s) { s = Only(AlertRule::LongCall, 0); },
                 1000,
                 [](Floor& f) -> S {
                     // The line is held from 10 to the end, 990 s, and still nothing may be
                     // raised.
                     return {{0,
                              [&f] {
                                  f.List({kOp5});
                                  f.Owners({});
                              }},
                             {10, [&f] {
                                  f.Owners({{100, 5}});
                              }}};
                 },
                 {}},
        RuleCase{"a rule switched off clears its open alert",
                 [](TAlertSettings& s) { s = Only(AlertRule::ServerLink, 10); },
                 30,
                 [](Floor& f) -> S {
                     // The link is still down at 20: it is the changed setting, not the end of the
                     // cause, that clears the alert.
                     return {{0, [&f] { f.rules.SetServerLinkUp(false); }},
                             {20, [&f] { f.rules.SetSettings(Only(AlertRule::ServerLink, 0)); }}};
                 },
                 {"raise server_link ws-1 at10", "clear server_link ws-1 at20"}},
        RuleCase{"a workstation leaving with open alerts: its call and idleness end, its recording wish starts",
                 [](TAlertSettings& s) {
                     s = Only(AlertRule::LongCall, 60);
                     s.Seconds[size_t(AlertRule::RecordingAway)] = 120;
                     s.Seconds[size_t(AlertRule::ScreenLink)] = 30;
                 },
                 400,
                 [](Floor& f) -> S {
                     // The screen fails at 10 and raises at 10 + 30 = 40, the call at 10 + 60 =
                     // 70. Leaving at 100 clears both at once and starts the recording wish, which
                     // raises at 100 + 120 = 220. The failure reported at 110 is for a workstation
                     // that has gone, and must raise nothing.
                     return {{0,
                              [&f] {
                                  f.List({kOp5});
                                  f.Owners({});
                                  f.tracker.SetRecordingStates({"5=ON"});
                                  f.rules.SetScreensOn(true);
                              }},
                             {10,
                              [&f] {
                                  f.Owners({{100, 5}});
                                  f.rules.ReportScreenLink(5, true);
                              }},
                             {100, [&f] { f.List({}); }},
                             {110, [&f] { f.rules.ReportScreenLink(5, true); }}};
                 },
                 {"raise screen_link ws5 op12 at40", "raise long_call ws5 op12 node100 at70",
                  "clear long_call ws5 op12 node100 at100", "clear screen_link ws5 op12 at100",
                  "raise recording_away ws5 op12 at220"}}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return "case" + std::to_string(info.index); });

// Repeated failures belong to one trouble: the one at 40 must not start the count again, so the
// alert comes at 10 + 60 = 70. One good picture ends it.
TEST(AlertRules, ScreenLinkCountsFromTheFirstFailureAndClearsWithAPicture)
{
    Floor f;
    f.rules.SetSettings(Only(AlertRule::ScreenLink, 60));
    f.Run(100, {{0,
                 [&f] {
                     f.List({kOp5});
                     f.Owners({});
                     // Screen failures count only while the miniatures are switched on.
                     f.rules.SetScreensOn(true);
                 }},
                {10, [&f] { f.rules.ReportScreenLink(5, true); }},
                {40, [&f] { f.rules.ReportScreenLink(5, true); }},
                {80, [&f] { f.rules.ReportScreenLink(5, false); }}});
    EXPECT_EQ(f.lines,
              (std::vector<std::string>{"raise screen_link ws5 op12 at70", "clear screen_link ws5 op12 at80"}));
    // Miniatures switched off: failures are forgotten and no longer raise.
    f.lines.clear();
    // Goes on from second 100. The failure at 101 would raise at 161, but the miniatures are
    // switched off at 110, before that.
    f.Run(300, {{101, [&f] { f.rules.ReportScreenLink(5, true); }}, {110, [&f] { f.rules.SetScreensOn(false); }}});
    EXPECT_EQ(f.lines, (std::vector<std::string>{}));
}

TEST(AlertRules, AcknowledgedOnceStaysOpenUntilCleared)
{
    Floor f;
    f.rules.SetSettings(Only(AlertRule::LongCall, 5));
    // The line is taken at 1 and raises at 6. The run stops at 7, which is therefore the time of
    // the acknowledgement made below.
    f.Run(7, {{0,
               [&f] {
                   f.List({kOp5});
                   f.Owners({});
               }},
              {1, [&f] {
                   f.Owners({{100, 5}});
               }}});
    ASSERT_EQ(f.rules.Open().size(), 1u);
    const int64_t id = f.rules.Open().front().Id;
    EXPECT_FALSE(f.rules.Open().front().Acknowledged());
    const uint64_t revision = f.rules.Revision();
    EXPECT_TRUE(f.rules.Acknowledge(id, 25));
    // An acknowledgement has to show as a new revision, though no alert was opened or closed.
    EXPECT_GT(f.rules.Revision(), revision);
    EXPECT_FALSE(f.rules.Acknowledge(id, 26)); // once only: the first supervisor's stays
    // No alert has this id; asking for it is refused and adds no line.
    EXPECT_FALSE(f.rules.Acknowledge(id + 100, 25));
    ASSERT_NE(f.rules.ForWorkstation(5), nullptr);
    // With nothing unacknowledged left, the workstation still shows its acknowledged alert until
    // that is cleared.
    EXPECT_TRUE(f.rules.ForWorkstation(5)->Acknowledged());
    EXPECT_EQ(f.rules.ForWorkstation(5)->AcknowledgedBy, 25);
    f.Run(20, {{10, [&f] { f.Owners({}); }}});
    // The second and third Acknowledge() left no trace: there is one "ack" line, with the first
    // supervisor's number.
    EXPECT_EQ(f.lines, (std::vector<std::string>{"raise long_call ws5 op12 node100 at6",
                                                 "ack long_call ws5 op12 node100 by25 at7",
                                                 "clear long_call ws5 op12 node100 at10"}));
    EXPECT_TRUE(f.rules.Open().empty());
    EXPECT_EQ(f.rules.ForWorkstation(5), nullptr);
}

TEST(AlertRules, OpenAlertsNewestFirstAndTheTileShowsTheUnacknowledged)
{
    Floor f;
    TAlertSettings s = Only(AlertRule::LongCall, 5);
    s.Seconds[size_t(AlertRule::ScreenLink)] = 5;
    f.rules.SetSettings(s);
    // With 5 s for both rules the call of workstation 5 raises at 6, that of workstation 6 at 7
    // and the screen link at 8. Open() must give them in the reverse order.
    f.Run(10, {{0,
                [&f] {
                    f.List({kOp5, kOp6});
                    f.Owners({});
                    f.rules.SetScreensOn(true);
                }},
               {1,
                [&f] {
                    f.Owners({{100, 5}});
                }},
               {2,
                [&f] {
                    f.Owners({{100, 5}, {200, 6}});
                }},
               {3, [&f] { f.rules.ReportScreenLink(5, true); }}});
    ASSERT_EQ(f.rules.Open().size(), 3u);
    EXPECT_EQ(f.rules.Open()[0].Rule, AlertRule::ScreenLink);
    EXPECT_EQ(f.rules.Open()[1].Workstation, 6);
    EXPECT_EQ(f.rules.Open()[2].Workstation, 5);
    // Workstation 5: the newest (its screen link) until that one is acknowledged.
    EXPECT_EQ(f.rules.ForWorkstation(5)->Rule, AlertRule::ScreenLink);
    f.rules.Acknowledge(f.rules.Open()[0].Id, 25);
    // The older call now goes before the newer screen link, because it is the one not yet
    // acknowledged.
    EXPECT_EQ(f.rules.ForWorkstation(5)->Rule, AlertRule::LongCall);
}

// Resumed alerts wait until the rules can judge their cause. Then each one either goes on without
// a new "raise" line or is closed with a "clear" line.
TEST(AlertRules, ARestartContinuesTheAlertsWhoseCauseStillHoldsAndClosesTheOthers)
{
    // The earlier run wrote these as open: a long call acknowledged, an idle operator, the link.
    AlertRecord call;
    call.Id = 7;
    call.Rule = AlertRule::LongCall;
    call.Workstation = 5;
    call.OperatorNumber = 12;
    call.Node = 100;
    // Raised before this run began, so a continued alert can be told from a new one by its time.
    call.RaisedMs = kStart - 600'000;
    call.AcknowledgedMs = kStart - 500'000;
    call.AcknowledgedBy = 25;
    AlertRecord idle;
    idle.Id = 8;
    idle.Rule = AlertRule::Idle;
    idle.Workstation = 6;
    idle.OperatorNumber = 13;
    idle.RaisedMs = kStart - 100'000;
    AlertRecord link;
    link.Id = 9;
    link.Rule = AlertRule::ServerLink;
    // Workstation, operator and node keep their defaults, as the link has none of them.
    link.RaisedMs = kStart - 50'000;

    Floor f;
    f.rules.SetSettings(TAlertSettings{});
    f.rules.Resume({call, idle, link});
    // Before the first owner table nothing is known: nothing is continued or closed yet but the
    // link, which is up.
    f.Run(2, {{0, [&f] { f.List({kOp5, kOp6}); }}});
    EXPECT_EQ(f.lines, (std::vector<std::string>{"clear server_link ws-1 at0"}));
    // The call and the idle alert are still undecided here, and such alerts are not listed as
    // open.
    EXPECT_TRUE(f.rules.Open().empty());
    // The table shows workstation 5 still on node 100 (so the call goes on) and 6 on a line.
    f.Run(4, {{3, [&f] { f.Owners({{100, 5}, {200, 6}}); }}});
    // Workstation 6 holds a line, so it cannot be idle, and its alert is closed. The call on node
    // 100 goes on and adds no line.
    EXPECT_EQ(f.lines, (std::vector<std::string>{"clear server_link ws-1 at0", "clear idle ws6 op13 at3"}));
    ASSERT_EQ(f.rules.Open().size(), 1u);
    const AlertRecord& goesOn = f.rules.Open().front();
    // The time of the earlier run is kept, and so is the acknowledgement checked next; nobody has
    // to acknowledge the same call twice.
    EXPECT_EQ(goesOn.RaisedMs, call.RaisedMs);
    EXPECT_EQ(goesOn.AcknowledgedBy, 25);
    EXPECT_TRUE(goesOn.Resumed);
    // Copied, because the rules run on below and the alert that `goesOn` refers to is cleared
    // there.
    const int64_t continued = goesOn.Id;
    // It clears with its call like any other, and is not raised a second time meanwhile.
    f.lines.clear();
    // Workstation 6 has no line from 100 on, which makes 300 s by the end, below the default of
    // 600 for idleness, so it adds no line.
    f.Run(400, {{100, [&f] { f.Owners({{100, 5}}); }}, {350, [&f] { f.Owners({}); }}});
    EXPECT_EQ(f.lines, (std::vector<std::string>{"clear long_call ws5 op12 node100 at350"}));
    // New alerts get ids of their own, never one a continued alert has.
    f.rules.SetServerLinkUp(false);
    // The link goes down at 400 and its default threshold is 10 s, so 20 s more are enough for a
    // new alert.
    f.Run(420);
    ASSERT_FALSE(f.rules.Open().empty());
    EXPECT_NE(f.rules.Open().front().Id, continued);
}

// Reading asks for each key together with its default. A value out of range falls back to that
// default and is not cut to the nearest limit.
TEST(AlertSettings, ReadsTheDefaultsAndRejectsNonsense)
{
    std::map<QString, int> ini{
        {"LongCall", 3}, {"Idle", -5}, {"IntercomWaiting", 100000000}, {"IdleSound", 1}, {"LongCallSound", 0}};
    const TAlertSettings s = TAlertSettings::Read([&](const QString& key, int def) {
        const auto it = ini.find(key);
        return it == ini.end() ? def : it->second;
    });
    // In the order of the rules: 3 is taken as given, -5 and 100000000 are refused and become 600
    // and 20, and the last three have no key here, so they keep their defaults.
    EXPECT_EQ(s.Seconds, (std::array<int, 6>{3, 600, 20, 120, 60, 10}));
    // The first two come from the given keys, 0 and 1; the other four are defaults.
    EXPECT_EQ(s.Sound, (std::array<bool, 6>{false, true, true, false, false, true}));
    std::map<QString, int> written;
    EXPECT_TRUE(s.Write([&](const QString& key, int value) {
        written[key] = value;
        return true;
    }));
    // Each of the six rules writes two keys, its seconds and its sound, including those that hold
    // a default.
    EXPECT_EQ(written.size(), 12u);
    EXPECT_EQ(written["LongCall"], 3);
    EXPECT_EQ(written["ServerLinkSound"], 1);
    EXPECT_EQ(AlertRuleWord(AlertRule::IntercomWaiting), "intercom_waiting");
    EXPECT_EQ(AlertRuleFromWord("recording_away"), AlertRule::RecordingAway);
    // An unknown word gives no rule at all, so a caller must check before using the result.
    EXPECT_FALSE(AlertRuleFromWord("nope").has_value());
}

} // namespace

/*
 * Checks the intercom list's logic from the viewpoint of one supervisor workstation, number 60:
 * which workstations get a row, which symbol it shows, what the menu offers and which bytes a
 * command sends. Test records go through the real decoder, either as TRMTInfo values for Rows or
 * as message 141 assigned to a TActiveRMTList for the menu and the commands. The sign of a peer
 * carries the meaning: -60 is a call to 60, and 60 a connection with it.
 */
#include "InterComList.h"
#include "SupervisionTestRecords.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kOwn = 60;

// Derives the operator's number and name from the workstation number, so Op(7) shows as "(107)
// Operator 7".
TestRec Op(int32_t number, int32_t peer = 0)
{
    TestRec r;
    r.number = number;
    r.operatorNumber = 100 + number;
    r.operatorName = "Operator " + QByteArray::number(number);
    r.intercomPeer = peer;
    return r;
}

TestRec Supervisor(int32_t number, int32_t peer = 0)
{
    TestRec r = Op(number, peer);
    r.serviceType = "CWSService";
    return r;
}

QStringList Numbers(const QList<InterCom::Row>& rows)
{
    QStringList numbers;
    for (const InterCom::Row& r : rows)
        numbers << r.Number;
    return numbers;
}

// Workstation 60 is left out of its own list, so with no other record there is no row.
TEST(InterComRows, NoOtherWorkstationGivesNoRows)
{
    EXPECT_TRUE(InterCom::Rows({}, kOwn).isEmpty());
    EXPECT_TRUE(InterCom::Rows(Records({Supervisor(kOwn)}), kOwn).isEmpty());
}

// A negative status, an unknown service type and, for operators, the no-intercom flag each remove
// a row; status 3 does not.
TEST(InterComRows, ChoosesWorkstationsThatCanTakePart)
{
    TestRec negative = Op(2);
    negative.status = -1;
    TestRec noIntercom = Op(3);
    noIntercom.noIntercom = 1;
    TestRec supervisorNoIntercom = Supervisor(41);
    supervisorNoIntercom.noIntercom = 1; // the flag only concerns operators' workstations
    TestRec otherService = Op(4);
    otherService.serviceType = "XService";
    TestRec positiveStatus = Op(5);
    positiveStatus.status = 3;
    const auto rows = InterCom::Rows(Records({Op(1), negative, Supervisor(kOwn), noIntercom, Supervisor(40),
                                              supervisorNoIntercom, otherService, positiveStatus}),
                                     kOwn);
    // The expected rows stand in the order of the records; sorting by value would put 5 second.
    EXPECT_EQ(Numbers(rows), QStringList({"1", "40", "41", "5"}));
}

TEST(InterComRows, ColumnTexts)
{
    const auto rows = InterCom::Rows(Records({Op(7)}), kOwn);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Symbol, QString());
    EXPECT_EQ(rows[0].Number, QStringLiteral("7"));
    EXPECT_EQ(rows[0].Operator, QStringLiteral("(107) Operator 7"));
}

struct SymbolCase
{
    const char* name;
    std::vector<TestRec> records;
    const char* expected; // symbol of workstation 7's row
};

// gtest finds this overload by argument type and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const SymbolCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterComSymbol : public testing::TestWithParam<SymbolCase>
{
};

TEST_P(InterComSymbol, OfWorkstationSeven)
{
    const SymbolCase& c = GetParam();
    const auto rows = InterCom::Rows(Records(c.records), kOwn);
    const auto it = std::find_if(rows.begin(), rows.end(), [](const InterCom::Row& r) { return r.Number == u"7"; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->Symbol, QString::fromLatin1(c.expected));
}

// My own peer comes from record 60, the other side's from record 7. J needs just the other side,
// which is why it also shows without my record; % comes from my -7 alone, as workstation 7's own
// peer is still 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterComSymbol,
    testing::Values(SymbolCase{"Idle", {Supervisor(kOwn), Op(7)}, ""},
                    SymbolCase{"ItCallsMe", {Supervisor(kOwn), Op(7, -kOwn)}, "J"},
                    SymbolCase{"ItCallsMeWithoutMyRecord", {Op(7, -kOwn)}, "J"},
                    SymbolCase{"ConnectedWithIt", {Supervisor(kOwn, 7), Op(7, kOwn)}, ")"},
                    SymbolCase{"ICallIt", {Supervisor(kOwn, -7), Op(7)}, "%"},
                    // A call to me comes first, whatever my own state says.
                    SymbolCase{"ItCallsMeWhileIAmConnectedToIt", {Supervisor(kOwn, 7), Op(7, -kOwn)}, "J"},
                    SymbolCase{"ItCallsAnother", {Supervisor(kOwn), Op(7, -8), Op(8)}, ""},
                    SymbolCase{"ItTalksWithAnother", {Supervisor(kOwn), Op(7, 8), Op(8, 7)}, ""},
                    SymbolCase{"SupervisorCallsMe", {Supervisor(kOwn), Supervisor(7, -kOwn)}, "J"}),
    [](const testing::TestParamInfo<SymbolCase>& info) { return std::string(info.param.name); });

TEST(InterComSymbol, WorkstationZeroIsNotMyPartnerWhenIHaveNone)
{
    // Peer 0 means "no intercom"; it must not mark a workstation numbered 0.
    EXPECT_EQ(InterCom::Symbol(TRMTInfo::Decode(RecordBytes(Op(0))), kOwn, 0), QString());
    // My peer is 0 and so is this workstation's number; comparing the two without a check for 0
    // would give a symbol.
    const auto rows = InterCom::Rows(Records({Supervisor(kOwn), Op(0)}), kOwn);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Symbol, QString());
}

TEST(InterComCellNumber, DecimalOrMinusOne)
{
    // 0 is a valid number, so failure is -1. Blanks around the digits are ignored, but trailing
    // letters or a hexadecimal prefix make the whole text invalid.
    const std::pair<const char*, int32_t> cases[] = {
        {"7", 7}, {" 12 ", 12}, {"300", 300}, {"", -1}, {"   ", -1}, {"abc", -1}, {"12a", -1}, {"0x10", -1}, {"0", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(InterCom::CellNumber(QString::fromLatin1(text)), expected) << text;
}

struct MenuCase
{
    const char* name;
    int32_t selected;
    bool found;
    InterCom::MenuState state;
};

void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterComMenu : public testing::TestWithParam<MenuCase>
{
};

TEST_P(InterComMenu, ItemsForTheSelection)
{
    TActiveRMTList list;
    TestRec zero = Op(0);
    list.Assign(ListMessage({Supervisor(kOwn), Op(7, -kOwn), Op(8), Op(9, kOwn), zero}));
    const MenuCase& c = GetParam();
    const auto state = InterCom::MenuFor(list, c.selected, kOwn);
    ASSERT_EQ(state.has_value(), c.found);
    // A selection that is not in the list has no state, so the case's empty one is not compared.
    if (!state)
        return;
    EXPECT_EQ(state->CallEnabled, c.state.CallEnabled);
    EXPECT_EQ(state->Answer, c.state.Answer);
    EXPECT_EQ(state->OffEnabled, c.state.OffEnabled);
}

// Number 0 is listed, so it does get a menu, but not the one of an idle workstation; CallFor
// likewise has nothing to send for it.
INSTANTIATE_TEST_SUITE_P(Cases, InterComMenu,
                         testing::Values(MenuCase{"Calling", 7, true, {true, true, true}},
                                         MenuCase{"Idle", 8, true, {true, false, true}},
                                         MenuCase{"Connected", 9, true, {true, false, true}},
                                         MenuCase{"NumberZero", 0, true, {false, false, true}},
                                         MenuCase{"NotListed", 5, false, {}}, MenuCase{"NoSelection", -1, false, {}}),
                         [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

struct CallCase
{
    const char* name;
    int32_t selected;
    QByteArray bytes; // empty: nothing is sent
    bool answer;
};

void PrintTo(const CallCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterComCall : public testing::TestWithParam<CallCase>
{
};

TEST_P(InterComCall, BytesSent)
{
    TActiveRMTList list;
    list.Assign(ListMessage({Supervisor(kOwn), Op(7, -kOwn), Op(8), Op(300), Op(0)}));
    const CallCase& c = GetParam();
    const auto call = InterCom::CallFor(list, c.selected, kOwn);
    if (c.bytes.isEmpty()) {
        EXPECT_FALSE(call.has_value());
        return;
    }
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->Bytes.toHex(' '), c.bytes.toHex(' '));
    EXPECT_EQ(call->Answer, c.answer);
}

// The second byte tells answering (2) from calling (1). Workstation 7 has peer -60, so calling it
// becomes an answer; 8 is idle and gets a plain call.
INSTANTIATE_TEST_SUITE_P(Cases, InterComCall,
                         testing::Values(CallCase{"AnswerTheCaller", 7, QByteArray("\x1c\x02\x07", 3), true},
                                         CallCase{"CallAnIdleOne", 8, QByteArray("\x1c\x01\x08", 3), false},
                                         // 300 = 0x12C: only the low byte goes on the wire.
                                         CallCase{"LowByteOnly", 300, QByteArray("\x1c\x01\x2c", 3), false},
                                         CallCase{"NumberZero", 0, {}, false}, CallCase{"NotListed", 9, {}, false},
                                         CallCase{"NoSelection", -1, {}, false}),
                         [](const testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST(InterComCommands, EndBytes)
{
    // The length is given because the message ends in a zero byte, which would otherwise be taken
    // as the end of the literal.
    EXPECT_EQ(InterCom::EndBytes(), QByteArray("\x1c\x03\x00", 3));
}

TEST(InterComCommands, LeavingTakesBackOnlyMyRingingCall)
{
    // Own peer -7 is a call still ringing, which leaving must end; 7 is a connection already made
    // and 0 is no intercom, so both give false.
    const std::pair<int32_t, bool> cases[] = {{-7, true}, {7, false}, {0, false}};
    for (const auto& [peer, expected] : cases) {
        TActiveRMTList list;
        list.Assign(ListMessage({Supervisor(kOwn, peer), Op(7)}));
        EXPECT_EQ(InterCom::EndOnLeave(list, kOwn), expected) << peer;
    }
    // Workstation 7 calls 60 here, but without a record of 60 there is no call of my own to take
    // back.
    TActiveRMTList withoutMe;
    withoutMe.Assign(ListMessage({Op(7, -kOwn)}));
    EXPECT_FALSE(InterCom::EndOnLeave(withoutMe, kOwn));
}

} // namespace

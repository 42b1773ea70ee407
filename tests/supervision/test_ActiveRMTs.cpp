/*
 * Checks how the bytes of message 141 become workstation records and how the list over them is
 * searched, patched and replaced. Helpers encode a Rec into a record and join records behind the
 * code byte; the tests pass the result to TRMTInfo::Decode or TActiveRMTList::Assign and compare
 * what comes back. An intercom peer above zero means talking with that workstation, below zero
 * calling it, and zero none. The last tests cover the scope objects that decide which list
 * ActiveRMTs() returns.
 */
#include "ActiveRMTs.h"

#include "Cp1251.h"
#include "IntBytes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct Rec
{
    int32_t number = 0;
    int32_t intercomPeer = 0;
    QByteArray serviceType = "WSService";
    QByteArray operatorName;
    QByteArray address;
    int32_t operatorNumber = 0;
    int32_t status = 0;
    uint8_t recording = 0;
    uint8_t noIntercom = 0;
};

// Cuts the bytes to the field size and replaces exactly as many as it writes, so the record keeps
// its length and the rest of the field stays zero.
void put(QByteArray& record, qsizetype offset, QByteArrayView bytes, qsizetype limit)
{
    record.replace(offset, qMin(bytes.size(), limit), bytes.first(qMin(bytes.size(), limit)));
}

// Positions come from TRMTInfo's own constants, so this encoder follows the decoder if a field is
// moved.
QByteArray record(const Rec& r)
{
    QByteArray b(TRMTInfo::Size, '\0');
    put(b, TRMTInfo::NumberOffset, IntBytes(r.number), 4);
    put(b, TRMTInfo::OperatorNumberOffset, IntBytes(r.operatorNumber), 4);
    put(b, TRMTInfo::ServiceTypeOffset, r.serviceType, TRMTInfo::ServiceTypeSize);
    put(b, TRMTInfo::OperatorNameOffset, r.operatorName, TRMTInfo::OperatorNameSize);
    put(b, TRMTInfo::AddressOffset, r.address, TRMTInfo::AddressSize);
    put(b, TRMTInfo::StatusOffset, IntBytes(r.status), 4);
    b[TRMTInfo::RecordingOffset] = char(r.recording);
    put(b, TRMTInfo::IntercomPeerOffset, IntBytes(r.intercomPeer), 4);
    b[TRMTInfo::NoIntercomOffset] = char(r.noIntercom);
    return b;
}

Rec rec(int32_t number, int32_t intercomPeer = 0)
{
    Rec r;
    r.number = number;
    r.intercomPeer = intercomPeer;
    return r;
}

// No count or separator is written, so the number of records can only follow from the length.
QByteArray message(std::initializer_list<Rec> recs)
{
    QByteArray m(1, char(141));
    for (const Rec& r : recs)
        m += record(r);
    return m;
}

// The four-byte values all differ and three are negative, so a mixed-up offset or a lost sign
// shows. The eight blanks after the name must be gone after decoding.
TEST(TRMTInfo, DecodesEveryFieldOfTheRecord)
{
    Rec r;
    r.number = 12;
    r.operatorNumber = -3;
    r.serviceType = "CWSService";
    r.operatorName = cp1251::encode(u"Петрова Анна") + QByteArray(8, ' ');
    r.address = "pc-12:25001";
    r.status = -1;
    r.recording = 1;
    r.intercomPeer = -7;
    r.noIntercom = 2;
    const QByteArray raw = record(r);

    const TRMTInfo info = TRMTInfo::Decode(raw);
    EXPECT_EQ(info.Number, 12);
    EXPECT_EQ(info.OperatorNumber, -3);
    EXPECT_EQ(info.ServiceType, u"CWSService");
    EXPECT_TRUE(info.IsSupervisorWorkstation());
    EXPECT_FALSE(info.IsOperatorWorkstation());
    EXPECT_EQ(info.OperatorName, u"Петрова Анна");
    EXPECT_EQ(info.Address, u"pc-12:25001");
    EXPECT_EQ(info.Status, -1);
    EXPECT_EQ(info.Recording, 1);
    EXPECT_EQ(info.IntercomPeer, -7);
    EXPECT_EQ(info.NoIntercom, 2);
    EXPECT_EQ(info.Raw, raw);
}

struct TextCase
{
    const char* name;
    QByteArray field;
    QString expected;
};

class TRMTInfoText : public testing::TestWithParam<TextCase>
{
};

TEST_P(TRMTInfoText, OperatorNameIsCutAndTrimmed)
{
    Rec r;
    r.operatorName = GetParam().field;
    EXPECT_EQ(TRMTInfo::Decode(record(r)).OperatorName, GetParam().expected);
}

// StopsAtZero passes the length 12 (4 letters, the zero and 7 more) because the constructor would
// otherwise end at the zero byte and drop the garbage.
INSTANTIATE_TEST_SUITE_P(
    Texts, TRMTInfoText,
    testing::Values(TextCase{"ZeroPadded", QByteArray("Ivanov"), QStringLiteral("Ivanov")},
                    TextCase{"BlanksAndControlsAround", QByteArray("\t\x01 Ivanov \x1f  "), QStringLiteral("Ivanov")},
                    TextCase{"InnerBlankKept", QByteArray("Ivan  Ivanov"), QStringLiteral("Ivan  Ivanov")},
                    TextCase{"StopsAtZero", QByteArray("Ivan\0garbage", 12), QStringLiteral("Ivan")},
                    TextCase{"FullFieldWithoutZero", QByteArray(25, 'x'), QString(25, u'x')},
                    TextCase{"Cyrillic1251", cp1251::encode(u"Ёлкин Щ"), QStringLiteral("Ёлкин Щ")},
                    TextCase{"Empty", QByteArray(), QString()}),
    [](const testing::TestParamInfo<TextCase>& i) { return i.param.name; });

TEST(TRMTInfo, ServiceTypeIsReadAsAtMost25Characters)
{
    Rec r;
    r.serviceType = QByteArray(25, 'S') + 'Z'; // all 26 bytes of the field filled
    EXPECT_EQ(TRMTInfo::Decode(record(r)).ServiceType, QString(25, u'S'));
}

struct LengthCase
{
    const char* name;
    qsizetype length;
    int32_t count;
};

class AssignLength : public testing::TestWithParam<LengthCase>
{
};

// Records have distinct numbers 1, 2, ...; only a record part of whole records is usable.
TEST_P(AssignLength, CountAndRecordsFollowTheRecordPart)
{
    TActiveRMTList list;
    list.Assign(message({rec(1), rec(2)})); // a previous list that every case replaces

    QByteArray m(1, char(141));
    // Whole records are added until the wanted length is reached, then the excess is cut. For 131
    // the message grows 1, 129, 257 and is cut back to 131, leaving 130 record bytes: not a
    // multiple of 128, so the count must be 0.
    for (int32_t n = 1; m.size() < GetParam().length; ++n)
        m += record(rec(n));
    m.truncate(GetParam().length);
    list.Assign(m);

    const int32_t count = GetParam().count;
    EXPECT_EQ(list.Count(), count);
    EXPECT_EQ(list.Records().size(), count);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(list.GetRecord(i)->Number, i + 1);
    EXPECT_FALSE(list.GetRecord(count).has_value());
    EXPECT_FALSE(list.GetRecord(-1).has_value());
    // Number 1 was in the previous list too, so for a count of 0 this also shows that the old
    // records are gone.
    EXPECT_EQ(list.FindByNumber(1).has_value(), count > 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AssignLength,
                         testing::Values(LengthCase{"Nothing", 0, 0}, LengthCase{"CodeOnly", 1, 0},
                                         LengthCase{"OneByteOfRecords", 2, 0}, LengthCase{"OneRecord", 1 + 128, 1},
                                         LengthCase{"ThreeRecords", 1 + 3 * 128, 3},
                                         LengthCase{"TwoBytesOverOneRecord", 1 + 130, 0},
                                         LengthCase{"OneByteShortOfTwo", 1 + 255, 0}),
                         [](const testing::TestParamInfo<LengthCase>& i) { return i.param.name; });

TEST(TActiveRMTList, NewListIsEmpty)
{
    TActiveRMTList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.GetRecord(0).has_value());
    EXPECT_FALSE(list.FindByNumber(0).has_value());
    EXPECT_EQ(list.FindCaller(0), -1);
    EXPECT_EQ(list.FindPartner(0), -1);
}

// Two records share the number 7 and are told apart by name; 9 sits last, to catch a search that
// stops one record early.
TEST(TActiveRMTList, FindByNumberReturnsTheFirstMatchUpToTheLastRecord)
{
    TActiveRMTList list;
    Rec first = rec(7);
    first.operatorName = "first";
    Rec second = rec(7);
    second.operatorName = "second";
    list.Assign(message({rec(3), first, second, rec(9)}));

    EXPECT_EQ(list.FindByNumber(7)->OperatorName, u"first");
    EXPECT_EQ(list.FindByNumber(9)->Number, 9);
    EXPECT_FALSE(list.FindByNumber(4).has_value());
}

TEST(TActiveRMTList, InvalidListFindsNothing)
{
    TActiveRMTList list;
    // Two stray bytes make the record part 258 long, so the intact records are dropped as well.
    // Without them the searches below would find 5, then 5 as caller of 6, then 6 as partner of 5.
    QByteArray m = message({rec(5, -6), rec(6, 5)});
    m += "xy";
    list.Assign(m);
    EXPECT_FALSE(list.FindByNumber(5).has_value());
    EXPECT_EQ(list.FindCaller(6), -1);
    EXPECT_EQ(list.FindPartner(5), -1);
}

struct PeerCase
{
    const char* name;
    bool caller; // FindCaller, else FindPartner
    int32_t number;
    int32_t expected;
};

class PeerSearch : public testing::TestWithParam<PeerCase>
{
protected:
    void SetUp() override
    {
        // 10 calls 5, 11 talks with 5, 12 is idle, 13 also calls 5, 14 talks with 6,
        // 15 carries the lowest peer value.
        m_list.Assign(message({rec(10, -5), rec(11, 5), rec(12, 0), rec(13, -5), rec(14, 6), rec(15, INT_MIN)}));
    }
    TActiveRMTList m_list;
};

// The searches return a workstation number, not an index: FindCaller(5) gives 10, whose peer is
// -5, and 13 with the same peer comes too late.
TEST_P(PeerSearch, FindsTheFirstMatchingRecord)
{
    const PeerCase& c = GetParam();
    EXPECT_EQ(c.caller ? m_list.FindCaller(c.number) : m_list.FindPartner(c.number), c.expected);
}

// A plain comparison would go wrong for zero and negative numbers: -5 equals record 10's peer, its
// negation 5 equals record 11's, and 0 equals record 12's. INT_MIN has no positive counterpart in
// 32 bits, so negating it would overflow.
INSTANTIATE_TEST_SUITE_P(
    Peers, PeerSearch,
    testing::Values(PeerCase{"CallerOf5", true, 5, 10}, PeerCase{"PartnerOf5", false, 5, 11},
                    PeerCase{"PartnerOf6", false, 6, 14}, PeerCase{"NoCallerOf6", true, 6, -1},
                    PeerCase{"IdleIsNoCaller", true, 0, -1}, PeerCase{"IdleIsNoPartner", false, 0, -1},
                    PeerCase{"CallingIsNoPartner", false, -5, -1}, PeerCase{"TalkingIsNoCaller", true, -5, -1},
                    PeerCase{"LowestNumberHasNoCaller", true, INT_MIN, -1}, PeerCase{"UnknownNumber", false, 99, -1}),
    [](const testing::TestParamInfo<PeerCase>& i) { return i.param.name; });

// The new peer must show both in the decoded record and in the search: -1 on workstation 2 makes
// it the caller of 1.
TEST(TActiveRMTList, SetIntercomPeerPatchesOnlyThatWorkstation)
{
    TActiveRMTList list;
    list.Assign(message({rec(1), rec(2), rec(3)}));

    list.SetIntercomPeer(2, -1);
    EXPECT_EQ(list.FindByNumber(1)->IntercomPeer, 0);
    EXPECT_EQ(list.FindByNumber(2)->IntercomPeer, -1);
    EXPECT_EQ(list.FindByNumber(3)->IntercomPeer, 0);
    EXPECT_EQ(list.FindCaller(1), 2);
}

TEST(TActiveRMTList, SetIntercomPeerOfAnAbsentWorkstationChangesNothing)
{
    TActiveRMTList list;
    const QByteArray m = message({rec(1, 4), rec(2, -3)});
    list.Assign(m);

    list.SetIntercomPeer(3, 1);
    const QList<TRMTInfo> records = list.Records();
    ASSERT_EQ(records.size(), 2);
    // Raw bytes cover the parts of a record that have no decoded field too; mid(1) skips the code
    // byte.
    EXPECT_EQ(records[0].Raw + records[1].Raw, m.mid(1));
}

TEST(TActiveRMTList, RecordTakenBeforeANewListKeepsItsValues)
{
    TActiveRMTList list;
    list.Assign(message({rec(1, 2)}));
    // The optional holds values of its own, so replacing the list must not reach them.
    const std::optional<TRMTInfo> held = list.GetRecord(0);
    list.Assign(message({rec(8, 0)}));
    EXPECT_EQ(held->Number, 1);
    EXPECT_EQ(held->IntercomPeer, 2);
}

TEST(ActiveRMTsScope, ProgramWideListIsReplaceableAndRestored)
{
    TActiveRMTsScope program;
    program.List().Assign(message({rec(1)}));
    EXPECT_EQ(&ActiveRMTs(), &program.List());
    {
        // Scopes nest: the inner one's list takes over until the closing brace, then the outer
        // list is back with its one record.
        TActiveRMTsScope test;
        EXPECT_EQ(&ActiveRMTs(), &test.List());
        EXPECT_EQ(ActiveRMTs().Count(), 0);
    }
    EXPECT_EQ(&ActiveRMTs(), &program.List());
    EXPECT_EQ(ActiveRMTs().Count(), 1);
}

// The call runs in a child process, which must die with this text on stderr. No scope may be alive
// at this point, so other tests must not leave one behind.
TEST(ActiveRMTsScopeDeathTest, UseWithoutAScopeStops)
{
    EXPECT_DEATH(ActiveRMTs(), "no TActiveRMTsScope");
}

} // namespace

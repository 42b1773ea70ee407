// The take request (server message 7) and the take result (107) byte for byte: the message code
// and the 35-byte record, every field at its offset, little-endian.
#include "SwitchTestSupport.h"

namespace {

QByteArray Literal(std::initializer_list<int> bytes)
{
    return Bytes(bytes);
}

class TakeLayout : public BlkFixture
{
};

TEST_F(TakeLayout, ARequestCarriesTheWholeRecord)
{
    AddNode(258, QStringLiteral("ПА"));
    blk.Node(258).Owner = 12; // held elsewhere: a take goes out at once
    blk.Node(258).TakeParamA = 0x11223344;
    blk.Node(258).TakeParamB = -2;
    blk.TakeNode(258, 1, 5);

    const QByteArray expected = Literal({
        7,                      // server message 7
        0x02, 0x01, 0x00, 0x00, // node 258
        0x01,                   // mode 1: take
        0x07, 0x00, 0x00, 0x00, // owner: this workstation, 7
        0x05, 0x00, 0x00, 0x00, // cause 5
        0x00, 0x00, 0x00, 0x00, // info 0
        0x12, 0x00, 0x00, 0x00, // class 18
        0x44, 0x33, 0x22, 0x11, // param A
        0xFE, 0xFF, 0xFF, 0xFF, // param B -2
        0x00, 0x00, 0x00, 0x00, // reserved
        0x00, 0x00,             // reserved
    });
    ASSERT_EQ(expected.size(), 36);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{expected});
}

TEST_F(TakeLayout, AResultIsReadFromEveryField)
{
    AddNode(300, QStringLiteral("ПА"));
    blk.Node(300).Owner = -1;
    const QByteArray result = Literal({
        107,                    // server message 107
        0x2C, 0x01, 0x00, 0x00, // node 300
        0x01,                   // mode 1: taken
        0x09, 0x00, 0x00, 0x00, // owner: workstation 9
        0xFD, 0xFF, 0xFF, 0xFF, // cause -3: held restricted
        0x0D, 0x0C, 0x0B, 0x0A, // info
        0x12, 0x00, 0x00, 0x00, // class 18
        0xE8, 0x03, 0x00, 0x00, // param A 1000
        0xFB, 0xFF, 0xFF, 0xFF, // param B -5
        0x00, 0x00, 0x00, 0x00, // reserved
        0x00, 0x00,             // reserved
    });
    ASSERT_EQ(result.size(), 36);
    ASSERT_TRUE(blk.HandleServerMessage(result));

    const TNodeRec& rec = blk.Node(300);
    EXPECT_EQ(rec.Owner, 9);
    EXPECT_EQ(rec.TakeCause, -3);
    EXPECT_EQ(rec.TakeInfo, 0x0A0B0C0D);
    EXPECT_EQ(rec.TakeParamA, 1000);
    EXPECT_EQ(rec.TakeParamB, -5);
    EXPECT_EQ(rec.CmdTimeout, -1);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(events, std::vector<std::string>{"TakeResult(300,1,9)"});
}

} // namespace

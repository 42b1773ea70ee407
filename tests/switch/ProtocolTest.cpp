#include "SwitchTestSupport.h"

#include "BLKTypes.h"

namespace {

struct CodeCase
{
    const char* text;
    QByteArray coded;
};

class DigitCoding : public ::testing::TestWithParam<CodeCase>
{
};

TEST_P(DigitCoding, CodesTheDialText)
{
    EXPECT_EQ(digits::Code(GetParam().text), GetParam().coded);
}

INSTANTIATE_TEST_SUITE_P(Texts, DigitCoding,
                         ::testing::Values(CodeCase{"12G5*#0", Bytes({1, 2, 133, 11, 12, 0})},
                                           CodeCase{"9AbF", Bytes({9, 10, 11, 15})},
                                           CodeCase{"1 2-3", Bytes({1, 2, 3})},
                                           // A pause with no length, at the end and before a non-hex character.
                                           CodeCase{"1G", Bytes({1, 128})}, CodeCase{"gZ1", Bytes({128, 1})},
                                           // Raw bytes; a raw '*' turns "0" into 10 until a raw '#'.
                                           CodeCase{"0/2A0/230", Bytes({0, 42, 10, 35, 0})},
                                           CodeCase{"\\41\\7", Bytes({0x41, 7})}, CodeCase{"/x1", Bytes({1})},
                                           CodeCase{"", QByteArray()}));

struct PrefixCase
{
    uint32_t category;
    int32_t extra;
    bool percent;
    QByteArray prefix;
};

class DialPrefix : public ::testing::TestWithParam<PrefixCase>
{
};

TEST_P(DialPrefix, PutsCategoryAndExtraInFront)
{
    const PrefixCase& c = GetParam();
    EXPECT_EQ(digits::DialPrefix(c.category, c.extra, c.percent), c.prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Categories, DialPrefix,
    ::testing::Values(PrefixCase{0, -1, false, Bytes({0x40})}, PrefixCase{15, -1, false, Bytes({0x4F})},
                      PrefixCase{16, -1, false, Bytes({176})}, PrefixCase{31, -1, false, Bytes({191})},
                      PrefixCase{32, -1, false, QByteArray()}, PrefixCase{255, 0x3C, false, Bytes({0x53, 0x5C})},
                      PrefixCase{3, -1, true, Bytes({'%', 3})}, PrefixCase{255, 0x12, true, Bytes({0x51, 0x52})}));

struct CallerCase
{
    QByteArray coded;
    const char* text;
};

class CallerNumber : public ::testing::TestWithParam<CallerCase>
{
};

TEST_P(CallerNumber, DecodesTheLineDigits)
{
    EXPECT_EQ(digits::DecodeCaller(GetParam().coded), QByteArray(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Codings, CallerNumber,
                         ::testing::Values(CallerCase{Bytes({1, 2, 9, 0, 10}), "12900"},
                                           CallerCase{Bytes({11, 15, 16 + 3, 29, 30, 31}), "BF3DBC"},
                                           CallerCase{Bytes({1, 32, 100, 2}), "12"},
                                           // Raw mode copies bytes as they are until a 0 byte.
                                           CallerCase{Bytes({5, 240, 'A', 'b', 0, 6}), "5Ab6"},
                                           CallerCase{Bytes({250, 1, 2}), "\x01\x02"}));

struct TimeoutCase
{
    QByteArray coded;
    bool computed;
    int32_t timeout;
};

class DialTimeout : public ::testing::TestWithParam<TimeoutCase>
{
};

TEST_P(DialTimeout, FollowsTheDigits)
{
    EXPECT_EQ(digits::DialTimeout(GetParam().coded, GetParam().computed), GetParam().timeout);
}

INSTANTIATE_TEST_SUITE_P(Digits, DialTimeout,
                         ::testing::Values(TimeoutCase{Bytes({1, 2, 3, 4, 5, 6, 7}), false, 12000},
                                           TimeoutCase{Bytes({1, 2}), true, 12000}, // raised to the minimum
                                           TimeoutCase{Bytes({1, 2, 3, 4, 5, 6, 7}), true, 30000}, // 2000 + 7 x 4000
                                           TimeoutCase{Bytes({1, 2, 3, 133, 4, 5}), true, 27000},  // a 5-second pause
                                           TimeoutCase{Bytes({42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 35, 1, 2, 3}), true,
                                                       18000}));

TEST(InCallCodes, StopAtThePauseAndKeepTheRest)
{
    QByteArray rest;
    EXPECT_EQ(digits::InCallCodes("1290*#ABCDF?", &rest), Bytes({17, 18, 25, 26, 27, 28, 29, 30, 31, 16, 32}));
    EXPECT_TRUE(rest.isEmpty());
    EXPECT_EQ(digits::InCallCodes("12.34", &rest), Bytes({17, 18}));
    EXPECT_EQ(rest, QByteArray("34"));
    EXPECT_EQ(digits::InCallCodes("5.", &rest), Bytes({21}));
    EXPECT_TRUE(rest.isEmpty());
}

struct CommandCase
{
    const char* name;
    QByteArray packet;
    QByteArray expected;
};

class CommandBytes : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(CommandBytes, MatchTheWireLayout)
{
    EXPECT_EQ(GetParam().packet, GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Builders, CommandBytes,
    ::testing::Values(
        CommandCase{"gain", hwcmd::SpeechGain(5, 0x0102, 0x0304), Bytes({8, 11, 5, 0, 0, 0, 1, 2, 3, 4})},
        CommandCase{"seize", hwcmd::Seizure(0x01020304), Bytes({8, 1, 4, 3, 2, 1})},
        CommandCase{"connect", hwcmd::Connect(1, 2), Bytes({8, 2, 1, 0, 0, 0, 2, 0, 0, 0})},
        CommandCase{"connect flag", hwcmd::Connect(1, 2, 0), Bytes({8, 2, 1, 0, 0, 0, 2, 0, 0, 0, 0})},
        CommandCase{"disconnect cause", hwcmd::Disconnect(-1, 16), Bytes({8, 3, 255, 255, 255, 255, 16})},
        CommandCase{"free", hwcmd::Free(3, 1), Bytes({8, 8, 3, 0, 0, 0, 1})},
        CommandCase{"release operator", hwcmd::OperConnect(9), Bytes({8, 10, 9, 0, 0, 0})},
        CommandCase{"operator with flag", hwcmd::OperConnect(9, 4, true), Bytes({8, 10, 9, 0, 0, 0, 4, 0, 0, 0, 1})},
        CommandCase{"create conference", hwcmd::CreateConference(9, 1), Bytes({8, 16, 9, 0, 0, 0, 1, 0, 0, 0})},
        CommandCase{"listen-only member", hwcmd::AddNodeToConferenceIn(2, 9), Bytes({8, 20, 2, 0, 0, 0, 9, 0, 0, 0})},
        CommandCase{"voice", hwcmd::ConnectVoice(1, 1, "ab"), Bytes({8, 22, 1, 0, 0, 0, 1, 'a', 'b'})},
        CommandCase{"modem", hwcmd::ModemOperation(1, 7, Bytes({9})), Bytes({8, 32, 1, 0, 0, 0, 7, 9})},
        CommandCase{"resync", hwcmd::Resync(), Bytes({11})},
        CommandCase{"end intercom", hwcmd::EndIntercom(), Bytes({28, 3, 0})},
        CommandCase{"service notify", hwcmd::ServiceNotify(2, 5), Bytes({40, 0x10, 0x27, 0, 0, 'm', 2, 5, 0, 0, 0})}));

TEST(HardwareNames, NameEveryListedCodeAndNothingElse)
{
    EXPECT_EQ(hw::CommandName(1), QStringLiteral("cmSeizure"));
    EXPECT_EQ(hw::CommandName(206), QStringLiteral("cmTakeNode"));
    EXPECT_EQ(hw::CommandName(7), QString());
    EXPECT_EQ(hw::MessageName(0), QStringLiteral("msOffline"));
    EXPECT_EQ(hw::MessageName(98), QStringLiteral("msNumberGroupInfo"));
    EXPECT_EQ(hw::MessageName(207), QStringLiteral("msNoTransite"));
    EXPECT_EQ(hw::MessageName(255), QString());
    int commands = 0;
    int messages = 0;
    for (int code = 0; code < 256; ++code) {
        commands += !hw::CommandName(uint8_t(code)).isEmpty();
        messages += !hw::MessageName(uint8_t(code)).isEmpty();
    }
    EXPECT_EQ(commands, 128);
    EXPECT_EQ(messages, 113);
}

TEST(TakeRecord, ShortFormIsCompletedAndFullFormRoundTrips)
{
    TTakeRecord full;
    full.node = 12;
    full.mode = 1;
    full.owner = 7;
    full.cause = -3;
    full.info = 99;
    full.paramA = 100;
    full.paramB = 200;
    const QByteArray packed = full.Pack();
    ASSERT_EQ(packed.size(), TTakeRecord::kSize);

    TTakeRecord back;
    ASSERT_TRUE(TTakeRecord::Parse(packed, back));
    EXPECT_EQ(back.Pack(), packed);

    ASSERT_TRUE(TTakeRecord::Parse(packed.left(17), back));
    EXPECT_EQ(back.info, 99);
    EXPECT_EQ(back.recordClass, 18);
    EXPECT_EQ(back.paramA, -1);
    EXPECT_EQ(back.paramB, -1);

    EXPECT_FALSE(TTakeRecord::Parse(packed.left(16), back));
}

} // namespace

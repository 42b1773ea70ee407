#include "SimConfig.h"
#include "SimProtocol.h"

#include "Cp1251.h"
#include "IntBytes.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace talvsim;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '[' << bytes.toHex(' ').constData() << ']'; }
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

TEST(SimFraming, DecodesWholeFramesAndWaitsForTheRest)
{
    struct Case {
        const char* bytes;
        FrameStatus status;
        qsizetype used;
        const char* payload;
    } cases[] = {
        {"", FrameStatus::NeedMore, 0, ""},
        {"030000", FrameStatus::NeedMore, 0, ""},
        {"03000000aabb", FrameStatus::NeedMore, 0, ""},     // cut in the middle
        {"03000000aabbcc", FrameStatus::Frame, 7, "aabbcc"},
        {"02000000aabbcc", FrameStatus::Frame, 6, "aabb"},  // the next frame's bytes stay
        {"00000000", FrameStatus::Frame, 4, ""},            // an empty message is valid
        {"01000001", FrameStatus::TooLong, 0, ""},
        {"ffffffff", FrameStatus::TooLong, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QByteArray buffer = hex(c.bytes);
        const FrameResult r = decodeFrame(buffer);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.used, c.used);
        EXPECT_EQ(r.payload.toByteArray(), hex(c.payload));
    }
    // Exactly the limit is allowed: the decoder waits for the bytes instead of refusing.
    EXPECT_EQ(decodeFrame(hex("00000001")).status, FrameStatus::NeedMore);
    EXPECT_EQ(encodeFrame(hex("0102")), hex("020000000102"));
}

TEST(SimEnvelope, PacksTheServersCodeAndUnpacksStrictly)
{
    const QByteArray packed = packEnvelope(kExchangeFromServer, hex("65"));
    EXPECT_EQ(packed, hex("1d000000 0a000010 18000000 000000000000000000000000 05000000 65"));
    EXPECT_EQ(packEnvelope(kExchangeToServer, {}).size(), 28);

    struct Case {
        const char* name;
        QByteArray bytes;
        EnvelopeStatus status;
        QByteArray message;
    } cases[] = {
        {"client envelope", packEnvelope(kExchangeToServer, hex("0301")), EnvelopeStatus::Ok, hex("0301")},
        {"23 bytes", packed.left(23), EnvelopeStatus::TooShort, {}},
        {"block cut short", packed.left(28), EnvelopeStatus::BadBlock, {}},
        {"no block (offset at the end)", packed.left(24), EnvelopeStatus::NoBlock, {}},
        {"block length below 4", hex("1c000000 0a000020 18000000 000000000000000000000000 03000000"), EnvelopeStatus::BadBlock, {}},
        {"block inside the header", hex("1c000000 0a000020 04000000 000000000000000000000000 04000000"), EnvelopeStatus::BadBlock, {}},
        {"empty message", packEnvelope(kExchangeToServer, {}), EnvelopeStatus::Ok, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Envelope e = unpackEnvelope(c.bytes);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.message, c.message);
    }
    EXPECT_EQ(unpackEnvelope(packed).code, kExchangeFromServer);
}

TEST(SimRegistrationText, StrictCommaTextRefusesBrokenQuoting)
{
    struct Case {
        QString text;
        std::optional<QStringList> items;
    } cases[] = {
        {"", QStringList{}},
        {"a,b", QStringList{"a", "b"}},
        {" a , b ", QStringList{"a", "b"}},
        {"\"a b\",\"say \"\"hi\"\"\"", QStringList{"a b", "say \"hi\""}},
        {"a,b,", QStringList{"a", "b", ""}},
        {"a,,b", QStringList{"a", "", "b"}},
        {"\"unclosed,b", std::nullopt},
        {"\"a\"b", std::nullopt},
        {"a\"b", std::nullopt},
        {"a b", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(splitCommaTextStrict(c.text), c.items);
    }
}

TEST(SimRegistrationText, ReadsBothFormsAndRefusesOtherLayouts)
{
    const RegistrationParse full = parseRegistration(cp1251::encode(
        u"ServiceType=CWSService,NewOper=25,OldOper=-1,ServiceVer=3.18.0.45,\"Password=a b,c\",\"TimeMoment=2024/05/06 07:08:09.010\""));
    ASSERT_EQ(full.error, RegistrationError::None);
    EXPECT_TRUE(full.value.fullForm);
    EXPECT_EQ(full.value.newOper, "25");
    EXPECT_EQ(full.value.password, "a b,c");
    EXPECT_EQ(full.value.timeMoment, "2024/05/06 07:08:09.010");

    const RegistrationParse brief = parseRegistration("CWSService,25,-1,");
    ASSERT_EQ(brief.error, RegistrationError::None);
    EXPECT_FALSE(brief.value.fullForm);
    EXPECT_EQ(brief.value.password, "");

    struct Case {
        const char* text;
        RegistrationError error;
    } refused[] = {
        {"ServiceType=CWSService,NewOper=25,\"Password=x", RegistrationError::BrokenQuoting},
        {"ServiceType=CWSService,OldOper=-1", RegistrationError::BadLayout},             // no NewOper
        {"ServiceType=CWSService,NewOper=25,Colour=red", RegistrationError::BadLayout},  // unknown item
        {"ServiceType=CWSService,OldOper=-1,NewOper=25", RegistrationError::BadLayout},  // out of order
        {"ServiceType=CWSService,NewOper=25,NewOper=26", RegistrationError::BadLayout},
        {"CWSService,25,-1", RegistrationError::BadLayout},
        {"", RegistrationError::BadLayout},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRegistration(QByteArray(c.text)).error, c.error);
    }
}

TEST(SimRegistrationText, DescriptionNeverShowsThePassword)
{
    const QString text = describeClientMessage(QByteArray(1, 1) + "ServiceType=CWSService,NewOper=25,Password=s3cr3t");
    EXPECT_TRUE(text.contains("Password=***")) << text.toStdString();
    EXPECT_FALSE(text.contains("s3cr3t"));
    EXPECT_FALSE(describeClientMessage(QByteArray(1, 1) + "CWSService,25,-1,\"s3cr3t").contains("s3cr3t"));
}

TEST(SimVersion, PacksMajorMinorBuild)
{
    EXPECT_EQ(parseVersion("3.18.0"), 0x03001200u);
    EXPECT_EQ(versionText(0x03001205u), "3.18.5");
    for (const char* bad : {"3.18", "3.18.0.1", "256.0.0", "3.x.0", ""})
        EXPECT_FALSE(parseVersion(bad)) << bad;
}

TEST(SimRecords, ServerMessagesHaveTheirLayouts)
{
    const QByteArray reg = makeRegistrationResult(0, 0x03001200u, 25, 60, 200);
    ASSERT_EQ(reg.size(), 2077);
    EXPECT_EQ(ReadIntBytes(reg, 17), 0x03001200);
    EXPECT_EQ(ReadIntBytes(reg, 2065), 25);
    EXPECT_EQ(ReadIntBytes(reg, 2069), 60);
    EXPECT_EQ(ReadIntBytes(reg, 2073), 200);

    const QByteArray node = makeNodeConfig(10, QStringLiteral("СЛМ"), QStringLiteral("исход"), 0x21);
    ASSERT_EQ(node.size(), 788);
    EXPECT_EQ(node.mid(30, 4), QByteArray("\x03", 1) + cp1251::encode(u"СЛМ"));
    EXPECT_EQ(node.mid(41, 6), QByteArray("\x05", 1) + cp1251::encode(u"исход"));
    EXPECT_EQ(ReadIntBytes(node, 508), 0x21);

    TakeRecord t;
    t.node = 200;
    t.mode = 1;
    t.owner = 60;
    EXPECT_EQ(makeTakeResult(t, false).size(), 36);
    EXPECT_EQ(makeTakeResult(t, true).size(), 18);
    EXPECT_EQ(makeOwnerTable({}).size(), 30724);
    EXPECT_EQ(makeServerInfo(0, 1).size(), 2050);
    EXPECT_EQ(makeIntercomState(5, -60), hex("8005c4"));
    EXPECT_EQ(makeControlReply(4, -2, 30), hex("7f04000000feffffff1e000000"));

    RmtInfo r;
    r.Number = 3;
    r.OperatorNumber = 103;
    r.ServiceType = "WSService";
    r.OperatorName = QStringLiteral("Сидорова Елена");
    r.Address = "127.0.1.3";
    r.NoIntercom = 1;
    r.IntercomPeer = -60;
    const QByteArray record = encodeRmtInfo(r);
    ASSERT_EQ(record.size(), 128);
    EXPECT_EQ(record.mid(34, 14), cp1251::encode(r.OperatorName));
    EXPECT_EQ(record[124], 1);
    const RmtInfo back = decodeRmtInfo(record);
    EXPECT_EQ(back.OperatorName, r.OperatorName);
    EXPECT_EQ(back.Address, r.Address);
    EXPECT_EQ(back.IntercomPeer, -60);
}

TEST(SimConfigFile, ReadsEveryKindAndNamesTheBadLine)
{
    QString error;
    const auto config = SimConfig::parse(QStringLiteral(
        "# test\n"
        "version: 3.19.2\n"
        "answer: -1\n"
        "account: 25, \"pass word\", 25, 200\n"
        "operator: 7, 107, \"Новикова Ирина\", nointercom, address=10.0.0.7, headset=100\n"
        "node: 100, гарнитура\n"
        "node: 200, гарнитура, двунапр\n"
        "node: 10, СЛМ, исход, 0x21\n"
        "controlstop: reply\n"), &error);
    ASSERT_TRUE(config) << error.toStdString();
    EXPECT_EQ(config->serverVersion, "3.19.2");
    EXPECT_EQ(config->answerSeconds, -1);
    ASSERT_EQ(config->accounts.size(), 1u);
    EXPECT_EQ(config->accounts[0].password, "pass word");
    ASSERT_EQ(config->operators.size(), 1u);
    EXPECT_TRUE(config->operators[0].noIntercom);
    EXPECT_EQ(config->operators[0].effectiveAddress(), "10.0.0.7");
    EXPECT_EQ(config->nodes[2].lineOptions, 0x21u);
    EXPECT_TRUE(config->controlStopReply);
    // A file that does not ask gets no reply; the demo answers, as a server does.
    EXPECT_FALSE(SimConfig().controlStopReply);
    EXPECT_TRUE(SimConfig::demo().controlStopReply);

    struct Case {
        const char* text;
        const char* error;
    } bad[] = {
        {"version 3.18.0\n", "line 1"},
        {"\nversion: 3.18\n", "line 2"},
        {"account: 25, 25, 25\n", "line 1"},
        {"operator: 200, 1, x\n", "line 1"},
        {"operator: 1, 1, x, sparkly\n", "line 1"},
        {"node: 7680, ПА\n", "line 1"},
        {"colour: red\n", "line 1"},
        {"controlstop: sometimes\n", "line 1"},
        {"account: 25, 25, 25, 200\n", "not a configured node"},
        {"node: 1, ПА\nnode: 1, ПА\n", "twice"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text);
        error.clear();
        EXPECT_FALSE(SimConfig::parse(QString::fromUtf8(c.text), &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
    EXPECT_TRUE(SimConfig::demo().validate().isEmpty()) << SimConfig::demo().validate().toStdString();
}

} // namespace

// The simulator driven through the real transport library, as the supervisor's program uses it.

#include "SimServer.h"
#include "SimTestClient.h"

#include "Cp1251.h"
#include "IntBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <ostream>

using namespace talvsim;
using namespace std::chrono_literals;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the same
// namespace as QByteArray, which a Qt build may have moved into one of its own. With it a failed
// comparison shows the bytes in hex, such as [70 01].
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '[' << bytes.toHex(' ').constData() << ']'; }
QT_END_NAMESPACE

namespace {

// The tests below depend on these values. The last field of an account is its headset node: 25
// gets 200, while 27 has -1 and so can show what happens without a headset. Operator 3 refuses
// intercom calls, operator 4 is already controlled by 30, and 40 is a supervisor, so each of them
// drives a different branch. Changing a line here means checking the literal numbers in the tests.
const char* const kConfig = R"(
serverinfo: 0
answer: 0
account: 25, "pass 25", 25, 200
account: 26, 26, 26, 201
account: 27, 27, 27, -1
operator: 1, 101, "Иванова Анна", headset=100
operator: 3, 103, "Сидорова Елена", nointercom, headset=102
operator: 4, 104, "Кузнецова Ольга", controlledby=30, headset=103
operator: 40, 30, "Орлов Сергей", supervisor
node: 100, гарнитура
node: 102, гарнитура
node: 103, гарнитура
node: 200, гарнитура
node: 201, гарнитура
node: 10, СЛМ, исход, 0x21
)";
// Must equal the number of node lines in kConfig, since the registration test reads exactly this
// many node messages before it expects the owner table.
constexpr int kNodes = 6;

// Builds 36 bytes: the code, the node at offset 1, the mode at 5 (1 takes, 0 releases), the owner
// at 6, six more integers and two zero bytes. The size counts, because a request cut to 30 bytes
// is not treated as a take request at all.
QByteArray takeRequest(int32_t node, uint8_t mode, int32_t owner)
{
    QByteArray m(1, char(out::TakeRequest));
    m += IntBytes(node);
    m += char(mode);
    m += IntBytes(owner) + IntBytes(0) + IntBytes(0) + IntBytes(18) + IntBytes(-1) + IntBytes(-1) + IntBytes(0);
    m += QByteArray(2, '\0');
    return m;
}

// The arguments follow the two code bytes directly, without a length, so their layout can only be
// judged from the size of the whole message.
QByteArray command(uint8_t cm, QByteArray args)
{
    return QByteArray(1, char(out::HardwareCommand)) + char(cm) + args;
}

class SimServerTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests may use server and
    // port without checking them.
    void SetUp() override
    {
        QString error;
        auto config = SimConfig::parse(QString::fromUtf8(kConfig), &error);
        ASSERT_TRUE(config) << error.toStdString();
        server = std::make_unique<SimServer>(*config);
        // Set before start() so that the first lines are caught too. The sink locks because the
        // server may write a line while the test is reading the list.
        server->setLogSink([this](const QString& line) {
            std::lock_guard lock(logMutex);
            log << line;
        });
        port = server->start();
        ASSERT_NE(port, 0);
    }

    // Uses EXPECT rather than ASSERT because a fatal assertion can only be used in a function
    // returning void. A failed connection is therefore reported, and the test carries on with the
    // client.
    std::unique_ptr<SimTestClient> connect()
    {
        auto client = std::make_unique<SimTestClient>(port);
        EXPECT_TRUE(client->waitConnected());
        return client;
    }

    // A client registered as 25 whose startup messages have been read.
    std::unique_ptr<SimTestClient> registered(const QString& login = "25", const QString& password = "pass 25")
    {
        // registerAs() reads up to the operator list on success, so the first message a test asks
        // for afterwards is one it caused itself.
        auto client = connect();
        auto result = client->registerAs(login, password);
        EXPECT_TRUE(result && ReadIntBytes(*result, 1) == 0);
        return client;
    }

    // Links are known to the server by id, while the tests think in workstation numbers, which are
    // handed out from 60 in order of connection. Returns 0 when no client has that workstation.
    int idOf(int32_t workstation)
    {
        for (const ClientInfo& c : server->clients())
            if (c.workstation == workstation)
                return c.id;
        return 0;
    }

    // Hands out a copy made under the lock, so the caller can iterate while the server goes on
    // logging.
    QStringList logLines()
    {
        std::lock_guard lock(logMutex);
        return log;
    }

    // The log outlives the server, which still writes to it while it shuts down.
    std::mutex logMutex;
    QStringList log;
    // Declared after the log because members are destroyed in reverse order. The clients are
    // locals of the test bodies, so they are gone before the server is.
    std::unique_ptr<SimServer> server;
    uint16_t port = 0;
};

// After the registration result the messages are read with the next() that takes no code, which
// skips nothing. The order itself is thus under test: server information, the nodes, the owner
// table, the switch link state, the operator list.
TEST_F(SimServerTest, AcceptedRegistrationSendsIdentityAndTheSwitch)
{
    auto client = connect();
    client->send(SimTestClient::fullRegistration("25", "pass 25"));
    const auto result = client->next(in::RegistrationResult);
    ASSERT_TRUE(result);
    // The last integer starts at 2073 and takes four bytes, which gives 2077.
    ASSERT_EQ(result->size(), 2077);
    EXPECT_EQ(ReadIntBytes(*result, 1), 0);
    // 0x12 is 18, so the bytes 03 00 12 00 read as 3.18.0.
    EXPECT_EQ(ReadIntBytes(*result, 17), 0x03001200); // ServerVersion 3.18.0
    EXPECT_EQ(ReadIntBytes(*result, 2065), 25);
    EXPECT_EQ(ReadIntBytes(*result, 2069), SimCore::kFirstClientWorkstation);
    EXPECT_EQ(ReadIntBytes(*result, 2073), 200);

    const auto info = client->next();
    ASSERT_TRUE(info);
    EXPECT_EQ(uint8_t(info->at(0)), in::ServerInfo);
    EXPECT_EQ(info->size(), 2050);
    EXPECT_EQ(info->at(1), 0);
    for (int i = 0; i < kNodes; ++i) {
        const auto node = client->next();
        ASSERT_TRUE(node);
        EXPECT_EQ(uint8_t(node->at(0)), in::NodeConfig);
        EXPECT_EQ(node->size(), 788);
    }
    const auto owners = client->next();
    ASSERT_TRUE(owners);
    EXPECT_EQ(uint8_t(owners->at(0)), in::OwnerTable);
    // Four leading bytes and then four for each node number: 30724 = 4 + 4 * 7680. The entry for
    // node n is at 4 + 4 * n.
    EXPECT_EQ(owners->size(), 30724);
    // Comparing the optional itself needs no check first: a timeout gives an empty optional, which
    // equals no message and fails the expectation.
    EXPECT_EQ(client->next(), QByteArray::fromHex("7001"));
    const auto list = client->next();
    ASSERT_TRUE(list);
    EXPECT_EQ(uint8_t(list->at(0)), in::ActiveWorkstations);

    // The password is test data; it never reaches the log.
    for (const QString& line : logLines())
        EXPECT_FALSE(line.contains("pass 25")) << line.toStdString();
}

// One registration attempt and the code it must bring. Zero means accepted, so the table can also
// hold a row that succeeds. The name becomes part of the test name and may therefore hold only
// letters and digits.
struct Refusal {
    const char* name;
    QByteArray message;
    int32_t code;
};

class SimRegistrationRefusal : public SimServerTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SimRegistrationRefusal, AnswersWithTheServersCode)
{
    auto client = connect();
    client->send(GetParam().message);
    const auto result = client->next(in::RegistrationResult);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2077);
    EXPECT_EQ(ReadIntBytes(*result, 1), GetParam().code);
    // A refused client keeps its link and its workstation number, so it is still found here; only
    // its registered flag tells it from an accepted one.
    const auto info = server->client(idOf(SimCore::kFirstClientWorkstation));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->registered, GetParam().code >= 0);
}

// The identifier is looked up before the password matters, so 99 gives -4 even with a valid
// password, and " 25" with its leading space is unknown as well. In the UnknownLayout row the
// literal is split after \x01 because C is a hexadecimal digit: joined, the escape would swallow
// it and yield the single byte 0x1C. The S of ServiceType is no such digit, so the other rows need
// no split.
INSTANTIATE_TEST_SUITE_P(
    Texts, SimRegistrationRefusal,
    ::testing::Values(
        Refusal{"UnknownOperator", SimTestClient::fullRegistration("99", "pass 25"), -4},
        Refusal{"WrongPassword", SimTestClient::fullRegistration("25", "pass 26"), -3},
        Refusal{"MissingPassword", SimTestClient::fullRegistration("25", ""), -3},
        Refusal{"IdentifierIsTrimmedByTheClient", SimTestClient::fullRegistration(" 25", "pass 25"), -4},
        Refusal{"ShortFormAccepted", SimTestClient::shortRegistration("25", "pass 25"), 0},
        Refusal{"ShortFormWrongPassword", SimTestClient::shortRegistration("25", "x"), -3},
        Refusal{"BrokenQuoting", QByteArray("\x01ServiceType=CWSService,NewOper=25,\"Password=pass 25"), -13},
        Refusal{"UnknownLayout", QByteArray("\x01" "CWSService,25"), -13},
        Refusal{"OtherService", QByteArray("\x01ServiceType=WSService,NewOper=25,Password=x"), -11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimServerTest, AnAccountServesOneLinkUntilItLogsOffOrLeaves)
{
    auto first = registered();
    auto second = connect();
    second->send(SimTestClient::fullRegistration("25", "pass 25"));
    auto result = second->next(in::RegistrationResult);
    ASSERT_TRUE(result);
    // The credentials are right, so -2 comes solely from the first link still holding the account.
    EXPECT_EQ(ReadIntBytes(*result, 1), -2);

    // Log-off: new operator "-1", old operator the number; accepted, and the account is free.
    first->send(SimTestClient::fullRegistration("-1", "", "25"));
    result = first->next(in::RegistrationResult);
    ASSERT_TRUE(result);
    EXPECT_EQ(ReadIntBytes(*result, 1), 0);
    // After a log-off the operator field holds -1 instead of an account number, although the
    // result code is the same 0 as for a registration.
    EXPECT_EQ(ReadIntBytes(*result, 2065), -1);
    second->send(SimTestClient::fullRegistration("25", "pass 25"));
    result = second->next(in::RegistrationResult);
    ASSERT_TRUE(result);
    EXPECT_EQ(ReadIntBytes(*result, 1), 0);

    // Dropping the link frees it as well.
    second.reset();
    // The server learns of the dropped link in its own time. Registering before it has removed the
    // client could still meet the occupied account and get -2.
    ASSERT_TRUE(server->waitUntil([](SimCore& core) { return core.clients().size() == 1; }, 5s));
    // has_value() only shows that some answer came, be it a refusal; the next line checks that the
    // registration was accepted. The first client connected first and has kept its link, so it
    // still has the first workstation number.
    EXPECT_TRUE(first->registerAs("25", "pass 25").has_value());
    EXPECT_TRUE(server->client(idOf(SimCore::kFirstClientWorkstation))->registered);
}

TEST_F(SimServerTest, RefusesTheNextRegistrationOnRequestOnly)
{
    // The refusal is used up by one attempt: the same valid message gets -16 and then, on the same
    // link, 0.
    server->refuseNextRegistration(-16);
    auto client = connect();
    client->send(SimTestClient::fullRegistration("25", "pass 25"));
    auto result = client->next(in::RegistrationResult);
    ASSERT_TRUE(result);
    EXPECT_EQ(ReadIntBytes(*result, 1), -16);
    client->send(SimTestClient::fullRegistration("25", "pass 25"));
    result = client->next(in::RegistrationResult);
    ASSERT_TRUE(result);
    EXPECT_EQ(ReadIntBytes(*result, 1), 0);
}

// A right reply is the letter q, the workstation as one byte and the operator as four, six bytes
// in all. The cases change one part at a time, and the last drops a byte of the operator number.
TEST_F(SimServerTest, PresenceReplyIsChecked)
{
    struct Case {
        const char* name;
        QByteArray reply;
        PresenceCheck check;
    } cases[] = {
        {"right", QByteArray("q") + char(60) + IntBytes(25), PresenceCheck::Ok},
        {"wrong workstation", QByteArray("q") + char(61) + IntBytes(25), PresenceCheck::Wrong},
        {"wrong operator", QByteArray("q") + char(60) + IntBytes(26), PresenceCheck::Wrong},
        {"five bytes", QByteArray("q") + char(60) + IntBytes(25).left(3), PresenceCheck::Wrong},
    };
    auto client = registered();
    const int id = idOf(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server->sendPresenceQuery(id));
        EXPECT_EQ(client->next(in::PresenceQuery), QByteArray(1, char(in::PresenceQuery)));
        // Each query puts the state back to Pending, so a result left by the previous case cannot
        // pass for this one. The check is free of a race because the client has not replied yet.
        EXPECT_EQ(server->client(id)->presence, PresenceCheck::Pending);
        client->send(c.reply);
        // The reply is handled on the server's side some time after send() returns, so the test
        // waits for the state to leave Pending before comparing it.
        EXPECT_TRUE(server->waitUntil([&](SimCore& core) { return core.client(id)->presence != PresenceCheck::Pending; }, 5s));
        EXPECT_EQ(server->client(id)->presence, c.check);
    }
}

// Byte 5 of the result tells the outcome: 1 taken, 0 released, 3 refused. The integer at 6 is the
// holder after the request, which is the requester on success, the other workstation on a refusal
// and -1 once the node is free.
TEST_F(SimServerTest, HeadsetIsTakenAndReleasedInBothResultForms)
{
    auto client = registered();
    client->send(takeRequest(200, 1, 60));
    auto result = client->next(in::TakeResult);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 36); // long form
    EXPECT_EQ(ReadIntBytes(*result, 1), 200);
    EXPECT_EQ(result->at(5), 1);
    EXPECT_EQ(ReadIntBytes(*result, 6), 60);
    EXPECT_EQ(ReadIntBytes(*result, 10), 0);
    EXPECT_EQ(ReadIntBytes(*result, 18), 18);
    EXPECT_EQ(server->nodeOwner(200), 60);
    EXPECT_TRUE(server->client(idOf(60))->headsetHeld);

    // Someone else's attempt on the same node is refused with the holder named.
    auto other = registered("26", "26");
    other->send(takeRequest(200, 1, 61));
    result = other->next(in::TakeResult);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->at(5), 3);
    EXPECT_EQ(ReadIntBytes(*result, 6), 60);

    client->send(takeRequest(200, 0, 60));
    result = client->next(in::TakeResult);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 18); // short form
    EXPECT_EQ(result->at(5), 0);
    EXPECT_EQ(ReadIntBytes(*result, 6), -1);
    EXPECT_EQ(server->nodeOwner(200), -1);

    // A request of the wrong size is not a take request.
    client->send(takeRequest(200, 1, 60).left(30));
    // Node 999 is not in the configuration, so it is refused, and its number shows which of the
    // two requests was answered.
    client->send(takeRequest(999, 1, 60));
    result = client->next(in::TakeResult);
    ASSERT_TRUE(result);
    EXPECT_EQ(ReadIntBytes(*result, 1), 999); // the first answer is to the second request
    EXPECT_EQ(result->at(5), 3);
    EXPECT_EQ(server->nodeOwner(200), -1);
}

TEST_F(SimServerTest, HardwareCommandsAreAnsweredAndCheckedForLayout)
{
    auto client = registered();
    // Commands are obeyed only for a node the client holds, so the headset is taken first. Node
    // 201 is left alone for the row that expects silence.
    client->send(takeRequest(200, 1, 60));
    ASSERT_TRUE(client->next(in::TakeResult));

    // Rows run in order on one link. A row without a command reads a further message caused by the
    // row before it. A row without an answer sends and moves on; a stray reply would be picked up
    // by the next row that expects one, so the last row has to have an answer. Integers are
    // little-endian: node 200 is c8000000 and headset 100 is 64000000.
    struct Case {
        const char* name;
        QByteArray command;
        QByteArray answer; // empty: none, shown by the next case's answer coming first
    } cases[] = {
        {"cmGetNodeStatus", command(cm::GetNodeStatus, IntBytes(200)), QByteArray::fromHex("6d02c8000000")},
        {"a headset's status brings its gains", {}, QByteArray::fromHex("6d43c80000000087877870")},
        {"cmSpeechGain", command(cm::SpeechGain, IntBytes(200) + QByteArray::fromHex("01020304")),
         QByteArray::fromHex("6d43c80000000001020304")},
        {"cmOperConnect", command(cm::OperConnect, IntBytes(200) + IntBytes(100)), QByteArray::fromHex("6d0ac800000064000000")},
        {"cmOperConnect release", command(cm::OperConnect, IntBytes(200)), QByteArray::fromHex("6d02c8000000")},
        {"cmSpeechGain one byte short", command(cm::SpeechGain, IntBytes(200) + QByteArray::fromHex("010203")), {}},
        {"cmGetNodeStatus of a node not held", command(cm::GetNodeStatus, IntBytes(201)), {}},
        {"cmOperConnect of 8 bytes", command(cm::OperConnect, IntBytes(200) + QByteArray::fromHex("0102")), {}},
        {"no command code", QByteArray(1, char(out::HardwareCommand)), {}},
        {"cmSeizure", command(cm::Seizure, IntBytes(200)), QByteArray::fromHex("6d08c8000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.command.isEmpty())
            client->send(c.command);
        if (!c.answer.isEmpty()) {
            EXPECT_EQ(client->next(in::HardwareMessage), c.answer);
        }
    }
    // The four gain bytes 01 02 03 04 form two big-endian numbers, 0x0102 and 0x0304, unlike the
    // node number in the same message. The command that was one byte short has left them
    // unchanged.
    EXPECT_EQ(server->nodeGains(200), (std::pair<uint16_t, uint16_t>{0x0102, 0x0304}));
}

TEST_F(SimServerTest, OperatorListCarriesTheRecordsByteForByte)
{
    auto client = connect();
    client->send(SimTestClient::fullRegistration("25", "pass 25"));
    const auto list = client->next(in::ActiveWorkstations);
    ASSERT_TRUE(list);
    // One code byte and five records of 128 bytes make 641.
    ASSERT_EQ(list->size(), 1 + 5 * 128); // four configured workstations and this supervisor

    // Records follow the order of the configuration, 1, 3, 4, 40, and the connected client comes
    // last. Workstation 3 is therefore the second record and starts at 1 + 128.
    const QByteArray third = list->mid(1 + 128, 128); // workstation 3
    // Starting from zeros and comparing the whole record also proves that the unused bytes are
    // zero. Each replace() must put in as many bytes as it removes, or the fields behind it would
    // shift; the name fits because its length is taken after encoding to one byte per letter.
    QByteArray expected(128, '\0');
    expected.replace(0, 4, IntBytes(3));
    expected.replace(4, 4, IntBytes(103));
    expected.replace(8, 9, "WSService");
    const QByteArray name = cp1251::encode(u"Сидорова Елена");
    expected.replace(34, name.size(), name);
    expected.replace(81, 9, "127.0.1.3");
    expected[124] = 1; // NoIntercom
    EXPECT_EQ(third, expected);

    const RmtInfo other = decodeRmtInfo(list->mid(1 + 3 * 128, 128));
    EXPECT_EQ(other.Number, 40);
    EXPECT_EQ(other.ServiceType, "CWSService");
    const RmtInfo self = decodeRmtInfo(list->mid(1 + 4 * 128, 128));
    EXPECT_EQ(self.Number, 60);
    EXPECT_EQ(self.OperatorNumber, 25);
    EXPECT_EQ(self.ServiceType, "CWSService");

    // Recording switches the byte and the list goes out again, to everyone.
    client->send(QByteArray(1, char(out::Recording)) + IntBytes(3));
    auto updated = client->next(in::ActiveWorkstations);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->at(1 + 128 + 115), 1);
    client->send(QByteArray(1, char(out::Recording)) + IntBytes(-3));
    updated = client->next(in::ActiveWorkstations);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->at(1 + 128 + 115), 0);

    // An operator arriving or leaving changes the list.
    ASSERT_TRUE(server->setOperatorPresent(1, false));
    updated = client->next(in::ActiveWorkstations);
    ASSERT_TRUE(updated);
    // One record fewer: 513 bytes instead of 641.
    EXPECT_EQ(updated->size(), 1 + 4 * 128);
}

// In a state message the second number is the peer: negative while the call is ringing, positive
// once connected, 0 when there is none. The second byte of a request is the action: 01 calls, 02
// answers, 03 ends.
TEST_F(SimServerTest, IntercomCallIsAnsweredAndEnded)
{
    auto client = registered();
    client->send(QByteArray::fromHex("1c0101")); // call workstation 1
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, -1));
    // The operator answers: the caller's side is reported first.
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, 1));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, 60));

    client->send(QByteArray::fromHex("1c0300"));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, 0));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, 0));

    // A workstation without intercom is not called; then an operator calls us and we answer.
    client->send(QByteArray::fromHex("1c0103"));
    // The refused call to workstation 3 gets no message. That shows in the next state read, which
    // must already be the call from workstation 1 to 60.
    ASSERT_TRUE(server->setIntercomPeer(1, -60));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, -60));
    client->send(QByteArray::fromHex("1c0201"));
    // Here workstation 1 is the caller, so its side comes first, the reverse of the call made
    // above.
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, 60));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, 1));
}

TEST_F(SimServerTest, ControlIsGrantedOrRefusedAsTheServerWould)
{
    auto client = registered();
    auto noHeadset = registered("27", "27");
    // The request holds the workstation to control, negated to stop, and a last byte. With 1 in
    // that byte the grant is followed by a connection of the two headsets.
    const QByteArray control3 = QByteArray(1, char(out::Control)) + IntBytes(3) + char(1);

    client->send(control3); // headset not taken yet
    EXPECT_EQ(client->next(in::ControlReply), makeControlReply(3, -3));
    noHeadset->send(control3);
    EXPECT_EQ(noHeadset->next(in::ControlReply), makeControlReply(3, -3));

    client->send(takeRequest(200, 1, 60));
    ASSERT_TRUE(client->next(in::TakeResult));
    // Sent with the headset held, so the missing-headset refusal, -3, is out of the way. What
    // remains is -2 with the present controller, 30, named.
    client->send(QByteArray(1, char(out::Control)) + IntBytes(4) + char(0));
    EXPECT_EQ(client->next(in::ControlReply), makeControlReply(4, -2, 30));

    client->send(control3);
    EXPECT_EQ(client->next(in::ControlReply), makeControlReply(3, 1));
    // 200 is the client's own headset and 102 the one configured for workstation 3.
    EXPECT_EQ(client->next(in::HardwareMessage), makeHardwareMessage(ms::OperConnected, 200, IntBytes(102)));
    EXPECT_EQ(server->client(idOf(60))->controlled, 3);

    // The stop releases the headset from the operator by an operator connection naming nobody
    // and, unless asked for, gets no reply.
    client->send(QByteArray(1, char(out::Control)) + IntBytes(-3) + char(0));
    EXPECT_EQ(client->next(in::HardwareMessage), makeHardwareMessage(ms::OperConnected, 200, IntBytes(-1)));
    EXPECT_FALSE(client->next(in::ControlReply, std::chrono::milliseconds(300)));
    EXPECT_EQ(server->client(idOf(60))->controlled, 0);

    // Asked to, it answers a stop within a second, unless the same workstation is asked for
    // again first: the new control is not ended by the old one's reply.
    server->setControlStopReply(true);
    client->send(control3);
    EXPECT_EQ(client->next(in::ControlReply), makeControlReply(3, 1));
    client->send(QByteArray(1, char(out::Control)) + IntBytes(-3) + char(0));
    client->send(QByteArray(1, char(out::Control)) + IntBytes(3) + char(0));
    // Had the stop been answered at once, its reply with state 0 would have come first here.
    EXPECT_EQ(client->next(in::ControlReply), makeControlReply(3, 1));
    // The wait is longer than the second in which a stop is answered, so silence means the reply
    // was dropped and not merely late.
    EXPECT_FALSE(client->next(in::ControlReply, std::chrono::milliseconds(1500)));
    EXPECT_EQ(server->client(idOf(60))->controlled, 3);
    client->send(QByteArray(1, char(out::Control)) + IntBytes(-3) + char(0));
    EXPECT_EQ(client->next(in::ControlReply), makeControlReply(3, 0));
    EXPECT_EQ(server->client(idOf(60))->controlled, 0);
}

TEST_F(SimServerTest, SwitchLinkGoesDownAndUpOnRequest)
{
    auto client = registered();
    client->send(takeRequest(200, 1, 60));
    ASSERT_TRUE(client->next(in::TakeResult));

    server->setSwitchLink(false);
    EXPECT_EQ(client->next(in::BlkLinkState), QByteArray::fromHex("7000"));
    // Read after the link message has arrived, when the server has already cleared the hold.
    EXPECT_EQ(server->nodeOwner(200), -1); // the switch forgot every hold
    client->send(takeRequest(200, 1, 60));
    const auto refused = client->next(in::TakeResult);
    ASSERT_TRUE(refused);
    // 4 means the switch is out of reach, as opposed to 3, which refuses the node itself.
    EXPECT_EQ(refused->at(5), 4);

    server->setSwitchLink(true);
    EXPECT_EQ(client->next(in::BlkLinkState), QByteArray::fromHex("7001"));
    client->send(QByteArray(1, char(out::Resync)));
    const auto owners = client->next(in::OwnerTable);
    ASSERT_TRUE(owners);
    // The entry of node 200 is at 4 + 4 * 200 = 804. It is still -1 because the link coming back
    // does not restore the earlier hold, and the attempt in between was refused.
    EXPECT_EQ(ReadIntBytes(*owners, 4 + 4 * 200), -1);
}

TEST_F(SimServerTest, InjectionBeepDropAndListeningControl)
{
    auto client = registered();
    const int id = idOf(60);
    // Injected bytes reach the client as they are, so a test can produce messages without bringing
    // the simulator into the matching state.
    ASSERT_TRUE(server->inject(id, QByteArray::fromHex("8001ff")));
    EXPECT_EQ(client->next(in::IntercomState), QByteArray::fromHex("8001ff"));
    ASSERT_TRUE(server->sendBeep(0));
    EXPECT_EQ(client->next(in::Beep), QByteArray(1, char(in::Beep)));
    // The client sends nothing after registering, so this has to be met by a message the server
    // received before the call.
    EXPECT_TRUE(server->waitForMessage(id, out::Register, 1s).has_value());

    server->stopListening();
    EXPECT_FALSE(server->isListening());
    server->dropAllLinks();
    EXPECT_TRUE(client->waitDisconnected());
    // The port must be the same one because connect() goes on using the number stored in SetUp().
    ASSERT_EQ(server->restartListening(), port);
    auto again = registered();
    EXPECT_TRUE(server->client(idOf(60))->registered);
}

} // namespace

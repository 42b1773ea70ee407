// talv-sim: the simulated central server and switch, alone on the command line.

#include "SimScreen.h"
#include "SimServer.h"

#include "CommaText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace talvsim;

namespace {

const char* const kUsage = R"(Usage: talv-sim [options]
The simulated central server and switch that the supervisor's workstation logs in to.

Options:
  --listen HOST:PORT   address to listen on (default 127.0.0.1:25000)
  --config FILE        accounts, operators, server version and switch nodes (default: built-in demo)
  --log FILE           write the message log to FILE instead of standard error
  --call-log FILE      append each call the traffic made (workstation,node,start,end,caller) to FILE
  --archive DIR        where recorded conversations are written as WAV files
                       (default: the folder Archive beside this program)
  --no-console         do not read commands from standard input
  --print-accounts     print the supervisor accounts with their passwords and exit
  --no-screens         no screen servers for the operator workstations
  --screen-format F    rle8 (default), raw8 or rgb24: the strips the screen servers send
  --screen-size WxH    the operators' screen size (default 1280x720)
  --screen-rate N      images per second (default 5)
  --operators N        a larger floor: operator workstations (with their headsets and lines) are
                       added until there are N (at most 126), or 127 workstations with the
                       supervisor's program
  --help               this text

Configuration file (UTF-8; one item per line, "kind: fields", fields separated by commas,
quoted with "" when they hold blanks or commas; lines starting with # or ; are comments):
  version: 3.18.0                              server version sent at registration
  serverinfo: 60                               seconds between server information messages (0 never)
  presence: 30                                 seconds between presence queries (0 never)
  churn: 45                                    seconds between operators arriving or leaving (0 never)
  answer: 2                                    seconds before an operator answers an intercom call
                                               (0 at once, -1 never)
  calls: 90                                    seconds between operators calling a supervisor (0 never)
  traffic: 6                                   telephone calls the operators take a minute (0 none);
                                               each holds a free line for 20 to 120 seconds
  longcalls: 5                                 percent of calls that run 5 to 10 minutes, and of
                                               calls after which the operator stays idle 10 to
                                               15 minutes (demo 5, default 0)
  archive: DIR                                 the recordings' directory (--archive wins)
  conversation: 4, 30                          shortest and longest recorded conversation, seconds
  controlstop: none                            what a stop of control gets: none (default) or
                                               reply (an "ended" control reply within a second,
                                               unless the workstation is asked for again first)
  account: LOGIN, PASSWORD, OPERATOR, HEADSET  a supervisor account; HEADSET is its headset node or -1
  operator: WS, OPERATOR, NAME[, OPTION...]    a workstation 1..127 of the active list; options:
        nointercom, supervisor (a "CWSService" entry), absent (arrives later), recording,
        address=A (default 127.0.1.WS), headset=NODE, controlledby=OPERATOR,
        answer=SECONDS (intercom calls, -1 never), ignore (= answer=-1), refuse (turns calls away)
  node: NUMBER, TYPE[, DIRECTION[, LINEOPTIONS]]   a switch node, e.g. node: 10, СЛМ, исход, 0x21
)";

// Answer to "help" in command(). The verbs listed are the ones tested there, one branch each, so a
// new command needs a branch and a line here. Verbs may be typed in any case, while words after
// them, such as "off" or "rle8", must be written as shown.
const char* const kConsoleHelp = R"(Commands (client 0 = every registered client):
  help                         this text
  clients                      connected clients
  operators                    the active workstation list as sent
  sent CLIENT [N]              the last N (default 20) messages that client sent
  refuse CODE                  refuse the next registration with CODE (e.g. -5)
  drop                         drop every link
  listen off | listen on       stop or restart listening (links stay up)
  link down | link up          take the switch link down or up
  add WS, OPERATOR, NAME[, OPTION...]   add an operator workstation (options as in the config)
  remove WS                    remove an operator workstation
  arrive WS | leave WS         an operator logs in or out
  intercom WS PEER             set an operator's intercom state (PEER -N: it calls workstation N)
  answer SECONDS               delay before operators answer calls (-1 never)
  controlstop none|reply       what a supervisor's stop of control gets back
  call WS [SUPERVISOR]         operator WS calls a supervisor's workstation (default: the first free one)
  traffic N                    operators take N telephone calls a minute (0 stops new calls)
  calls                        the telephone calls in progress: workstation, line, time
  longcall WS [SECONDS]        operator WS's call (its own or a new one) lasts SECONDS (default 600)
  idle WS [SECONDS]            operator WS takes no new call for SECONDS (default 900)
  longcalls PERCENT            percent of calls that run long and of idle spells after a call
  serverlink down | serverlink up   the server goes away (links dropped, none let in) or is back
  log calls                    every call made: workstation,node,start,end,caller (UTC)
  record                       end the recorded conversations in progress and write them now
  presence CLIENT              send a presence query and check the reply
  beep CLIENT                  send a beep
  serverinfo CLIENT [KIND]     send server information
  inject CLIENT HEX            send an application message, e.g. "inject 1 70 01" (link up)
  raw CLIENT HEX               send bytes exactly as given, without framing
  screen                       the screen servers: workstations served, links, images sent
  screen rle8|raw8|rgb24       the strips the screen servers send
  screen size WxH | screen rate N   screen size, images per second
  screen fault WS outoforder|truncated|oversized|drop   misbehave on WS's next image (0 all)
  screen stop WS | screen start WS   WS's screen server stops (links closed) or starts again
  quit                         stop the simulator
)";

// Guards writes to g_log, which come from the server's and the screens' log sink, from the signal
// thread and from the console thread.
std::mutex g_logMutex;
// Standard error unless --log names a file. main() replaces it before the server object exists, so
// that assignment needs no lock. It is not closed on the way out, because the process ends through
// _exit; what reaches the file depends on the flushes in writeLog() and flushOutput().
FILE* g_log = stderr;

// Log sink for both SimServer and SimScreens, so it must bear calls from several threads at once.
void writeLog(const QString& line)
{
    // The stamped line is built before the lock is taken, which keeps the locked part down to the
    // write. One fwrite with the newline included keeps lines of different threads from mixing.
    const QByteArray text = (QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + line + u'\n').toUtf8();
    std::lock_guard lock(g_logMutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), g_log);
    std::fflush(g_log);
}

// Console output, as opposed to the message log. std::endl flushes each time, so a program reading
// through a pipe sees the answer to its command at once.
void say(const QString& text)
{
    std::cout << text.toStdString() << std::endl;
}

// Used by --print-accounts and again at each normal start, so the passwords appear in plain text
// on standard output both times.
void printAccounts(const SimConfig& config)
{
    say(QStringLiteral("Supervisor accounts (login / password / operator number / headset node):"));
    for (const SimAccount& a : config.accounts)
        say(QStringLiteral("  %1 / %2 / %3 / %4").arg(a.login, a.password).arg(a.operatorNumber).arg(a.headsetNode));
}

// Only the streams written: a flush of every stream would wait for the console's read, which
// holds standard input's lock until a line comes.
void flushOutput()
{
    // _exit runs neither the iostream nor the stdio clean-up, so anything still buffered here
    // would be lost. Both places that call _exit stop the server first and flush after it, which
    // also gets lines logged during the stop written.
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::lock_guard lock(g_logMutex);
    std::fflush(g_log);
}

// Base 0 lets Qt pick the base from the prefix: "33" and "0x21" both give 33, while "010" is octal
// and gives 8. On text that is no number the target is overwritten with 0, so a default stored
// there beforehand survives only if this is not called at all.
bool toInt(const QString& text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok, 0);
    return ok;
}

// The switch has no default label, so a compiler can warn when PresenceCheck gains a value that
// has no text here.
QString presenceText(PresenceCheck p)
{
    switch (p) {
    case PresenceCheck::None: return QStringLiteral("not asked");
    case PresenceCheck::Pending: return QStringLiteral("waiting");
    case PresenceCheck::Ok: return QStringLiteral("correct");
    case PresenceCheck::Wrong: return QStringLiteral("WRONG");
    }
    // Reached only by a value outside the four above; it gives an empty text.
    return {};
}

// Borrowed pointer: main() owns the object and sets this once the screen servers are synced,
// before the first console command is read. It stays null with --no-screens, which screenCommand()
// has to check first.
SimScreens* g_screens = nullptr;

// Shared by --screen-format and the console's "screen" command, so both accept the same three
// names, in lower case only. The empty result lets each caller treat an unknown word in its own
// way: main() exits, screenCommand() tries its other subcommands.
std::optional<talvscreen::StripFormat> screenFormat(const QString& name)
{
    if (name == u"rle8")
        return talvscreen::StripFormat::Rle8;
    if (name == u"raw8")
        return talvscreen::StripFormat::Raw8;
    if (name == u"rgb24")
        return talvscreen::StripFormat::Rgb24;
    return std::nullopt;
}

// Takes "1280x720" apart at a lower-case x. "1280" yields one part and "1280x" an empty second
// one, so both fail. The fields of o are written before the verdict is known: "1280xabc" leaves
// width 1280 and height 0 behind. A caller must therefore drop o when this returns false. Whether
// the numbers are usable is judged later, by SimScreens.
bool screenSize(const QString& text, ScreenOptions& o)
{
    const QStringList wh = text.split(u'x');
    bool w = false, h = false;
    if (wh.size() == 2) {
        o.width = wh[0].toInt(&w);
        o.height = wh[1].toInt(&h);
    }
    return w && h;
}

// Subcommands fall into two groups. Format, size and rate change one field of a copied
// ScreenOptions and run on to the single setOptions() call at the end; stop, start and fault act
// on a workstation at once and return, so they leave the options alone.
void screenCommand(const QStringList& args)
{
    if (!g_screens) {
        say(QStringLiteral("screen servers are off (--no-screens)"));
        return;
    }
    // A copy of the options in force, so that "screen rate 10" keeps format and size as they are,
    // and a half-parsed size is thrown away with the copy.
    ScreenOptions o = g_screens->options();
    std::string error;
    if (args.isEmpty()) {
        for (int32_t ws : g_screens->serving())
            say(QStringLiteral("  workstation %1: %2 link(s), %3 images sent")
                    .arg(ws)
                    .arg(g_screens->links(ws))
                    .arg(g_screens->imagesSent(ws)));
        return;
    }
    // The format name must stand alone: "rle8 5" fails here, matches no other branch and ends in
    // the usage line. The next branch does its work inside its condition, where screenSize() fills
    // o, which is why its body is empty.
    if (const auto f = screenFormat(args[0]); f && args.size() == 1) {
        o.format = *f;
    } else if (args[0] == u"size" && args.size() == 2 && screenSize(args[1], o)) {
    } else if (args[0] == u"rate" && args.size() == 2) {
        o.imagesPerSecond = args[1].toInt();
    } else if ((args[0] == u"stop" || args[0] == u"start") && args.size() == 2) {
        bool ok = false;
        const int ws = args[1].toInt(&ok);
        if (!ok || ws <= 0) {
            say(QStringLiteral("? screen stop|start WS"));
            return;
        }
        g_screens->setStopped(ws, args[0] == u"stop");
        return;
    } else if (args[0] == u"fault" && args.size() == 3) {
        // Built on the first fault command and kept. The keys are the words the help text offers,
        // so a new ScreenFault needs an entry here and a mention in both usage messages below and
        // in the help.
        static const std::map<QString, ScreenFault> faults = {{QStringLiteral("outoforder"), ScreenFault::OutOfOrder},
                                                              {QStringLiteral("truncated"), ScreenFault::Truncated},
                                                              {QStringLiteral("oversized"), ScreenFault::Oversized},
                                                              {QStringLiteral("drop"), ScreenFault::DropLink}};
        const auto it = faults.find(args[2]);
        if (it == faults.end()) {
            say(QStringLiteral("? fault outoforder|truncated|oversized|drop"));
            return;
        }
        g_screens->injectFault(args[1].toInt(), it->second);
        return;
    } else {
        say(QStringLiteral("? screen [rle8|raw8|rgb24 | size WxH | rate N | fault WS KIND]"));
        return;
    }
    // The one place where changed options take effect; a refusal comes back as text and is shown
    // to the user.
    if (!g_screens->setOptions(o, &error))
        say(QStringLiteral("screen: %1").arg(QString::fromStdString(error)));
}

// Runs one console command; false for quit.
bool command(SimServer& server, const QString& line)
{
    // Repeated blanks count as one, so "Traffic   6" gives the verb "traffic" and the single
    // argument "6". rest keeps the arguments as one text for "add", whose fields are separated by
    // commas and may hold blanks.
    const QString verb = line.section(u' ', 0, 0, QString::SectionSkipEmpty).toLower();
    const QString rest = line.section(u' ', 1, -1, QString::SectionSkipEmpty);
    const QStringList args = rest.split(u' ', Qt::SkipEmptyParts);
    // Zero is a meaningful default for an optional second number: "call 5" passes 0 as the
    // supervisor, which asks for the first free one, and "serverinfo 1" sends kind 0. Branches
    // with other defaults set them before parsing.
    int a = 0, b = 0;
    // Returns true, since false would end the simulator and a typing error must not do that. Most
    // branches test their arguments in the condition itself, so a known verb with the wrong
    // arguments drops through the chain to the last else and is answered here too.
    auto bad = [&] { say(QStringLiteral("? %1 (type help)").arg(line)); return true; };

    if (verb.isEmpty())
        return true;
    if (verb == u"help") {
        std::cout << kConsoleHelp;
    } else if (verb == u"screen") {
        screenCommand(args);
    } else if (verb == u"quit" || verb == u"exit") {
        return false;
    } else if (verb == u"clients") {
        for (const ClientInfo& c : server.clients())
            say(QStringLiteral("  #%1 %2 ws=%3 %4 headset=%5%6 intercom=%7 control=%8 presence: %9")
                    .arg(c.id).arg(c.peer).arg(c.workstation)
                    .arg(c.registered ? QStringLiteral("operator %1 (%2)").arg(c.operatorNumber).arg(c.login) : QStringLiteral("not registered"))
                    .arg(c.headsetNode).arg(c.headsetHeld ? QStringLiteral(" held") : QString())
                    .arg(c.intercomPeer).arg(c.controlled).arg(presenceText(c.presence)));
    } else if (verb == u"operators") {
        for (const RmtInfo& r : server.activeList())
            say(QStringLiteral("  %1 (%2) %3 %4 %5%6 intercom=%7%8").arg(r.Number).arg(r.OperatorNumber)
                    .arg(r.ServiceType, r.OperatorName, r.Address, r.Recording ? QStringLiteral(" recording") : QString())
                    .arg(r.IntercomPeer).arg(r.NoIntercom ? QStringLiteral(" no-intercom") : QString()));
    } else if (verb == u"sent" && !args.isEmpty() && toInt(args[0], &a)) {
        int n = 20;
        if (args.size() > 1 && !toInt(args[1], &n))
            return bad();
        const std::vector<ReceivedMessage> all = server.received(a);
        // Shows the tail of the list. With 50 messages and N 20 it starts at index 30; with 5
        // messages it starts at 0. The sizes are compared before subtracting because they are
        // unsigned, and 5 - 20 would wrap round to a huge index.
        for (size_t i = all.size() > size_t(n) ? all.size() - size_t(n) : 0; i < all.size(); ++i)
            say(QStringLiteral("  %1").arg(all[i].text));
    } else if (verb == u"refuse" && args.size() == 1 && toInt(args[0], &a)) {
        server.refuseNextRegistration(a);
    } else if (verb == u"drop") {
        server.dropAllLinks();
    } else if (verb == u"listen" && args.size() == 1 && (args[0] == u"off" || args[0] == u"on")) {
        if (args[0] == u"off") {
            server.stopListening();
        } else {
            std::string error;
            if (!server.restartListening(&error))
                say(QStringLiteral("cannot listen: %1").arg(QString::fromStdString(error)));
        }
    } else if (verb == u"link" && args.size() == 1 && (args[0] == u"down" || args[0] == u"up")) {
        server.setSwitchLink(args[0] == u"up");
    } else if (verb == u"add") {
        QString error;
        // The arguments are turned into a configuration line and given to the configuration
        // parser, so the console accepts the same options and quoting as a file. The check for
        // exactly one operator is what makes front() below valid.
        const auto parsed = SimConfig::parse(QStringLiteral("operator: ") + rest, &error);
        if (!parsed || parsed->operators.size() != 1) {
            say(QStringLiteral("add: %1").arg(error));
            return true;
        }
        if (!server.addOperator(parsed->operators.front()))
            say(QStringLiteral("add: workstation number in use by a client or out of range"));
    } else if (verb == u"remove" && args.size() == 1 && toInt(args[0], &a)) {
        if (!server.removeOperator(a))
            say(QStringLiteral("no workstation %1").arg(a));
    } else if ((verb == u"arrive" || verb == u"leave") && args.size() == 1 && toInt(args[0], &a)) {
        if (!server.setOperatorPresent(a, verb == u"arrive"))
            say(QStringLiteral("no workstation %1").arg(a));
    } else if (verb == u"intercom" && args.size() == 2 && toInt(args[0], &a) && toInt(args[1], &b)) {
        if (!server.setIntercomPeer(a, b))
            say(QStringLiteral("no present workstation %1").arg(a));
    } else if (verb == u"call" && (args.size() == 1 || args.size() == 2) && toInt(args[0], &a) &&
               (args.size() == 1 || toInt(args[1], &b))) {
        bool ok = false;
        // The core is reached through withCore(), here and in the branches below. Results leave
        // the callback in captured variables and are printed after it returns, so console output
        // does not take place inside it.
        server.withCore([&](SimCore& core) { ok = core.operatorCalls(a, b); });
        if (!ok)
            say(QStringLiteral("call: workstation %1 is absent, busy or without intercom, or no supervisor is free").arg(a));
    } else if (verb == u"traffic" && args.size() == 1 && toInt(args[0], &a) && a >= 0) {
        server.withCore([&](SimCore& core) { core.setTraffic(a); });
    } else if ((verb == u"longcall" || verb == u"idle") && (args.size() == 1 || args.size() == 2) &&
               toInt(args[0], &a)) {
        // Defaults equal to the longest long call (kLongLongest, 600) and the longest rest
        // (kRestLongest, 900) of SimTraffic. A given number replaces them and must be at least 1.
        b = verb == u"longcall" ? 600 : 900;
        if (args.size() == 2 && (!toInt(args[1], &b) || b < 1))
            return bad();
        // SimTraffic keys forced calls and rests by workstation number alone, so the number is
        // checked against the operator list first, in the same callback that then acts on it.
        // Supervisor entries do not count as known; an operator who is absent at the moment does.
        bool known = false;
        server.withCore([&](SimCore& core) {
            for (const SimOperator& o : core.operators())
                known = known || (o.workstation == a && !o.supervisor);
            if (!known)
                return;
            if (verb == u"longcall")
                core.traffic().forceCall(a, b);
            else
                core.traffic().rest(a, b);
        });
        if (!known)
            say(QStringLiteral("no operator workstation %1").arg(a));
    } else if (verb == u"longcalls" && args.size() == 1 && toInt(args[0], &a) && a >= 0 && a <= 100) {
        server.withCore([&](SimCore& core) { core.traffic().setLongCalls(a); });
    } else if (verb == u"serverlink" && args.size() == 1 && (args[0] == u"down" || args[0] == u"up")) {
        if (args[0] == u"down") {
            // Listening stops before the links are dropped: in the other order a client that
            // reconnects at once could be let in again. "listen off" and "drop" each do one half
            // of this.
            server.stopListening();
            server.dropAllLinks();
        } else {
            std::string error;
            if (!server.restartListening(&error))
                say(QStringLiteral("cannot listen: %1").arg(QString::fromStdString(error)));
        }
    } else if (verb == u"log" && args.size() == 1 && args[0] == u"calls") {
        // The entries are copied inside the callback and formatted outside it. header() and line()
        // give the console the comma-separated form described in the help.
        std::vector<SimCallLog::Entry> entries;
        server.withCore([&](SimCore& core) { entries = core.callLog().entries(); });
        say(SimCallLog::header());
        for (const SimCallLog::Entry& e : entries)
            say(SimCallLog::line(e));
    } else if (verb == u"calls" && args.isEmpty()) {
        std::vector<SimCall> calls;
        int rate = 0;
        server.withCore([&](SimCore& core) {
            calls = core.traffic().calls();
            rate = core.traffic().rate();
        });
        say(QStringLiteral("  %1 calls a minute, %2 in progress").arg(rate).arg(calls.size()));
        // Elapsed time is shown as minutes and seconds padded to two digits, the planned length in
        // plain seconds: 125 seconds into a 300-second call reads "02:05 of 300 s".
        for (const SimCall& c : calls)
            say(QStringLiteral("  ws %1 line %2 %3:%4 of %5 s, caller %6")
                    .arg(c.workstation).arg(c.node).arg(c.elapsed / 60, 2, 10, QLatin1Char('0'))
                    .arg(c.elapsed % 60, 2, 10, QLatin1Char('0')).arg(c.seconds).arg(QString::fromLatin1(c.caller)));
    } else if (verb == u"record" && args.isEmpty()) {
        QStringList files;
        // An empty file list can mean two things, that there is no recorder or that nobody was
        // being recorded. This flag tells them apart for the message.
        bool archive = false;
        server.withCore([&](SimCore& core) {
            if (SimRecorder* r = core.recorder()) {
                archive = true;
                files = r->finishAll(QDateTime::currentDateTime());
            }
        });
        if (!archive)
            say(QStringLiteral("record: no archive directory"));
        else if (files.isEmpty())
            say(QStringLiteral("record: no conversation in progress"));
        else
            say(QStringLiteral("record: %1 conversation(s) ended and written:").arg(files.size()));
        for (const QString& f : files)
            say(QStringLiteral("  %1").arg(f));
    } else if (verb == u"answer" && args.size() == 1 && toInt(args[0], &a)) {
        server.setAnswerSeconds(a);
    } else if (verb == u"controlstop" && args.size() == 1 && (args[0] == u"none" || args[0] == u"reply")) {
        server.setControlStopReply(args[0] == u"reply");
    } else if (verb == u"presence" && args.size() == 1 && toInt(args[0], &a)) {
        // The ids are gathered first so that the sending, the waiting and the report all deal with
        // the same clients, even if others register in between. Client 0 selects every registered
        // one.
        std::vector<int> ids;
        for (const ClientInfo& c : server.clients())
            if (c.registered && (a == 0 || c.id == a))
                ids.push_back(c.id);
        for (int id : ids)
            server.sendPresenceQuery(id);
        // Waits until none of the clients asked is still pending, for two seconds at most. A
        // client whose link has gone is no longer found and does not hold up the wait; it also
        // gets no line below. One that is connected but has not answered in time is reported as
        // "waiting". With no ids the condition is true from the start.
        server.waitUntil([&](SimCore& core) {
            for (int id : ids)
                if (auto c = core.client(id); c && c->presence == PresenceCheck::Pending)
                    return false;
            return true;
        }, std::chrono::seconds(2));
        for (int id : ids)
            if (auto c = server.client(id))
                say(QStringLiteral("  #%1: %2").arg(id).arg(presenceText(c->presence)));
        if (ids.empty())
            say(QStringLiteral("no registered client %1").arg(a));
    } else if (verb == u"beep" && args.size() == 1 && toInt(args[0], &a)) {
        if (!server.sendBeep(a))
            say(QStringLiteral("no registered client %1").arg(a));
    } else if (verb == u"serverinfo" && !args.isEmpty() && toInt(args[0], &a)) {
        if (args.size() > 1 && !toInt(args[1], &b))
            return bad();
        if (!server.sendServerInfo(a, uint8_t(b)))
            say(QStringLiteral("no client %1").arg(a));
    } else if ((verb == u"inject" || verb == u"raw") && args.size() >= 2 && toInt(args[0], &a)) {
        // The byte arguments are joined before decoding, so "70 01" and "7001" give the same two
        // bytes. QByteArray::fromHex skips characters that are not hex digits; input without any
        // digits comes out empty and is refused.
        const QByteArray bytes = QByteArray::fromHex(args.mid(1).join(QString()).toLatin1());
        if (bytes.isEmpty())
            return bad();
        const bool ok = verb == u"inject" ? server.inject(a, bytes) : server.injectRaw(a, bytes);
        if (!ok)
            say(QStringLiteral("no client %1").arg(a));
    } else {
        return bad();
    }
    return true;
}

} // namespace

// Settles options, configuration, listen address and log file before anything runs, then blocks
// the signals, starts the server, fills the archive, sets up the screens and reads commands. Exit
// code 2 stands for bad options, a bad configuration or a file that cannot be written, 1 for an
// address that cannot be listened on. Once the signal thread runs, main no longer returns: the
// process ends through _exit there or after "quit".
int main(int argc, char** argv)
{
    QString listen = QStringLiteral("127.0.0.1:25000");
    QString configPath, logPath, archivePath, callLogPath;
    int operatorCount = 0;
    bool console = true, printOnly = false, screens = true;
    ScreenOptions screenOptions;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Stores the argument after the current option and moves i onto it, so the loop does not
        // read it as an option itself. A missing value ends the program here, so callers can use
        // the target without a check.
        auto value = [&](QString* target) {
            if (i + 1 >= argc) {
                std::cerr << "talv-sim: " << argv[i] << " needs a value\n";
                std::exit(2);
            }
            *target = QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == u"--listen")
            value(&listen);
        else if (arg == u"--config")
            value(&configPath);
        else if (arg == u"--log")
            value(&logPath);
        else if (arg == u"--call-log")
            value(&callLogPath);
        else if (arg == u"--archive")
            value(&archivePath);
        else if (arg == u"--no-console" || arg == u"--quiet-console")
            console = false;
        else if (arg == u"--print-accounts")
            printOnly = true;
        else if (arg == u"--operators") {
            QString v;
            value(&v);
            bool ok = false;
            operatorCount = v.toInt(&ok);
            // Zero passes and means the same as leaving the option out, since the floor is
            // enlarged below only for a count above 0.
            if (!ok || operatorCount < 0 || operatorCount > SimConfig::kMaxOperators) {
                std::cerr << "talv-sim: --operators wants 0.." << SimConfig::kMaxOperators << "\n";
                return 2;
            }
        }
        else if (arg == u"--no-screens")
            screens = false;
        else if (arg == u"--screen-format" || arg == u"--screen-size" || arg == u"--screen-rate") {
            QString v;
            value(&v);
            // The three screen options share one error message. Only the form of the value is
            // tested here; SimScreens::checkOptions() judges the combined result later, and only
            // if screens are wanted.
            bool ok = true;
            if (arg == u"--screen-format") {
                const auto f = screenFormat(v);
                ok = f.has_value();
                if (f)
                    screenOptions.format = *f;
            } else if (arg == u"--screen-size") {
                ok = screenSize(v, screenOptions);
            } else {
                screenOptions.imagesPerSecond = v.toInt(&ok);
            }
            if (!ok) {
                std::cerr << "talv-sim: bad value for " << arg.toStdString() << ": " << v.toStdString() << "\n";
                return 2;
            }
        }
        else if (arg == u"--help" || arg == u"-h") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "talv-sim: unknown option " << argv[i] << "\n" << kUsage;
            return 2;
        }
    }

    // The demo is a fallback and not a base: a loaded file replaces it as a whole, so the demo's
    // accounts and operators are not mixed into the user's.
    SimConfig config = SimConfig::demo();
    if (!configPath.isEmpty()) {
        QString error;
        const auto loaded = SimConfig::load(configPath, &error);
        if (!loaded) {
            std::cerr << "talv-sim: " << configPath.toStdString() << ": " << error.toStdString() << "\n";
            return 2;
        }
        config = *loaded;
    }
    // Comes after the configuration is final, so that operators from the file count towards N.
    if (operatorCount > 0)
        config.addOperators(operatorCount);
    // Leaves before the log file, the archive or a socket is touched, so listing the accounts has
    // no side effects and works while another simulator holds the port.
    if (printOnly) {
        printAccounts(config);
        return 0;
    }
    // The order of preference is --archive, then the configuration, then a folder beside the
    // executable. The link /proc/self/exe resolves to the running program whatever the working
    // directory is, so /opt/sim/talv-sim gives /opt/sim/Archive. Qt's own lookup of that directory
    // needs an application object, which does not exist yet and with --no-screens is not made at
    // all.
    if (!archivePath.isEmpty())
        config.archiveDir = archivePath;
    else if (config.archiveDir.isEmpty())
        config.archiveDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/Archive");
    // Fixes a relative directory against the current one now, and lets the message below show the
    // full path.
    config.archiveDir = QDir(config.archiveDir).absolutePath();

    // The last colon separates the port, because an IPv6 address holds colons itself:
    // "[::1]:25000" splits at index 5 into "[::1]" and 25000. Text without a colon gives -1 and
    // ":25000" gives 0; both leave portOk false and are refused.
    const qsizetype colon = listen.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon > 0 ? listen.mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || port > 65535) {
        std::cerr << "talv-sim: --listen wants HOST:PORT, got " << listen.toStdString() << "\n";
        return 2;
    }
    QString host = listen.left(colon);
    // Brackets only set an IPv6 address off from its port, so "[::1]" is passed on as "::1".
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);

    if (!logPath.isEmpty()) {
        // Append mode keeps the log of earlier runs.
        g_log = std::fopen(QFile::encodeName(logPath).constData(), "a");
        if (!g_log) {
            std::cerr << "talv-sim: cannot write " << logPath.toStdString() << "\n";
            return 2;
        }
    }

    // The blocked are taken by one thread of their own, so that neither the network thread nor
    // a console blocked in a read is interrupted by them.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    // A new thread inherits the mask of the one that creates it, so this has to happen before the
    // server or Qt starts any. A thread started earlier could still receive SIGTERM with its
    // default action, which ends the process without the orderly stop and flush.
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // With SIGPIPE ignored, writing to a connection or pipe whose other end has closed fails with
    // an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    SimServer server(config);
    // The log sink and the call log are set up before start(), so both are in place when the first
    // client can connect.
    server.setLogSink(writeLog);
    if (!callLogPath.isEmpty()) {
        bool opened = false;
        server.withCore([&](SimCore& core) { opened = core.callLog().openFile(callLogPath); });
        if (!opened) {
            std::cerr << "talv-sim: cannot write " << callLogPath.toStdString() << "\n";
            return 2;
        }
    }
    std::string error;
    if (!server.start(host.toStdString(), uint16_t(port), &error)) {
        std::cerr << "talv-sim: cannot listen on " << listen.toStdString() << ": " << error << "\n";
        return 1;
    }
    say(QStringLiteral("talv-sim listening on %1, server version %2").arg(listen, config.serverVersion));
    {
        QString archiveError;
        // Runs after the server listens, and a failure is only reported: the simulator goes on
        // without the past conversations. The seed is the clock in milliseconds cut to 32 bits, so
        // it differs from one start to the next.
        const int seeded = SimRecorder::seedArchive(config.archiveDir, config.operators, QDateTime::currentDateTime(),
                                                    uint32_t(QDateTime::currentMSecsSinceEpoch()), &archiveError);
        say(QStringLiteral("recordings are written to %1%2")
                .arg(config.archiveDir,
                     seeded > 0 ? QStringLiteral(" (%1 past conversations written to start with)").arg(seeded)
                                : QString()));
        if (!archiveError.isEmpty())
            say(QStringLiteral("archive: %1").arg(archiveError));
    }
    // The screens are drawn with Qt's painter, which wants a GUI application object; it never
    // shows a window.
    std::unique_ptr<QGuiApplication> gui;
    // Declared after gui because locals are destroyed in reverse order, which puts the screens
    // before the application object they draw with.
    std::unique_ptr<SimScreens> screenServers;
    if (screens) {
        // Checked before the application object and the screen servers are made, so bad options
        // end the program with nothing to take down but the server.
        if (const std::string why = SimScreens::checkOptions(screenOptions); !why.empty()) {
            std::cerr << "talv-sim: screen options: " << why << "\n";
            return 2;
        }
        // Must be set before QGuiApplication is constructed, which is when Qt chooses its platform
        // plugin. "offscreen" needs no display, so the simulator also runs on a machine without
        // one.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, hence
        // static storage. The made-up argument list also keeps Qt from interpreting the
        // simulator's own options.
        static int guiArgc = 1;
        static char guiName[] = "talv-sim";
        static char* guiArgv[] = {guiName, nullptr};
        gui = std::make_unique<QGuiApplication>(guiArgc, guiArgv);
        screenServers = std::make_unique<SimScreens>(server, screenOptions);
        screenServers->setLogSink(writeLog);
        screenServers->sync();
        // Published last, when the screen servers have their log sink and have been synced.
        g_screens = screenServers.get();
    }
    printAccounts(config);

    // The only place where the blocked signals are consumed: sigwait() returns one as an ordinary
    // value, so the code after it may lock and write freely, which a signal handler may not. The
    // reference to server stays valid because main does not return from here on. _exit is used
    // because a normal exit would clean up every stream and could hang on standard input while the
    // console waits in a read.
    std::thread([&server, blocked] {
        int received = 0;
        sigwait(&blocked, &received);
        writeLog(QStringLiteral("signal %1: stopping").arg(received));
        server.stop();
        flushOutput();
        _exit(0);
    }).detach();

    if (console) {
        say(QStringLiteral("Type help for the console commands."));
        std::string line;
        // Trimming also removes the carriage return of input with Windows line ends. The false
        // that command() gives for "quit" leads to the same stop, flush and _exit sequence as a
        // signal.
        while (std::getline(std::cin, line))
            if (!command(server, QString::fromStdString(line).trimmed())) {
                server.stop();
                flushOutput();
                _exit(0);
            }
        // End of input, as with a closed terminal or input from /dev/null, is not taken as "quit":
        // the server keeps running and is then ended by a signal.
        writeLog(QStringLiteral("standard input closed; serving on without a console"));
    }
    // Without a console the server runs until a signal ends it.
    for (;;)
        pause();
}

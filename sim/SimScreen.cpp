/*
 * Shows each present operator's desktop to remote viewers: every workstation listens on its own
 * address, and each connected link receives drawn images cut into strips. One network thread owns
 * the screens, links, options and sinks, and the public methods hand their work to it through
 * run() and wait for the result. Once a second, or sooner on an arrival, a departure or sync(),
 * syncNow() compares the server's operators with the open screens, then closes, opens and
 * refreshes them. A second timer has sendImage() draw, encode and queue a picture for the screens
 * that have links, and write() empties each link's queue one strip at a time.
 */
#include "SimScreen.h"

#include "SimServer.h"

#include "ColourReducer.h"

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio.hpp>

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace talvsim {

namespace {
// The longest pause before a changed name, call or address is picked up; arrivals and departures
// trigger a sync of their own.
constexpr auto kSyncInterval = std::chrono::seconds(1);
// Counts all key messages, not just presses, so the drawn list of last keys may name fewer than
// this.
constexpr size_t kKeysKept = 12;
// Images queued for one link beyond which a slow receiver misses images instead of piling them up.
constexpr size_t kMaxQueuedStrips = 2 * talvscreen::kStrips;
constexpr size_t kOversize = 70000;
} // namespace

// Gives a short label for a Windows virtual-key code, used when the last keys are drawn. A code
// without a label still yields text, so the result can be shown as it is.
QString virtualKeyName(int32_t vk)
{
    // Digit and letter codes equal their character codes, so 0x41 is "A" without a table.
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
        return QString(QChar(vk));
    // 0x70 less 0x6F gives F1, and the last code of the range, 0x87, gives F24.
    if (vk >= 0x70 && vk <= 0x87)
        return QStringLiteral("F%1").arg(vk - 0x6F);
    if (vk >= 0x60 && vk <= 0x69)
        return QStringLiteral("Num%1").arg(vk - 0x60);
    // Built once, on first use. The punctuation labels are those of a US keyboard layout.
    static const std::map<int32_t, const char*> names = {
        {0x08, "Backspace"}, {0x09, "Tab"},  {0x0D, "Enter"}, {0x10, "Shift"}, {0x11, "Ctrl"},  {0x12, "Alt"},
        {0x13, "Pause"},     {0x14, "Caps"}, {0x1B, "Esc"},   {0x20, "Space"}, {0x21, "PgUp"},  {0x22, "PgDn"},
        {0x23, "End"},       {0x24, "Home"}, {0x25, "Left"},  {0x26, "Up"},    {0x27, "Right"}, {0x28, "Down"},
        {0x2D, "Ins"},       {0x2E, "Del"},  {0x5B, "Win"},   {0x5D, "Menu"},  {0xBA, ";"},     {0xBB, "="},
        {0xBC, ","},         {0xBD, "-"},    {0xBE, "."},     {0xBF, "/"},     {0xC0, "`"},     {0xDB, "["},
        {0xDC, "\\"},        {0xDD, "]"},    {0xDE, "'"},
    };
    const auto it = names.find(vk);
    // An unlisted code comes out in hexadecimal with at least two digits: 7 becomes "0x07".
    return it != names.end() ? QString::fromLatin1(it->second) : QStringLiteral("0x%1").arg(vk, 2, 16, QChar(u'0'));
}

// Once the thread runs, the screens, options, sinks and stopped set are touched on that thread
// alone, which is why they need no mutex. Code on another thread must go through run() or
// asio::post.
struct SimScreens::Impl
{
    // Kept apart from the screens, so a stopped workstation stays closed at later syncs until it
    // is released.
    std::set<int32_t> stopped; // screen servers stopped from the console
    // One connected receiver. Pending reads and writes hold a shared_ptr to it, so it outlives its
    // removal from the screen's list until their handlers have run.
    struct Link
    {
        explicit Link(asio::ip::tcp::socket s) : socket(std::move(s)) {}
        asio::ip::tcp::socket socket;
        // The front entry is the one being written and leaves the queue when its write has
        // succeeded.
        std::deque<std::shared_ptr<std::vector<uint8_t>>> queue;
        // Allows one async_write at a time; two overlapping ones could mix their bytes in the
        // stream.
        bool writing = false;
        bool closed = false;
        std::array<char, 256> sink{};
    };
    // One workstation's desktop. It enters the screens map only after openScreen() has succeeded,
    // so being in the map means the address was bound.
    struct Screen
    {
        explicit Screen(asio::io_context& io) : acceptor(io) {}
        int32_t workstation = 0;
        // The address the acceptor was bound to; syncNow() compares it with the operator's current
        // one to notice a move.
        QString address;
        QString name;
        int32_t operatorNumber = 0;
        // Above zero is the workstation spoken with, below zero the one being called (-5 means
        // calling 5), zero is neither.
        int32_t intercomPeer = 0;
        int32_t controlledBy = 0;
        asio::ip::tcp::acceptor acceptor;
        std::vector<std::shared_ptr<Link>> links;
        // Images encoded since this screen opened. It also numbers the image for the encoder and
        // moves the green square in the picture.
        uint64_t images = 0;
        std::deque<ScreenKey> keys;
        // Faults waiting for the next encoded image, which uses them all up.
        std::vector<ScreenFault> faults;
        // Comes from ControlChanged events, unlike the neighbouring fields that syncNow()
        // refreshes.
        int32_t controllingSupervisor = 0;
        std::vector<int32_t> busyLines; // switch nodes this workstation holds
        bool recorded = false;          // its conversations are recorded: the operator is seen working
        std::optional<SimCall> call;    // the telephone call of the simulated traffic, if any
    };

    // Must outlive this object: the destructor still calls it to remove the listener.
    SimServer& server;
    ScreenOptions opts;
    asio::io_context io;
    // Keeps io.run() from returning while no handler is pending.
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    asio::steady_timer frameTimer{io};
    asio::steady_timer syncTimer{io};
    // By workstation. Socket handlers keep the number and look the screen up again, since it may
    // have been closed before they run.
    std::map<int32_t, std::unique_ptr<Screen>> screens;
    std::map<int32_t, QString> failedAddresses; // logged once
    std::function<void(const QString&)> logSink;
    std::function<void(int32_t, int64_t, const QImage&)> imageSink;
    std::thread thread;
    std::thread::id threadId;
    int listener = 0;
    bool stopping = false;

    Impl(SimServer& s, ScreenOptions o) : server(s), opts(o)
    {
        thread = std::thread([this] { io.run(); });
        threadId = thread.get_id();
        listener = server.addEventListener([this](const SimEvent& e) {
            // On the server's network thread: only hand over.
            asio::post(io, [this, e] { onEvent(e); });
        });
        // The first look at the operators comes with the first sync tick, or sooner by sync().
        run([this] {
            scheduleSync();
            scheduleFrame();
        });
    }

    // The listener goes first, so that no new events are posted; then timers and screens are
    // closed on their own thread; only then may the loop stop, because run() needs it alive to
    // finish.
    ~Impl()
    {
        server.removeEventListener(listener);
        run([this] {
            // Cancelling a timer does not recall a handler already queued, so the timer handlers
            // test this flag as well as the error code.
            stopping = true;
            frameTimer.cancel();
            syncTimer.cancel();
            for (auto& [ws, screen] : screens)
                closeScreen(*screen);
            screens.clear();
        });
        guard.reset();
        io.stop();
        thread.join();
    }

    // Runs fn on the network thread and returns its result, passing on an exception through the
    // future. The calling thread blocks meanwhile. As syncNow() waits for the server's thread,
    // that thread must not wait here in turn, which is why the event listener posts instead.
    template <class F> auto run(F&& fn) -> decltype(fn())
    {
        // Already on the network thread, waiting for a posted task would block the very thread
        // that has to run it.
        if (std::this_thread::get_id() == threadId)
            return fn();
        std::packaged_task<decltype(fn())()> task(std::forward<F>(fn));
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    // The sink is called on the network thread, so a slow one delays images and syncs.
    void log(const QString& line)
    {
        if (logSink)
            logSink(QStringLiteral("screen: ") + line);
    }

    void onEvent(const SimEvent& e)
    {
        // Keys for a workstation without an open screen are discarded, not saved for when it
        // opens.
        if (e.kind == SimEvent::Kind::KeyEvent) {
            const auto it = screens.find(e.workstation);
            if (it == screens.end())
                return;
            auto& keys = it->second->keys;
            keys.push_back(ScreenKey{e.message, e.keyData, e.value});
            while (keys.size() > kKeysKept)
                keys.pop_front();
        } else if (e.kind == SimEvent::Kind::ControlChanged) {
            if (const auto it = screens.find(e.workstation); it != screens.end())
                it->second->controllingSupervisor = e.value;
        } else if (e.kind == SimEvent::Kind::OperatorArrived || e.kind == SimEvent::Kind::OperatorLeft) {
            syncNow();
        }
    }

    // The timer is armed again after syncNow() has returned, so syncs cannot overlap and a slow
    // one pushes back the next.
    void scheduleSync()
    {
        syncTimer.expires_after(kSyncInterval);
        syncTimer.async_wait([this](const asio::error_code& ec) {
            if (ec || stopping)
                return;
            syncNow();
            scheduleSync();
        });
    }

    void scheduleFrame()
    {
        // Whole milliseconds: 60 images a second gives 16 ms, 1 gives 1000 ms. The rate is read at
        // each arming, so a new one counts after the current wait. The lower bound of 1 prevents a
        // division by zero.
        frameTimer.expires_after(std::chrono::milliseconds(1000 / std::max(1, opts.imagesPerSecond)));
        frameTimer.async_wait([this](const asio::error_code& ec) {
            if (ec || stopping)
                return;
            // A screen nobody watches is neither drawn nor counted, so its image number stands
            // still.
            for (auto& [ws, screen] : screens)
                if (!screen->links.empty())
                    sendImage(*screen);
            scheduleFrame();
        });
    }

    // Brings the open screens in line with the server: copy its state, close what is no longer
    // wanted, open what is missing, then refresh the fields render() draws from.
    void syncNow()
    {
        if (stopping)
            return;
        // Asks the server's thread; that thread never waits for this one.
        const std::vector<SimOperator> ops = server.operators();
        std::map<int32_t, std::vector<int32_t>> busy;
        std::map<int32_t, SimCall> calls;
        // Copies what is needed while the core is accessible; the rest of the sync works on these
        // copies.
        server.withCore([&](SimCore& core) {
            for (const SimCall& c : core.traffic().calls())
                calls[c.workstation] = c;
            for (const SimNodeConfig& node : core.config().nodes)
                if (const int32_t owner = core.nodeOwner(node.number); owner > 0)
                    busy[owner].push_back(node.number);
        });
        // Points into ops, which therefore has to stay unchanged until the end of this function.
        std::map<int32_t, const SimOperator*> wanted;
        for (const SimOperator& op : ops)
            if (op.present && !op.supervisor && !stopped.count(op.workstation))
                wanted[op.workstation] = &op;
        // Closing comes before opening, so an address that passes from one workstation to another
        // in the same sync is released before it is bound again.
        for (auto it = screens.begin(); it != screens.end();) {
            const auto w = wanted.find(it->first);
            // A changed address closes the screen here, and the next loop opens it anew on the new
            // address in the same pass.
            if (w == wanted.end() || w->second->effectiveAddress() != it->second->address) {
                closeScreen(*it->second);
                log(QStringLiteral("workstation %1 closed").arg(it->first));
                it = screens.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [ws, op] : wanted) {
            auto it = screens.find(ws);
            if (it == screens.end()) {
                auto screen = std::make_unique<Screen>(io);
                screen->workstation = ws;
                screen->address = op->effectiveAddress();
                // A screen that cannot listen is thrown away and tried again at the next sync, so
                // it appears once its address becomes available.
                if (!openScreen(*screen))
                    continue;
                it = screens.emplace(ws, std::move(screen)).first;
            }
            Screen& s = *it->second;
            s.name = op->name;
            s.operatorNumber = op->operatorNumber;
            s.intercomPeer = op->intercomPeer;
            s.controlledBy = op->controlledBy;
            s.busyLines = busy[ws];
            s.recorded = op->recording;
            if (const auto c = calls.find(ws); c != calls.end())
                s.call = c->second;
            else
                s.call.reset();
        }
    }

    // Each step runs only if those before it succeeded, so ec holds the first failure. All screens
    // use the same port and differ by address, so each address must be one this host can bind.
    bool openScreen(Screen& s)
    {
        asio::error_code ec;
        const auto address = asio::ip::make_address(s.address.toStdString(), ec);
        if (!ec) {
            const asio::ip::tcp::endpoint endpoint(address, opts.port);
            s.acceptor.open(endpoint.protocol(), ec);
            // Lets the address be bound again soon after a screen closed, while old connections
            // may still linger in the system.
            if (!ec)
                s.acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
            if (!ec)
                s.acceptor.bind(endpoint, ec);
            if (!ec)
                s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
        }
        if (ec) {
            asio::error_code ignored;
            s.acceptor.close(ignored);
            // Retries come every second, so a failure is logged once per address. A different
            // address failing is logged anew, and a success erases the entry, so a later failure
            // shows again.
            if (failedAddresses[s.workstation] != s.address) {
                failedAddresses[s.workstation] = s.address;
                log(QStringLiteral("workstation %1: cannot listen on %2:%3: %4")
                        .arg(s.workstation)
                        .arg(s.address)
                        .arg(opts.port)
                        .arg(QString::fromStdString(ec.message())));
            }
            return false;
        }
        failedAddresses.erase(s.workstation);
        log(QStringLiteral("workstation %1 serves its screen on %2:%3")
                .arg(s.workstation)
                .arg(s.address)
                .arg(opts.port));
        accept(s);
        return true;
    }

    // Ends the pending accept and all links but leaves the map entry to the caller. It uses
    // closeLink() rather than drop(), which would erase from the list being walked.
    void closeScreen(Screen& s)
    {
        asio::error_code ignored;
        s.acceptor.close(ignored);
        for (auto& link : s.links)
            closeLink(*link);
        s.links.clear();
    }

    // Closing makes pending reads and writes finish with an error; their handlers then call
    // drop(). Errors are ignored because the peer may have gone already.
    static void closeLink(Link& link)
    {
        link.closed = true;
        asio::error_code ignored;
        link.socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        link.socket.close(ignored);
    }

    // Keeps one accept pending; the handler starts the next after setting up the new link.
    void accept(Screen& s)
    {
        const int32_t ws = s.workstation;
        s.acceptor.async_accept([this, ws](const asio::error_code& ec, asio::ip::tcp::socket socket) {
            const auto it = screens.find(ws);
            if (ec || it == screens.end())
                return;
            Screen& screen = *it->second;
            asio::error_code ignored;
            // Sends small strips at once instead of letting TCP hold them back to fill a packet.
            socket.set_option(asio::ip::tcp::no_delay(true), ignored);
            auto link = std::make_shared<Link>(std::move(socket));
            screen.links.push_back(link);
            log(QStringLiteral("workstation %1: screen link opened").arg(ws));
            watch(ws, link);
            // This goes to all links of the screen, so receivers already connected get an extra
            // image too.
            sendImage(screen); // the first image at once
            accept(screen);
        });
    }

    // The receiver sends nothing; reading only tells when it has gone.
    void watch(int32_t ws, const std::shared_ptr<Link>& link)
    {
        // Whatever arrives is overwritten by the next read. The link captured by the handler keeps
        // the sink buffer alive during the read.
        link->socket.async_read_some(asio::buffer(link->sink), [this, ws, link](const asio::error_code& ec, size_t) {
            if (!ec && !link->closed)
                return watch(ws, link);
            drop(ws, link);
        });
    }

    // May be called more than once for a link, since its read and its write can both fail. The
    // later call finds it closed and out of the list, so the closing is logged once.
    void drop(int32_t ws, const std::shared_ptr<Link>& link)
    {
        if (!link->closed)
            closeLink(*link);
        const auto it = screens.find(ws);
        if (it == screens.end())
            return;
        auto& links = it->second->links;
        // Compared by pointer, so a late handler from a former screen of this workstation cannot
        // remove a link of the present one.
        const auto at = std::find(links.begin(), links.end(), link);
        if (at != links.end()) {
            links.erase(at);
            log(QStringLiteral("workstation %1: screen link closed").arg(ws));
        }
    }

    // Positions and sizes are given for a picture 720 high and multiplied by k. At 1920 × 1080 k
    // is 1.5 and the width is 1280 units, so the clock starts at unit 1150, pixel 1725.
    QImage render(const Screen& s)
    {
        QImage image(opts.width, opts.height, QImage::Format_RGB32);
        image.fill(QColor(0, 109, 170));
        QPainter p(&image);
        const double k = opts.height / 720.0;
        QFont font(QStringLiteral("DejaVu Sans"));
        // Hard letter edges bring no blended shades into the picture, which suits the reduction to
        // a palette.
        font.setStyleStrategy(QFont::NoAntialias);
        auto text = [&](int x, int y, int size, const QColor& colour, const QString& t, bool bold = false) {
            // Small pictures keep letters of at least 8 pixels: size 18 at height 240 would be 6.
            font.setPixelSize(std::max(8, int(size * k)));
            font.setBold(bold);
            p.setFont(font);
            p.setPen(colour);
            p.drawText(QPoint(int(x * k), int(y * k)), t);
        };
        // A task bar with the clock, an application window with the operator's state.
        p.fillRect(QRect(0, opts.height - int(40 * k), opts.width, int(40 * k)), QColor(36, 36, 36));
        const QString clock = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
        text(int(opts.width / k) - 130, 708, 24, Qt::white, clock, true);
        text(12, 708, 20, QColor(218, 218, 218), QStringLiteral("РМТ %1").arg(s.workstation));
        const QRect window(int(60 * k), int(50 * k), opts.width - int(120 * k), opts.height - int(140 * k));
        p.fillRect(window, QColor(218, 218, 218));
        p.fillRect(QRect(window.topLeft(), QSize(window.width(), int(36 * k))), QColor(0, 36, 109));
        text(72, 78, 22, Qt::white, QStringLiteral("Рабочее место оператора — РМТ %1").arg(s.workstation), true);
        text(90, 140, 40, Qt::black, s.name, true);
        text(90, 190, 26, Qt::black, QStringLiteral("Оператор %1").arg(s.operatorNumber));
        QString call = QStringLiteral("Линии свободны");
        // Held lines take precedence over an intercom conversation. The call's time and caller are
        // added when the traffic has a call here; 125 seconds show as 02:05.
        if (!s.busyLines.empty()) {
            QStringList lines;
            for (int32_t n : s.busyLines)
                lines << QString::number(n);
            call = QStringLiteral("Разговор: линии %1").arg(lines.join(QStringLiteral(", ")));
            if (s.call)
                call += QStringLiteral(", %1:%2, абонент %3")
                            .arg(s.call->elapsed / 60, 2, 10, QChar(u'0'))
                            .arg(s.call->elapsed % 60, 2, 10, QChar(u'0'))
                            .arg(QString::fromLatin1(s.call->caller));
        } else if (s.intercomPeer > 0)
            call = QStringLiteral("Переговоры с РМТ %1").arg(s.intercomPeer);
        else if (s.intercomPeer < 0)
            call = QStringLiteral("Вызов РМТ %1").arg(-s.intercomPeer);
        text(90, 240, 26, QColor(145, 0, 0), call);
        text(90, 290, 22, QColor(73, 73, 73),
             s.controllingSupervisor > 0
                 ? QStringLiteral("Под контролем супервизора (РМТ %1)").arg(s.controllingSupervisor)
                 : QStringLiteral("Не под контролем"));
        QStringList keys;
        // Names key-down messages, plain and with Alt. Others still take a place in the kept list
        // and can appear as the last message below.
        for (const ScreenKey& key : s.keys)
            if (key.message == 0x100 || key.message == 0x104)
                keys << virtualKeyName(key.virtualKey);
        text(90, 350, 22, Qt::black, QStringLiteral("Последние клавиши: ") + keys.join(u' '));
        if (!s.keys.empty()) {
            const ScreenKey& last = s.keys.back();
            // The cast shows negative key data as its 32-bit pattern: -1 prints as ffffffff.
            text(90, 390, 20, QColor(73, 73, 73),
                 QStringLiteral("сообщение 0x%1, код 0x%2, данные 0x%3")
                     .arg(last.message, 3, 16, QChar(u'0'))
                     .arg(last.virtualKey, 2, 16, QChar(u'0'))
                     .arg(uint32_t(last.keyData), 8, 16, QChar(u'0')));
        }
        text(90, 440, 18, QColor(73, 73, 73), QStringLiteral("Кадр %1").arg(s.images));
        drawWork(s, p, k, text);
        // Something that moves, so a stalled picture shows.
        const int span = window.width() - int(60 * k);
        // The square moves 12 pixels an image and wraps round. At 1280 × 720 the span is 1100, so
        // image 92 gives 1104 % 1100 = 4 and the square stands at x = 94.
        const int x = window.left() + int(30 * k) + int((s.images * 12) % uint64_t(std::max(1, span)));
        p.fillRect(QRect(x, window.bottom() - int(40 * k), int(24 * k), int(24 * k)), QColor(0, 145, 0));
        return image;
    }

    // What a recorded operator does, drawn from the clock so that a recording of the screen shows
    // work going on (the other desktops stay as they were, alike between two looks): while a
    // line is held the call's card is filled in as if typed, and every twenty seconds a directory
    // window opens for eight with a search being typed.
    template <typename Text> void drawWork(const Screen& s, QPainter& p, double k, const Text& text)
    {
        if (!s.recorded)
            return;
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        // Against the right edge of the application window, whatever the screen's proportions.
        const int x0 = std::max(90, int(opts.width / k) - 580);
        auto box = [&](int x, int y, int w, int h, const QString& title) {
            const QRect r(int(x * k), int(y * k), int(w * k), int(h * k));
            p.fillRect(r.adjusted(int(4 * k), int(4 * k), int(4 * k), int(4 * k)), QColor(109, 109, 109));
            p.fillRect(r, Qt::white);
            p.fillRect(QRect(r.topLeft(), QSize(r.width(), int(28 * k))), QColor(0, 73, 145));
            text(x + 8, y + 21, 18, Qt::white, title, true);
        };
        // Needs a held line, so busyLines.front() below has an element.
        if (!s.busyLines.empty()) {
            static const QString notes =
                QStringLiteral("Абонент просит справку о расписании. Уточнила адрес, номер договора и время обращения; "
                               "передано в службу, ответ обещан до конца дня.");
            // Typing follows the call's length; without a traffic call it starts again every
            // minute.
            const int seconds = s.call ? s.call->elapsed : int(now % 60);
            box(x0, 110, 480, 220, QStringLiteral("Карточка обращения"));
            text(x0 + 12, 165, 18, Qt::black,
                 QStringLiteral("Абонент: %1").arg(s.call ? QString::fromLatin1(s.call->caller) : QStringLiteral("—")));
            text(x0 + 12, 192, 18, Qt::black, QStringLiteral("Линия: %1").arg(s.busyLines.front()));
            // Six characters a second, up to the whole text.
            const QString typed = notes.left(std::min<qsizetype>(notes.size(), qsizetype(seconds) * 6));
            const QString caret = now % 2 ? QStringLiteral("▌") : QString();
            constexpr int kPerRow = 44;
            // The <= admits an empty row after a full one, so the caret has somewhere to stand:
            // with 132 characters typed, rows 0 to 2 are full and row 3 holds the caret alone.
            for (int row = 0; row * kPerRow <= typed.size() && row < 4; ++row) {
                const QString part = typed.mid(row * kPerRow, kPerRow);
                const bool last = (row + 1) * kPerRow > typed.size();
                text(x0 + 12, 225 + row * 24, 16, QColor(0, 0, 109), part + (last ? caret : QString()));
            }
        }
        // The factor 7 staggers the workstations: when now is a multiple of 20, workstation 1 is
        // at phase 7 with the window open and workstation 2 at phase 14 with it closed.
        const int64_t phase = (now + s.workstation * 7) % 20;
        if (phase < 8) {
            static const QString query = QStringLiteral("улица Садовая");
            box(x0, 350, 480, 230, QStringLiteral("Справочник"));
            text(x0 + 12, 405, 18, Qt::black, QStringLiteral("Поиск: ") + query.left(int(phase) * 3));
            // Results follow the typing: none up to phase 3, one at phase 4, four at phase 7.
            for (int row = 0; row < int(phase) - 3 && row < 4; ++row)
                text(x0 + 12, 440 + row * 30, 16, QColor(0, 73, 0),
                     QStringLiteral("%1. ул. Садовая, д. %2 — %3-%4")
                         .arg(row + 1)
                         .arg(row * 4 + 3)
                         .arg(200 + s.workstation)
                         .arg(10 + row * 11));
        }
    }

    // Draws one picture, passes it to the image sink, encodes it once and queues the same strips
    // for all links of the screen.
    void sendImage(Screen& s)
    {
        const QImage image = render(s);
        talvscreen::Frame frame;
        frame.kind = talvscreen::Frame::Kind::Xrgb32;
        frame.width = image.width();
        frame.height = image.height();
        // The frame borrows its pixels, so image, and indexes when they replace it, must live
        // until the encoding is done.
        frame.pixels = image.constBits();
        frame.stride = image.bytesPerLine();
        // Eight-bit strips carry the workstation screen server's own palette, so that the drawn
        // desktops look as a real operator's screen does, its greys included.
        static const talvscreen::tColourReducer reducer(6, 7, 6);
        std::vector<uint8_t> indexes;
        // Both eight-bit formats are encoded from palette indexes, packed one byte a pixel; hence
        // the stride becomes the width.
        if (opts.format != talvscreen::StripFormat::Rgb24) {
            reducer.Reduce(image.constBits(), image.bytesPerLine(), image.width(), image.height(), 1, indexes);
            frame.kind = talvscreen::Frame::Kind::Indexed;
            frame.pixels = indexes.data();
            frame.stride = image.width();
            frame.palette = reducer.Palette();
        }
        // The sink sees the picture with the colours that are sent, but before faults are applied
        // and whether or not the encoding succeeds.
        if (imageSink) {
            QImage sent;
            if (frame.kind == talvscreen::Frame::Kind::Indexed) {
                // This constructor only wraps the index buffer; the copy gives the sink an image
                // with pixels of its own, which it may keep.
                sent = QImage(indexes.data(), frame.width, frame.height, frame.width, QImage::Format_Indexed8).copy();
                QList<QRgb> colours;
                for (uint32_t c : frame.palette)
                    colours.append(0xff000000u | c);
                sent.setColorTable(colours);
            } else {
                sent = image.copy();
            }
            imageSink(s.workstation, QDateTime::currentMSecsSinceEpoch(), sent);
        }
        // On failure the image number does not advance and waiting faults stay for the next try.
        const auto encoded = talvscreen::EncodeStrips(frame, opts.format, uint32_t(s.images));
        if (encoded.strips.empty()) {
            log(QStringLiteral("workstation %1: %2").arg(s.workstation).arg(QString::fromStdString(encoded.error)));
            return;
        }
        ++s.images;
        std::vector<ScreenFault> faults;
        // Taking the list empties it, so each injected fault spoils one image.
        faults.swap(s.faults);
        bool dropLinks = false;
        std::vector<std::vector<uint8_t>> strips = encoded.strips;
        // Faults apply in the order injected. After OutOfOrder has removed strip 5, index 7 means
        // what was strip 8.
        for (ScreenFault f : faults) {
            switch (f) {
            case ScreenFault::OutOfOrder:
                strips.erase(strips.begin() + 5);
                break;
            case ScreenFault::Truncated:
                strips[7].resize(strips[7].size() / 2);
                break;
            case ScreenFault::Oversized:
                strips[7].resize(kOversize, 0);
                break;
            case ScreenFault::DropLink:
                dropLinks = true;
                break;
            }
        }
        if (dropLinks) {
            // Walks a copy because drop() erases from s.links. The image reaches nobody, yet has
            // been counted.
            for (auto& link : std::vector<std::shared_ptr<Link>>(s.links))
                drop(s.workstation, link);
            return;
        }
        for (auto& link : s.links) {
            // Tested once per image, so a slow link misses whole images and not parts of one. A
            // queue exactly at the limit still takes one more image.
            if (link->queue.size() > kMaxQueuedStrips)
                continue;
            for (const auto& strip : strips) {
                auto framed = std::make_shared<std::vector<uint8_t>>(4 + strip.size());
                const uint32_t n = uint32_t(strip.size());
                // Each strip is preceded by its length, lowest byte first and without the four
                // length bytes: 300 bytes gives 2c 01 00 00.
                for (int i = 0; i < 4; ++i)
                    (*framed)[size_t(i)] = uint8_t(n >> (8 * i));
                std::copy(strip.begin(), strip.end(), framed->begin() + 4);
                link->queue.push_back(std::move(framed));
            }
            // Asio does not run the completion handler inside this call, so s.links cannot change
            // while it is being walked.
            write(s.workstation, link);
        }
    }

    // Starts the next write unless one is running, and is called again by its own completion until
    // the queue is empty. Calling it after queuing is therefore harmless at any moment.
    void write(int32_t ws, const std::shared_ptr<Link>& link)
    {
        if (link->writing || link->queue.empty() || link->closed)
            return;
        link->writing = true;
        // The handler holds this pointer too, because the bytes must stay in place until the write
        // has finished.
        auto data = link->queue.front();
        asio::async_write(link->socket, asio::buffer(*data),
                          [this, ws, link, data](const asio::error_code& ec, size_t) {
                              link->writing = false;
                              if (ec) {
                                  drop(ws, link);
                                  return;
                              }
                              if (!link->queue.empty())
                                  link->queue.pop_front();
                              write(ws, link);
                          });
    }
};

SimScreens::SimScreens(SimServer& server, ScreenOptions options)
{
    // Unusable options are replaced by the defaults without a report; a caller who wants the
    // reason asks checkOptions() first.
    if (!checkOptions(options).empty())
        options = ScreenOptions{};
    m_impl = std::make_unique<Impl>(server, options);
}

// Defined here because destroying the unique_ptr needs the complete Impl type.
SimScreens::~SimScreens() = default;

// Returns the reason for refusing the options, or an empty string when they can be used. The size
// check assumes the least compressible picture, so passing does not depend on what is drawn.
std::string SimScreens::checkOptions(const ScreenOptions& o)
{
    if (o.width < 16 || o.width > 8192 || o.height < 24 || o.height > 16384)
        return "size out of range (16..8192 × 24..16384)";
    if (o.imagesPerSecond < 1 || o.imagesPerSecond > 60)
        return "images per second out of range (1..60)";
    // The largest strip of the format must fit one message.
    const size_t rows = size_t((o.height + talvscreen::kStrips - 1) / talvscreen::kStrips);
    size_t worst = 0;
    switch (o.format) {
    case talvscreen::StripFormat::Rle8:
        // Allows for rows that do not compress: at width 1280 a row counts 1280 + 5 * 2 + 6 = 1296
        // bytes.
        worst = rows * (size_t(o.width) + size_t(o.width) / 255 * 2 + 4 + 2) + 2;
        break;
    case talvscreen::StripFormat::Raw8:
        // Rows are padded to a multiple of four bytes: width 1281 takes 1284.
        worst = rows * ((size_t(o.width) + 3) / 4 * 4);
        break;
    case talvscreen::StripFormat::Rgb24:
        // Three bytes a pixel with the same padding: width 1281 gives 3843 bytes, padded to 3844.
        worst = rows * ((size_t(o.width) * 3 + 3) / 4 * 4);
        break;
    }
    const size_t palette = o.format == talvscreen::StripFormat::Rgb24 ? 0 : 1024;
    if (48 + palette + worst > talvscreen::kMaxStripMessage)
        return "a strip of " + std::to_string(o.width) + " × " + std::to_string(rows) + " could exceed " +
               std::to_string(talvscreen::kMaxStripMessage) + " bytes; choose a smaller size";
    return {};
}

// Refused options leave the current ones in force, with the reason in error if given. Size, format
// and rate reach screens already open; a new port applies to those opened afterwards, as open
// acceptors stay bound.
bool SimScreens::setOptions(const ScreenOptions& options, std::string* error)
{
    const std::string why = checkOptions(options);
    if (!why.empty()) {
        if (error)
            *error = why;
        return false;
    }
    m_impl->run([&] { m_impl->opts = options; });
    return true;
}

ScreenOptions SimScreens::options()
{
    return m_impl->run([&] { return m_impl->opts; });
}

void SimScreens::setLogSink(std::function<void(const QString&)> sink)
{
    m_impl->run([&] { m_impl->logSink = std::move(sink); });
}

// Called on the network thread with the workstation, the time in milliseconds and the picture.
// When set from another thread, the former sink is no longer running once this returns.
void SimScreens::setImageSink(std::function<void(int32_t, int64_t, const QImage&)> sink)
{
    m_impl->run([&] { m_impl->imageSink = std::move(sink); });
}

// Syncs before returning, so a stopped screen has closed its port and links by then. Repeating the
// same call changes nothing.
void SimScreens::setStopped(int32_t workstation, bool stopped)
{
    m_impl->run([&] {
        if (stopped)
            m_impl->stopped.insert(workstation);
        else
            m_impl->stopped.erase(workstation);
        m_impl->syncNow();
    });
}

// Workstation 0 means all screens open now; one opened later is not affected. The fault waits for
// the next image, and images are made while a link is connected.
void SimScreens::injectFault(int32_t workstation, ScreenFault fault)
{
    m_impl->run([&] {
        for (auto& [ws, screen] : m_impl->screens)
            if (workstation == 0 || ws == workstation)
                screen->faults.push_back(fault);
    });
}

std::vector<int32_t> SimScreens::serving()
{
    return m_impl->run([&] {
        std::vector<int32_t> v;
        for (const auto& [ws, screen] : m_impl->screens)
            v.push_back(ws);
        return v;
    });
}

// Zero stands both for a screen without receivers and for a workstation that is not serving.
int SimScreens::links(int32_t workstation)
{
    return m_impl->run([&] {
        const auto it = m_impl->screens.find(workstation);
        return it == m_impl->screens.end() ? 0 : int(it->second->links.size());
    });
}

// Counts images encoded, including those a slow link missed, and starts from zero when the screen
// is opened again.
uint64_t SimScreens::imagesSent(int32_t workstation)
{
    return m_impl->run([&] {
        const auto it = m_impl->screens.find(workstation);
        return it == m_impl->screens.end() ? uint64_t(0) : it->second->images;
    });
}

// A copy, oldest key first; empty when the workstation has no screen.
std::vector<ScreenKey> SimScreens::keys(int32_t workstation)
{
    return m_impl->run([&] {
        const auto it = m_impl->screens.find(workstation);
        return it == m_impl->screens.end() ? std::vector<ScreenKey>()
                                           : std::vector<ScreenKey>(it->second->keys.begin(), it->second->keys.end());
    });
}

// For callers that cannot wait for the next tick: on return the screens match the operators as the
// server just reported them, apart from addresses that could not be bound.
void SimScreens::sync()
{
    m_impl->run([&] { m_impl->syncNow(); });
}

} // namespace talvsim

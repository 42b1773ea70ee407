// The floor tracker and the board's model that follows it, fed from the server's messages. The input is a run of
// messages, each after its length (two bytes, little-endian). An owner table (111) or a node configuration (14) shorter
// than its layout is grown to full length by repeating its bytes, and an active list (141) to a
// whole number of records, so short inputs reach them too. A piece starting with 0xF0 stands for
// what the program sets from elsewhere: its own workstation, the workstation under control and
// the recording control's "number=state" lines. A piece starting with 0xF1 is a re-registration
// on the link, and one starting with 0xF2 hands over known starts (node, workstation, start as
// three 2-byte numbers each) as the history does at a restart.
#include "ActiveRMTs.h"
#include "BoardModel.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr uint8_t kActiveListCode = 141;
constexpr uint8_t kLocalCode = 0xF0;
constexpr uint8_t kResyncCode = 0xF1;
constexpr uint8_t kKnownStartsCode = 0xF2;

std::vector<TFloorTracker::KnownStart> KnownStarts(QByteArrayView piece)
{
    std::vector<TFloorTracker::KnownStart> out;
    auto word = [&](qsizetype at) { return int32_t(int16_t(uint8_t(piece[at]) | (uint8_t(piece[at + 1]) << 8))); };
    for (qsizetype at = 1; at + 6 <= piece.size(); at += 6)
        out.push_back({word(at), word(at + 2), int64_t(word(at + 4)) * 1000, (word(at + 4) & 1) != 0});
    return out;
}

// Repeats the bytes after the code until the piece is at least full long (or whole records of
// record bytes long, when full is 0).
QByteArray Grow(QByteArrayView piece, qsizetype full, qsizetype record = 0)
{
    QByteArray out = piece.toByteArray();
    if (piece.size() < 2)
        return out;
    if (record > 0) {
        const qsizetype records = std::max<qsizetype>(1, (out.size() - 1 + record - 1) / record);
        full = 1 + records * record;
    }
    while (out.size() < full)
        out += piece.sliced(1).first(std::min<qsizetype>(piece.size() - 1, full - out.size()));
    return out;
}

void ApplyLocal(TBoardModel& model, QByteArrayView piece)
{
    if (piece.size() >= 2)
        model.SetOwnWorkstation(int8_t(piece[1]));
    if (piece.size() >= 4)
        model.SetControlled(int8_t(piece[2]), (uint8_t(piece[3]) & 1) != 0);
    if (piece.size() > 4)
        model.Tracker().SetRecordingStates(QString::fromLatin1(piece.sliced(4)).split(u'\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int64_t now = 0;
    TFloorTracker tracker([&now] { return now; });
    TBoardModel model(tracker);
    model.SetOwnWorkstation(9);
    // Every event must name a node in range when it names one, and end only what started.
    int open = 0;
    tracker.Subscribe([&](const FloorEvent& e) {
        if (e.What == FloorEvent::Kind::HoldingStarted)
            ++open;
        else if (e.What == FloorEvent::Kind::HoldingEnded && !e.Resumed && --open < 0)
            __builtin_trap();
        if ((e.What == FloorEvent::Kind::HoldingStarted || e.What == FloorEvent::Kind::HoldingEnded) &&
            (e.Node < 0 || e.Node >= TFloorTracker::kNodeCount))
            __builtin_trap();
    });
    TActiveRMTList list;
    QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    while (input.size() >= 2) {
        const qsizetype length = std::min<qsizetype>(uint8_t(input[0]) | (uint8_t(input[1]) << 8), input.size() - 2);
        const QByteArrayView piece = input.sliced(2, length);
        input = input.sliced(2 + length);
        const uint8_t code = piece.isEmpty() ? 0 : uint8_t(piece[0]);
        if (code == kActiveListCode) {
            list.Assign(Grow(piece, 0, TRMTInfo::Size));
            tracker.SetWorkstations(list.Records());
        } else if (code == kLocalCode) {
            ApplyLocal(model, piece);
        } else if (code == kResyncCode) {
            tracker.Resynchronise();
        } else if (code == kKnownStartsCode) {
            tracker.SetKnownStarts(KnownStarts(piece));
        } else if (code == 111) {
            tracker.ApplyServerMessage(Grow(piece, 4 + 4 * TBoardModel::kNodeCount));
        } else if (code == 14) {
            tracker.ApplyServerMessage(Grow(piece, 1 + 787));
        } else {
            tracker.ApplyServerMessage(piece);
        }
        now += 1000;
        (void)model.Summarise();
        (void)model.Groups();
        // What the window reads of what changed.
        const TBoardModel::Changes changes = model.TakeChanges();
        for (int32_t node : changes.Nodes) {
            (void)model.KindOf(node);
            (void)model.HeldFor(node);
            (void)model.HeldText(node);
            (void)model.NameOf(model.NodeAt(node).Owner);
        }
        for (int32_t ws : changes.Workstations)
            (void)model.TileIndex(ws);
    }
    for (const TBoardModel::Tile& t : model.Tiles())
        (void)model.HeldBy(t.Number);
    (void)tracker.WishedAway();
    return 0;
}

// The board's model fed from the server's messages. The input is a run of messages, each after
// its length (two bytes, little-endian). An owner table (111) or a node configuration (14) shorter
// than its layout is grown to full length by repeating its bytes, and an active list (141) to a
// whole number of records, so short inputs reach them too. A piece starting with 0xF0 stands for
// what the program sets from elsewhere: its own workstation, the workstation under control and
// the recording control's "number=state" lines.
#include "ActiveRMTs.h"
#include "BoardModel.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr uint8_t kActiveListCode = 141;
constexpr uint8_t kLocalCode = 0xF0;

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
        model.SetRecordingStates(QString::fromLatin1(piece.sliced(4)).split(u'\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int64_t now = 0;
    TBoardModel model([&now] { return now; });
    model.SetOwnWorkstation(9);
    TActiveRMTList list;
    QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    while (input.size() >= 2) {
        const qsizetype length = std::min<qsizetype>(uint8_t(input[0]) | (uint8_t(input[1]) << 8), input.size() - 2);
        const QByteArrayView piece = input.sliced(2, length);
        input = input.sliced(2 + length);
        const uint8_t code = piece.isEmpty() ? 0 : uint8_t(piece[0]);
        if (code == kActiveListCode) {
            list.Assign(Grow(piece, 0, TRMTInfo::Size));
            model.SetWorkstations(list.Records());
        } else if (code == kLocalCode) {
            ApplyLocal(model, piece);
        } else if (code == 111) {
            model.ApplyServerMessage(Grow(piece, 4 + 4 * TBoardModel::kNodeCount));
        } else if (code == 14) {
            model.ApplyServerMessage(Grow(piece, 1 + 787));
        } else {
            model.ApplyServerMessage(piece);
        }
        now += 1000;
        (void)model.Summarise();
        (void)model.Groups();
        // What the window reads of what changed.
        const TBoardModel::Changes changes = model.TakeChanges();
        for (int32_t node : changes.Nodes) {
            (void)model.KindOf(node);
            (void)model.HeldFor(node);
            (void)model.NameOf(model.NodeAt(node).Owner);
        }
        for (int32_t ws : changes.Workstations)
            (void)model.TileIndex(ws);
    }
    for (const TBoardModel::Tile& t : model.Tiles())
        (void)model.HeldBy(t.Number);
    return 0;
}

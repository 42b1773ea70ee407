// The board's model fed from the server's messages. The input is a run of messages, each after
// its length (two bytes, little-endian). An owner table (111) or a node configuration (14) shorter
// than its layout is grown to full length by repeating its bytes, so short inputs reach them too.
#include "BoardModel.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray Expand(QByteArrayView piece)
{
    if (piece.size() >= 1 && (uint8_t(piece[0]) == 111 || uint8_t(piece[0]) == 14)) {
        const qsizetype full = uint8_t(piece[0]) == 111 ? 4 + 4 * 7680 : 1 + 787;
        QByteArray out = piece.toByteArray();
        while (out.size() < full && piece.size() > 1)
            out += piece.sliced(1).first(std::min<qsizetype>(piece.size() - 1, full - out.size()));
        return out;
    }
    return piece.toByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int64_t now = 0;
    TBoardModel model([&now] { return now; });
    model.SetOwnWorkstation(9);
    QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    while (input.size() >= 2) {
        const qsizetype length = std::min<qsizetype>(uint8_t(input[0]) | (uint8_t(input[1]) << 8), input.size() - 2);
        const QByteArrayView piece = input.sliced(2, length);
        input = input.sliced(2 + length);
        model.ApplyServerMessage(Expand(piece));
        now += 1000;
        (void)model.Summarise();
        (void)model.Groups();
        (void)model.TakeChanges();
    }
    for (const TBoardModel::Tile& t : model.Tiles())
        (void)model.HeldBy(t.Number);
    return 0;
}

#pragma once

#include "BLK.h"
#include "BLKProtocol.h"
#include "HardwareNames.h"
#include "IntBytes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

// Byte strings print as decimal lists so a failing packet comparison reads well.
void PrintTo(const QByteArray& bytes, std::ostream* os);

QByteArray Bytes(std::initializer_list<int> values);

// The configuration record of message 14 for a node of the given channel type.
QByteArray ConfigPacket(int32_t node, const QString& type, const QString& direction, uint32_t lineOptions = 0);

// [109][code][node][extra]
QByteArray Hw(uint8_t code, int32_t node, const QByteArray& extra = {});

// A node table with a packet recorder, a log recorder and a readable trace of every
// notification. The own workstation id is 7.
class BlkFixture : public ::testing::Test
{
public:
    static constexpr int32_t kOwnId = 7;

protected:
    BlkFixture();

    // Configures node with a channel type and makes it held by this workstation.
    void AddNode(int32_t node, const QString& type, const QString& direction = {}, uint32_t lineOptions = 0);
    // The headset node as it is once held: configured, mine, BlkLost cleared.
    void AddHeadset(int32_t node);
    QByteArray TakeSent();
    std::vector<QByteArray> TakeAllSent();

    TBLK blk;
    std::vector<QByteArray> sent;
    QStringList logLines;
    std::vector<std::string> events;
};

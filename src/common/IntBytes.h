#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// Every node number, workstation number, id and 32-bit argument inside a server message is
// four bytes, least significant first.
QByteArray IntBytes(int32_t value);

// Reads the four bytes at offset as IntBytes wrote them. The caller checks the length first.
int32_t ReadIntBytes(QByteArrayView bytes, qsizetype offset);

/*
 * Turns short lists of record values into the active list's wire bytes, either as a whole message
 * for TActiveRMTList::Assign or as records already decoded by TRMTInfo::Decode.
 */
#pragma once

#include "ActiveRMTs.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Active-list records for the supervision tests, written out at the offsets of the 128-byte
// record as the server sends it.
struct TestRec
{
    int32_t number = 0;
    int32_t operatorNumber = 0;
    QByteArray serviceType = "WSService";
    QByteArray operatorName;
    int32_t status = 0;
    uint8_t recording = 0;
    int32_t intercomPeer = 0;
    uint8_t noIntercom = 0;
};

// Going through uint32_t gives negative values their two's complement bytes, lowest first: -60
// becomes c4 ff ff ff.
inline void PutLE(QByteArray& b, int offset, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}

// Each replace swaps equal lengths, so the record stays 128 bytes; a service type over 26 bytes
// would reach into the name at 34.
inline QByteArray RecordBytes(const TestRec& r)
{
    QByteArray b(128, '\0');
    PutLE(b, 0, r.number);
    PutLE(b, 4, r.operatorNumber);
    b.replace(8, r.serviceType.size(), r.serviceType);
    b.replace(34, r.operatorName.size(), r.operatorName);
    PutLE(b, 111, r.status);
    b[115] = char(r.recording);
    PutLE(b, 116, r.intercomPeer);
    b[124] = char(r.noIntercom);
    return b;
}

// Message 141 with the records given.
inline QByteArray ListMessage(const std::vector<TestRec>& recs)
{
    QByteArray m(1, char(141));
    for (const TestRec& r : recs)
        m += RecordBytes(r);
    return m;
}

inline QList<TRMTInfo> Records(const std::vector<TestRec>& recs)
{
    QList<TRMTInfo> list;
    for (const TestRec& r : recs)
        list.append(TRMTInfo::Decode(RecordBytes(r)));
    return list;
}

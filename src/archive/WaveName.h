#pragma once

#include "ArchiveTime.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>

// A recording's file name carries everything the archive shows about it except its size:
//   OPERATOR_YYYYMMDDhhnnsszzz_THIRD_aCALLER_oDIALLED_bFORM_bFORM...
// Fields are separated by "_"; from the fourth on each is a tag letter and a value. None of these
// helpers touches the file system except FileSizeKb.

// The text before the first "_" as a decimal integer; -1 when it is none or there is no "_".
int32_t ParseOperator(QStringView baseName);

// The outcome of reading a time stamp. Error holds the text to show: message 43 when pieces are
// missing, a conversion error when a piece is not a number or the numbers form no date or time.
struct TRecordTimeResult
{
    bool Ok = false;
    TArchiveTime Time;
    QString Error;
};

// Everything up to and including the first "_" is dropped (nothing when there is none); of the
// rest, characters 1-4 are the year, then two each for month, day, hour, minute and second, then
// up to three for the millisecond. Fewer than 15 characters leave a piece empty.
TRecordTimeResult ParseRecordTime(QStringView baseName);

// The text between the second and the third "_" as a decimal integer; -1 when it is none.
int32_t ParseThirdField(QStringView baseName);

// The value of the first part starting with the tag letter (case-sensitive), empty when none.
// Parts end at "_" and at blanks and control characters (codes 1 to 32); a run of separators
// counts as one and leading ones are skipped.
QString TaggedField(QStringView baseName, QChar tag);
// The values of every part starting with the tag letter, in name order, joined with ",".
QString TaggedFields(QStringView baseName, QChar tag);

// The file's size in KiB, rounded down; 0 when it cannot be read.
int64_t FileSizeKb(const QString& fullPath);
int64_t FileSizeKb(const QByteArray& nativePath);
// The name with its extension, as the directory lists it.
QString FileNameOf(QStringView fullPath);

// The file name without directory and without its extension.
QString BaseNameOf(QStringView fullPath);

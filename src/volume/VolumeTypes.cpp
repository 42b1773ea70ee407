#include "VolumeTypes.h"

QString VolumeName(const QString& name)
{
    if (name.size() <= kVolumeNameLength)
        return name;
    // Never leave half of a surrogate pair at the end.
    const int cut = name.at(kVolumeNameLength - 1).isHighSurrogate() ? kVolumeNameLength - 1 : kVolumeNameLength;
    return name.left(cut);
}

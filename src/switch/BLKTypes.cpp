#include "BLKTypes.h"

#include "Cp1251.h"
#include "IntBytes.h"

#include <algorithm>

namespace {

QByteArrayView ConfigView(const TNodeConfig& config)
{
    return QByteArrayView(reinterpret_cast<const char*>(config.bytes.data()), config.bytes.size());
}

QByteArray ShortString(const TNodeConfig& config, int offset)
{
    const int length = std::min<int>(config.bytes[offset], TNodeConfig::kNameMax);
    return QByteArray(reinterpret_cast<const char*>(config.bytes.data()) + offset + 1, length);
}

// Blanks in the old sense: every control character and the space.
QByteArray TrimBlanks(QByteArray text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

int32_t TNodeConfig::Node() const
{
    return ReadIntBytes(ConfigView(*this), 0);
}

QString TNodeConfig::TypeName() const
{
    return cp1251::decode(ShortString(*this, kTypeNameOffset));
}

QString TNodeConfig::DirName() const
{
    return cp1251::decode(ShortString(*this, kDirNameOffset));
}

uint32_t TNodeConfig::LineOptions() const
{
    return static_cast<uint32_t>(ReadIntBytes(ConfigView(*this), kLineOptionsOffset));
}

QString TNodeConfig::HandlerKey() const
{
    return cp1251::decode(TrimBlanks(ShortString(*this, kTypeNameOffset))) + QLatin1Char('\\') +
           cp1251::decode(TrimBlanks(ShortString(*this, kDirNameOffset)));
}

QByteArray TTakeRecord::Pack() const
{
    QByteArray out;
    out.reserve(kSize);
    out += IntBytes(node);
    out += char(mode);
    out += IntBytes(owner);
    out += IntBytes(cause);
    out += IntBytes(info);
    out += IntBytes(recordClass);
    out += IntBytes(paramA);
    out += IntBytes(paramB);
    out += IntBytes(0);
    out += QByteArray(2, '\0');
    return out;
}

bool TTakeRecord::Parse(QByteArrayView bytes, TTakeRecord& out)
{
    if (bytes.size() < kShortSize)
        return false;
    out = TTakeRecord{};
    out.node = ReadIntBytes(bytes, 0);
    out.mode = static_cast<uint8_t>(bytes[4]);
    out.owner = ReadIntBytes(bytes, 5);
    out.cause = ReadIntBytes(bytes, 9);
    out.info = ReadIntBytes(bytes, 13);
    if (bytes.size() >= kSize) {
        out.recordClass = ReadIntBytes(bytes, 17);
        out.paramA = ReadIntBytes(bytes, 21);
        out.paramB = ReadIntBytes(bytes, 25);
    }
    return true;
}

#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// A read-only INI text as the language file and the [Debug] lookup of the settings file read it:
//  - each line is stripped of blanks and control characters; empty lines and lines starting
//    with ';' are skipped;
//  - "[name]" starts a section; "key=value" inside a section gives a key and a value, both
//    stripped; lines without '=' and lines before the first section are skipped;
//  - section and key names match without regard to case, and the first occurrence counts.
class IniText
{
public:
    using Entry = std::pair<QString, QString>;

    static IniText parse(QStringView text);
    // Files are read as UTF-8 (a BOM is dropped); bytes that are not valid UTF-8 are taken as
    // Windows-1251, the encoding of files written for the original platform.
    static QString decodeFile(QByteArrayView bytes);
    // nullopt when the file does not exist or cannot be read.
    static std::optional<IniText> load(const QString& path);

    std::optional<QString> value(QStringView section, QStringView key) const;
    // The entries of a section in file order, a repeated key only at its first occurrence;
    // empty when there is no such section.
    QList<Entry> section(QStringView name) const;
    bool hasSection(QStringView name) const;

private:
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };
    const Section* find(QStringView name) const;

    QList<Section> m_sections;
};

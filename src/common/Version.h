#pragma once

#include <QString>
#include <cstdint>

// The version used when the build supplies no version text: 2.15.101.
constexpr uint32_t kDefaultVersionNumber = (2u << 24) + (15u << 8) + 101u;

// The packed program version the server compares (major and minor must agree) and the
// four-part file version sent as "ServiceVer". Both come from the build.
uint32_t VersionNumber();
QString VersionText();

// versionText "3.18.0" gives VersionNumber (empty: the default); fileVersion must be four
// numbers "a.b.c.d" (each 0-65535) or VersionText stays empty.
void InitializeVersion(const QString& versionText, const QString& fileVersion);
// The build's own values.
void InitializeVersion();

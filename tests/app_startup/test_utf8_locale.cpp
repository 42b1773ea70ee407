/*
 * Runs EnsureUtf8Locale() under several combinations of the three locale variables and checks its
 * result, the active character set and the variable it changed. The variables and the process
 * locale are shared by the whole program, so they are put back at the end.
 */
#include "Utf8Locale.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <langinfo.h>

namespace {

// The locale variables as a bare shell may leave them, and what the program runs with after.
TEST(Utf8Locale, ABareShellsLocaleBecomesCUtf8AndAUtf8OneStays)
{
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    // A null array records that a variable was unset, which differs from set but empty; the
    // restore relies on it.
    QByteArray saved[3];
    for (int i = 0; i < 3; ++i)
        saved[i] = qgetenv(names[i]);
    const struct
    {
        const char* name;
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool changed;
        // LC_ALL outranks LC_CTYPE, which outranks LANG. Setting LC_CTYPE is therefore enough
        // until LC_ALL is set; then LC_ALL itself has to change.
        const char* setVariable;
    } cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, true, "LC_CTYPE"},
        {"LANG=C", nullptr, nullptr, "C", true, "LC_CTYPE"},
        {"LC_ALL=C", "C", nullptr, nullptr, true, "LC_ALL"},
        {"LC_ALL=POSIX over a UTF-8 LANG", "POSIX", nullptr, "C.UTF-8", true, "LC_ALL"},
        {"LANG=C.UTF-8", nullptr, nullptr, "C.UTF-8", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* values[] = {c.lcAll, c.lcCtype, c.lang};
        for (int i = 0; i < 3; ++i)
            values[i] ? qputenv(names[i], values[i]) : qunsetenv(names[i]);
        EXPECT_EQ(EnsureUtf8Locale(), c.changed);
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
        if (c.setVariable) {
            EXPECT_EQ(qgetenv(c.setVariable), QByteArray("C.UTF-8"));
        }
        EXPECT_FALSE(EnsureUtf8Locale()) << "a second call changes nothing";
    }
    for (int i = 0; i < 3; ++i)
        saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    // Restoring the environment does not touch the locale already in force.
    std::setlocale(LC_ALL, "C");
}

} // namespace

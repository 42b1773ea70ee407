#pragma once

// The program's texts reach the X server and other programs through the C library's character
// set (the ICCCM window titles, for one, come out garbled in the C locale). A process started
// without a UTF-8 locale (LANG=C, or none at all) therefore takes C.UTF-8 for its character set:
// LC_ALL when that was set, LC_CTYPE otherwise; the environment is changed too, so that Qt and the
// programs started from here see the same. True when it had to change it. Call before the
// application object exists.
bool EnsureUtf8Locale();

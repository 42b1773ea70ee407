#pragma once

#include <QString>

// Message n of the table, or its built-in text while the table is not set up (a tool or a test
// that writes screen files without the program's start-up).
QString ScreenRecText(int n);

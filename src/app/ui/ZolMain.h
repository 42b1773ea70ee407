#pragma once

#include <functional>

// The program entry: the units, the application object, the run and the finalisation, exit
// code 0 on every path. beforeStart runs once the application object exists and before the
// first window; the end-to-end driver uses it to redirect the program's files and to answer
// the dialogs as a user would.
int ZolMain(int argc, char** argv, const std::function<void()>& beforeStart = {});

#pragma once

#include <QString>

// An error of the system (an errno value) as the Russian windows show it: the text of the
// message table for the common ones (messages 165-178; any other code is message 179 with its
// number), then the system's own text in parentheses, which names the cause exactly in whatever
// language the system speaks: "Нет доступа (Permission denied)". Empty for 0. Safe from any
// thread.
QString RussianSystemErrorText(int error);

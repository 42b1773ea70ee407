#pragma once

#include <QString>

// The system's error texts as the archive window shows them: the Russian wording from the message
// table, then the system's own text in brackets, so a message quoted to an administrator still
// names the error exactly. An error without a Russian text is named by its number.
QString ArchiveErrorText(int errorCode);

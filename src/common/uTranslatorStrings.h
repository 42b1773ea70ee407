#pragma once

#include "IniText.h"

#include <QString>
#include <optional>

// The table of the numbered texts that the program builds at run time (status texts, errors,
// captions, button texts, column titles). Callers read message N when they need it, so a
// language file's [Messages] section changes every later use.
constexpr int kMessageCount = 480;

// Message n (1..kMessageCount); empty outside that range. Safe from any thread.
QString Message(int n);
void SetMessage(int n, const QString& text);
// The built-in Russian text of message n (empty for 95-99, 118-129, 182-199, 219-234, 241-259,
// 325-329, 333-349, 368-379, 396-399, 445-449, 480 and out of range).
QString BuiltInMessage(int n);
// Every entry back to its built-in text: the first step of the units' start-up order.
void InitMessageTable();

// The program's short name and title, copied from messages 100 and 101 once the language file
// has been applied: the title is the application title, the main window's caption and the first
// part of every message dialog caption.
QString ProgramShortName();
QString ProgramTitle();
void TakeProgramNames();
// Tests and the start-up set them directly.
void SetProgramTitle(const QString& title);
void SetProgramShortName(const QString& name);

// The language file: the program path with ".lng". SetLanguageFile stores the path and opens
// it; opening reads the whole file into memory and applies its [Messages] section. A missing
// file leaves nothing open and the table unchanged. The language file functions belong to the
// user-interface thread.
void SetLanguageFile(const QString& path);
QString LanguageFilePath();
void OpenLanguageFile();
bool IsLanguageFileOpen();
// The open copy, or nullopt when none is open.
const std::optional<IniText>& LanguageText();
// For N = 1..kMessageCount, [Messages] "%.4d" replaces message N (decoded); absent keys keep the text.
void ApplyMessages();
void ApplyMessagesFrom(const IniText& language);
void CloseLanguageFile();

// A language-file value as the program uses it: one pair of enclosing double quotes removed
// (a lone quote becomes empty), then "\n" becomes CR LF and "\t" a tab (case matters).
QString DecodeLngValue(QStringView value);

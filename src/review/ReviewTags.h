#pragma once

#include <QString>
#include <QStringList>

// Tags on recordings: the built-in ones, always offered first, and any the supervisor types.
namespace reviewtags {

inline constexpr int kMaxTagLength = 64;

// "Жалоба", "Образец", "Нарушение", "Обучение". Stored as they are written here, so they are data,
// not texts of the message table a language file could change.
QStringList BuiltIn();

// A typed tag as it is kept: blanks at the ends dropped, inner runs of blanks made one space,
// commas (which separate tags in the reports) made spaces, at most kMaxTagLength characters;
// empty when nothing is left. A typed variant of a built-in tag in another case becomes that tag.
QString Normalise(const QString& typed);
// The tags normalised, empties and repeats (in any case) dropped, in the order first given.
QStringList NormaliseAll(const QStringList& typed);

} // namespace reviewtags

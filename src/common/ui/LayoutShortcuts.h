#pragma once

#include <QObject>

class QKeySequence;
class QWidget;

// Letter shortcuts (Ctrl+Alt+V and the like) by the key, for a keyboard whose only layout is
// Russian: Qt finds a shortcut on a letter through the Latin symbol of the pressed key, which
// such a keyboard does not have, and the key press then reaches the focused widget instead. Seen
// there, a press with Ctrl, Alt or Meta whose key is no Latin letter is matched once more by the
// letter at its place (LatinLetterKey), against the enabled actions and shortcuts whose context
// holds, as Qt would have; a focused widget that takes the key for itself (accepting the
// shortcut override, as the control window does while accompanying) keeps it.
// Without Q_OBJECT: it adds neither signals nor properties.
class TLayoutShortcuts : public QObject
{
public:
    // Installs the filter on the application once; later calls do nothing.
    static void Install();

    // Triggers the first action or shortcut of sequence whose context holds for focus; true when
    // one was found.
    static bool Trigger(const QKeySequence& sequence, QWidget* focus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

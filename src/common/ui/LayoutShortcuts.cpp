#include "LayoutShortcuts.h"

#include "LatinKey.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace {

QPointer<TLayoutShortcuts> g_installed;

// The frame of a child window of the main window's client area that owner lies in, if any.
QWidget* SubWindowOf(QWidget* owner)
{
    for (QWidget* w = owner; w && !w->isWindow(); w = w->parentWidget())
        if (w->windowType() == Qt::SubWindow)
            return w;
    if (owner && owner->windowType() == Qt::SubWindow)
        return owner;
    return nullptr;
}

// Qt's rules for the contexts, for a shortcut on owner while focus has the keyboard.
bool ContextHolds(Qt::ShortcutContext context, QWidget* owner, QWidget* focus)
{
    if (!owner || !focus || !owner->isEnabled())
        return false;
    // A modal dialog shadows every window but itself.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && owner->window() != modal)
        return false;
    switch (context) {
    case Qt::ApplicationShortcut:
        return true;
    case Qt::WindowShortcut: {
        if (!owner->isVisible() || owner->window() != focus->window())
            return false;
        // Inside a child window of the client area: only while that child has the focus.
        QWidget* sub = SubWindowOf(owner);
        return !sub || sub == focus || sub->isAncestorOf(focus);
    }
    case Qt::WidgetShortcut:
        return owner == focus;
    case Qt::WidgetWithChildrenShortcut:
        return owner->isVisible() && (owner == focus || owner->isAncestorOf(focus));
    }
    return false;
}

} // namespace

void TLayoutShortcuts::Install()
{
    if (g_installed || !qApp)
        return;
    g_installed = new TLayoutShortcuts(qApp);
    qApp->installEventFilter(g_installed);
}

bool TLayoutShortcuts::Trigger(const QKeySequence& sequence, QWidget* focus)
{
    const QList<QWidget*> widgets = QApplication::allWidgets();
    for (QWidget* owner : widgets)
        for (QAction* action : owner->actions())
            if (action->isEnabled() && action->shortcuts().contains(sequence) &&
                ContextHolds(action->shortcutContext(), owner, focus)) {
                action->trigger();
                return true;
            }
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QShortcut* shortcut : top->findChildren<QShortcut*>()) {
            auto* owner = qobject_cast<QWidget*>(shortcut->parent());
            if (shortcut->isEnabled() && shortcut->keys().contains(sequence) &&
                ContextHolds(shortcut->context(), owner, focus)) {
                emit shortcut->activated();
                return true;
            }
        }
    return false;
}

bool TLayoutShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // Only where the press arrives first: a key a child took the override for and then let
    // through to its parents stays no shortcut.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A letter without them is text; a Latin letter was matched by Qt already.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
        (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z))
        return false;
    const int latin = LatinLetterKey(key->nativeScanCode(), key->nativeVirtualKey());
    if (latin == 0)
        return false;
    QKeyEvent override(QEvent::ShortcutOverride, latin, key->modifiers(), key->nativeScanCode(),
                       key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat());
    override.ignore();
    QCoreApplication::sendEvent(widget, &override);
    if (override.isAccepted())
        return false;
    return Trigger(QKeySequence(QKeyCombination(modifiers, Qt::Key(latin))), widget);
}

#pragma once

#include <QString>

class QObject;
class QWidget;

// Applies the language file's section for one window: "Prop=value" sets a property of the
// window, "Component.Prop=value" one of the object named Component inside it (names without
// regard to case). Property names are those of the window designs (Caption, Text, Hint, Items,
// Lines, Tabs, LVCOLUMNS, SBPANELS) or a Qt property's own name; see TranslateProperty. The
// section defaults to the window's objectName. Opens the language file when needed (which
// re-applies [Messages]) and closes it afterwards. Nothing here reports an error: whatever does
// not fit is skipped and keeps its text.
void TranslateForm(QWidget* form, const QString& section = QString());

// One value:
//  - a list view (QTreeView, QTableView and their widget forms) takes only "LVCOLUMNS": comma
//    text, item i becomes the header of column i;
//  - a status bar takes only "SBPANELS": item i becomes the text of its i-th label;
//  - "Items" on a combo box (selection kept), list box or group of radio buttons, "Lines" on a
//    multi-line edit and "Tabs" on a tab bar or tab widget replace entry i by comma-text item i,
//    for the entries that exist;
//  - "Caption", "Text" and "Hint" map onto the Qt property that plays that part for the
//    object's class (windowTitle, text, title, plainText, toolTip, ...);
//  - any other name is looked up as a text property of the object, without regard to case.
// Items beyond the existing columns, panels or entries are ignored.
void TranslateProperty(QObject* component, const QString& name, const QString& value);

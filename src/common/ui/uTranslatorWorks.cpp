/*
 * Applies one section of the language file to a form and its components. TranslateForm opens the
 * file when needed, splits each key into component and property, decodes the value and passes both
 * to TranslateProperty. That function chooses by class and name between column titles, status bar
 * panels, string lists and a single text property. Lists are replaced by position and keep their
 * length. The file is closed after the section has been applied.
 */
#include "uTranslatorWorks.h"

#include "CommaText.h"
#include "uTranslatorStrings.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

namespace {

bool is(const QString& name, const char* designName)
{
    return name.compare(QLatin1String(designName), Qt::CaseInsensitive) == 0;
}

// Which Qt property plays the part of a design property for a class. The first row whose
// class matches wins, so the specific classes come before QWidget.
struct PropertyAlias
{
    const char* designName;
    // Matched with inherits(), so a row also covers subclasses: a QPushButton takes the
    // QAbstractButton row.
    const char* className;
    // Must be spelled exactly as Qt declares it, because setTextProperty compares it with case.
    const char* qtProperty;
};
constexpr PropertyAlias kAliases[] = {
    {"Caption", "QAbstractButton", "text"},  {"Caption", "QLabel", "text"},      {"Caption", "QGroupBox", "title"},
    {"Caption", "QMenu", "title"},           {"Caption", "QAction", "text"},     {"Caption", "QWidget", "windowTitle"},
    {"Text", "QLineEdit", "text"},           {"Text", "QLabel", "text"},         {"Text", "QAbstractButton", "text"},
    {"Text", "QPlainTextEdit", "plainText"}, {"Text", "QTextEdit", "plainText"}, {"Text", "QComboBox", "currentText"},
    {"Hint", "QWidget", "toolTip"},          {"Hint", "QAction", "toolTip"},
};

// Item i of the list takes items[i]; the list keeps its length.
template <typename SetItem> void replaceByIndex(const QStringList& items, int count, SetItem set)
{
    // The shorter side ends the loop: three values for five items leave the last two untouched,
    // and surplus values are dropped.
    for (int i = 0; i < count && i < items.size(); ++i)
        set(i, items[i]);
}

// The result says whether the class was recognised, not whether a text changed: a combo box given
// "Lines" returns true and stays as it is.
bool translateList(QObject* component, const QString& name, const QString& value)
{
    const QStringList items = commatext::split(value);
    if (auto* combo = qobject_cast<QComboBox*>(component)) {
        if (is(name, "Items")) {
            // The selection is kept by index, so the chosen item stays chosen although its text
            // changes.
            const int selected = combo->currentIndex();
            replaceByIndex(items, combo->count(), [&](int i, const QString& s) { combo->setItemText(i, s); });
            combo->setCurrentIndex(selected);
        }
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(component)) {
        if (is(name, "Items"))
            replaceByIndex(items, list->count(), [&](int i, const QString& s) { list->item(i)->setText(s); });
        return true;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(component)) {
        if (is(name, "Tabs"))
            replaceByIndex(items, tabs->count(), [&](int i, const QString& s) { tabs->setTabText(i, s); });
        return true;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(component)) {
        if (is(name, "Tabs"))
            replaceByIndex(items, tabs->count(), [&](int i, const QString& s) { tabs->setTabText(i, s); });
        return true;
    }
    if (is(name, "Lines")) {
        // The text is taken apart, changed by line number and put back whole: "a\nb\nc" with the
        // values x and y becomes "x\ny\nc". An empty memo counts as one empty line, so it takes
        // the first value. Setting the text anew drops any character formatting in the memo.
        auto setLines = [&](QString text, auto apply) {
            QStringList lines = text.split(u'\n');
            replaceByIndex(items, int(lines.size()), [&](int i, const QString& s) { lines[i] = s; });
            apply(lines.join(u'\n'));
        };
        if (auto* memo = qobject_cast<QPlainTextEdit*>(component)) {
            setLines(memo->toPlainText(), [&](const QString& t) { memo->setPlainText(t); });
            return true;
        }
        if (auto* memo = qobject_cast<QTextEdit*>(component)) {
            setLines(memo->toPlainText(), [&](const QString& t) { memo->setPlainText(t); });
            return true;
        }
    }
    if (auto* group = qobject_cast<QGroupBox*>(component); group && is(name, "Items")) {
        // A radio group: its radio buttons in creation order are its items.
        const QList<QRadioButton*> radios = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        // Radio buttons inside a nested container are not direct children, so they take no value
        // and do not shift the numbering.
        replaceByIndex(items, int(radios.size()), [&](int i, const QString& s) { radios[i]->setText(s); });
        return true;
    }
    return false;
}

bool isStringListName(const QString& name)
{
    return is(name, "Items") || is(name, "Lines") || is(name, "Tabs");
}

void setTextProperty(QObject* component, const QString& name, const QString& value)
{
    QByteArray qtName;
    // On a QPushButton "Caption" leads to "text". A name without a matching row leaves qtName
    // empty and is then looked up as a Qt property itself, ignoring case, so "tooltip" finds
    // toolTip.
    for (const PropertyAlias& alias : kAliases)
        if (is(name, alias.designName) && component->inherits(alias.className)) {
            qtName = alias.qtProperty;
            break;
        }
    if (qtName == "currentText") {
        // Only an editable combo box takes free text. For the others the value is ignored, so the
        // selection does not move.
        if (auto* combo = qobject_cast<QComboBox*>(component); combo && combo->isEditable())
            combo->setEditText(value);
        return;
    }
    const QMetaObject* meta = component->metaObject();
    // The count includes inherited properties.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const bool match = qtName.isEmpty()
                               ? QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) == 0
                               : qtName == property.name();
        if (!match)
            continue;
        // Only writable string properties are set, so a key such as "Enabled" changes nothing. The
        // search ends at the first match whether or not it was written.
        if (property.isWritable() && property.metaType().id() == QMetaType::QString)
            property.write(component, value);
        return;
    }
}

QObject* findComponent(QWidget* form, const QString& name)
{
    // This searches all depths and includes objects that are no widgets, such as actions. The form
    // itself is not among them, and of several objects with the same name the first one found
    // wins.
    const QList<QObject*> all = form->findChildren<QObject*>();
    for (QObject* object : all)
        if (object->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return object;
    return nullptr;
}

} // namespace

void TranslateProperty(QObject* component, const QString& name, const QString& value)
{
    if (!component)
        return;
    // Tree and table views are settled here completely: any name but LVCOLUMNS is ignored for
    // them, "Hint" included. A QListWidget is neither of the two and goes on to the string lists
    // below.
    QAbstractItemView* view = qobject_cast<QTreeView*>(component);
    if (!view)
        view = qobject_cast<QTableView*>(component);
    if (view) {
        QAbstractItemModel* model = view->model();
        // Unlike the other names, LVCOLUMNS and SBPANELS must match in case. A view without a
        // model has no columns to name and is left alone.
        if (name == QLatin1String("LVCOLUMNS") && model) {
            const QStringList items = commatext::split(value);
            replaceByIndex(items, model->columnCount(),
                           [&](int i, const QString& s) { model->setHeaderData(i, Qt::Horizontal, s); });
        }
        return;
    }
    if (auto* bar = qobject_cast<QStatusBar*>(component)) {
        if (name == QLatin1String("SBPANELS")) {
            // The panels are the labels placed directly in the bar, numbered in child order, so a
            // change in the order of their creation moves the translations.
            const QList<QLabel*> panels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            replaceByIndex(commatext::split(value), int(panels.size()),
                           [&](int i, const QString& s) { panels[i]->setText(s); });
        }
        return;
    }
    if (isStringListName(name)) {
        // The result is not needed: a list name that the class does not know must not go on to
        // setTextProperty.
        translateList(component, name, value);
        return;
    }
    setTextProperty(component, name, value);
}

void TranslateForm(QWidget* form, const QString& section)
{
    if (!form)
        return;
    // Without a section name the form's object name is used. If that is empty too, the function
    // returns before the file is opened.
    const QString sectionName = section.isEmpty() ? form->objectName() : section;
    if (sectionName.isEmpty())
        return;
    // A copy that is already open is used as it is, but it is closed at the end all the same, so
    // the next form reads the file again.
    if (!IsLanguageFileOpen())
        OpenLanguageFile();
    const std::optional<IniText>& text = LanguageText();
    if (!text)
        return;
    // The font character set of the original platform has no counterpart here: Qt's fonts are
    // Unicode, so [Common] CharSet changes nothing.
    for (const IniText::Entry& entry : text->section(sectionName)) {
        const QString value = DecodeLngValue(entry.second);
        // The first dot separates component and property: "Label1.Caption" sets the caption of
        // Label1, while a plain "Caption" belongs to the form. Keys that name an unknown component
        // are skipped.
        const qsizetype dot = entry.first.indexOf(u'.');
        QObject* component = form;
        QString property = entry.first;
        if (dot >= 0) {
            component = findComponent(form, entry.first.left(dot));
            property = entry.first.mid(dot + 1);
        }
        if (component)
            TranslateProperty(component, property, value);
    }
    // The reference text must not be read after this call, because the copy it refers to is
    // closed.
    CloseLanguageFile();
}

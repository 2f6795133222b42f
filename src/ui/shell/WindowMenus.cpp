/*
 * Fills the menu bar with five ShortcutMenus. setScreens refills File, Edit, View and Tools from
 * the picker's and the editor's own actions, while Help keeps its three actions. keyTable reads
 * the shortcuts back out of the menus and adds keys that no menu item carries. makeShortcutsSheet
 * shows that list in a two-column dialog. leftToRightKeys wraps key text in a left-to-right
 * isolate, both in menu items through ShortcutMenu::initStyleOption and in the table.
 */
#include "ui/shell/WindowMenus.h"

#include "ui/editor/DeepFillEditPhotoViewController.h"
#include "core/platform/Localization.h"
#include "ui/shell/PhotoPickerViewController.h"

#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using platform::localizedString;

QString leftToRightKeys(const QString& keys)
{
    // A left-to-right isolate: "Ctrl++" keeps its "+" after "Ctrl" at the end of a right-to-left
    // line, and "Ctrl+" stays on the left of a key named in Arabic.
    return keys.isEmpty() ? keys : QChar(0x2066) + keys + QChar(0x2069);
}

void ShortcutMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // The style draws what follows the tab as the item's key.
    const qsizetype tab = option->text.indexOf(QLatin1Char('\t'));
    // "Undo\tCtrl+Z" keeps "Undo\t" and isolates "Ctrl+Z". An item with no tab has no key and is
    // left as it is.
    if (tab >= 0)
        option->text = option->text.left(tab + 1) + leftToRightKeys(option->text.mid(tab + 1));
}

WindowMenus::WindowMenus(QMenuBar* bar, QAction* quit, QObject* parent) : QObject(parent), m_bar(bar), m_quit(quit)
{
    const auto addMenu = [bar](const QString& title) {
        // The menus are children of the bar and go with it; the Help actions are children of this
        // object.
        auto* menu = new ShortcutMenu(title, bar);
        bar->addMenu(menu);
        return menu;
    };
    m_file = addMenu(localizedString("menuFile"));
    m_edit = addMenu(localizedString("menuEdit"));
    m_view = addMenu(localizedString("menuView"));
    m_tools = addMenu(localizedString("menuTools"));
    m_help = addMenu(localizedString("menuHelp"));
    m_tutorials = new QAction(localizedString("menuTutorials"), this);
    m_shortcuts = new QAction(localizedString("menuShortcuts"), this);
    m_shortcuts->setShortcut(QKeySequence(Qt::Key_F1));
    // As an application shortcut, F1 works in any of the program's windows, not only the one
    // holding the menu bar.
    m_shortcuts->setShortcutContext(Qt::ApplicationShortcut);
    m_about = new QAction(localizedString("menuAbout"), this);
    // The role lets the platform place the item where it keeps About entries.
    m_about->setMenuRole(QAction::AboutRole);
    m_help->addAction(m_tutorials);
    m_help->addAction(m_shortcuts);
    m_help->addSeparator();
    m_help->addAction(m_about);
    // With no screens, File holds only the separator and Quit, and Edit, View and Tools are
    // disabled.
    setScreens(nullptr, nullptr, false);
}

void WindowMenus::setScreens(PhotoPickerViewController* picker, DeepFillEditPhotoViewController* editor,
                             bool pickerOnTop)
{
    // clear() only forgets actions the screens own; they keep working through their own widgets.
    for (QMenu* menu : {m_file, m_edit, m_view, m_tools})
        menu->clear();

    if (picker) {
        // Opening another photo goes from the grid, where no edit can be left behind unasked.
        for (QAction* action : picker->rightItems())
            action->setEnabled(pickerOnTop);
        // The picker's first item heads File, and its second comes after the separator, just above
        // Quit.
        m_file->addAction(picker->rightItems().value(0));
    }
    if (editor) {
        m_file->addAction(editor->saveAction());
        m_file->addAction(editor->shareAction());
        m_file->addAction(editor->closeAction());
    }
    m_file->addSeparator();
    if (picker)
        m_file->addAction(picker->rightItems().value(1));
    m_file->addAction(m_quit);

    for (QMenu* menu : {m_edit, m_view, m_tools})
        menu->menuAction()->setEnabled(editor != nullptr);
    if (!editor)
        return;
    m_edit->addAction(editor->undoAction());
    m_edit->addAction(editor->redoAction());
    m_edit->addSeparator();
    m_edit->addAction(editor->clearMarksAction());

    m_view->addAction(editor->zoomInAction());
    m_view->addAction(editor->zoomOutAction());
    m_view->addAction(editor->fitAction());
    m_view->addAction(editor->actualSizeAction());
    m_view->addSeparator();
    m_view->addAction(editor->compareAction());

    m_tools->addAction(editor->removeObjectsAction());
    m_tools->addAction(editor->removeLinesAction());
    m_tools->addAction(editor->backToToolGroupsAction());
    m_tools->addSeparator();
    m_tools->addAction(editor->smallerBrushAction());
    m_tools->addAction(editor->largerBrushAction());
    // Each tool group is listed under the name of the tool that uses it.
    m_tools->addSection(editor->removeObjectsAction()->text());
    m_tools->addActions(editor->removeToolActions()->actions());
    m_tools->addSection(editor->removeLinesAction()->text());
    m_tools->addActions(editor->lineToolActions()->actions());
}

QList<QPair<QString, QString>> WindowMenus::keyTable() const
{
    QList<QPair<QString, QString>> rows;
    const auto addMenu = [&rows](const QMenu* menu) {
        for (const QAction* action : menu->actions()) {
            // Separators and actions without keys get no row.
            if (action->isSeparator() || action->shortcuts().isEmpty())
                continue;
            QStringList keys;
            for (const QKeySequence& key : action->shortcuts())
                keys << key.toString(QKeySequence::NativeText);
            QString what = action->text();
            // Mnemonic marks are dropped: "&Save" is listed as "Save".
            what.remove(QLatin1Char('&'));
            rows.append({leftToRightKeys(keys.join(QStringLiteral(", "))), what});
        }
    };
    // Menu actions come in bar order (File, Edit, View, Tools, Help), ahead of the fixed keys
    // below.
    for (const QMenu* menu : {m_file, m_edit, m_view, m_tools, m_help})
        addMenu(menu);
    // Keys that are no menu item: they act on what is on screen at the moment.
    // Key names as the desktop writes them, in its language.
    const auto name = [](QKeyCombination key) { return QKeySequence(key).toString(QKeySequence::NativeText); };
    const QString comma = QStringLiteral(", ");
    rows.append({leftToRightKeys(name(Qt::Key_Space)), localizedString("keyHoldCompare")});
    rows.append({leftToRightKeys(name(Qt::Key_Return)), localizedString("keyGoOrDone")});
    // Right and Tab do the same thing, so they share one row.
    rows.append({leftToRightKeys(name(Qt::Key_Right) + comma + name(Qt::Key_Tab)), localizedString("keyNextResult")});
    rows.append({leftToRightKeys(name(Qt::Key_Left)), localizedString("keyPreviousResult")});
    rows.append({leftToRightKeys(name(Qt::Key_Escape)), localizedString("keyEscape")});
    // "Ctrl+" as the desktop writes it, before the wheel.
    rows.append({leftToRightKeys(name(Qt::CTRL | Qt::Key_A).chopped(1) + localizedString("mouseWheel")),
                 localizedString("keyWheelZoom")});
    return rows;
}

QWidget* WindowMenus::makeShortcutsSheet(QWidget* parent) const
{
    auto* sheet = new QDialog(parent);
    sheet->setWindowTitle(localizedString("menuShortcuts").remove(QLatin1Char('&')));
    sheet->setAccessibleName(sheet->windowTitle());
    const QList<QPair<QString, QString>> rows = keyTable();
    // The row count is known up front, so the table is made at its final size.
    auto* table = new QTableWidget(int(rows.size()), 2, sheet);
    table->setHorizontalHeaderLabels({localizedString("shortcutsKey"), localizedString("shortcutsAction")});
    for (int row = 0; row < rows.size(); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(rows[row].first));
        table->setItem(row, 1, new QTableWidgetItem(rows[row].second));
    }
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
    // Close rejects the dialog, which hides it.
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(table);
    layout->addWidget(buttons);
    // Inside the window even at its smallest.
    const QSize room = parent ? parent->size() - QSize(20, 40) : QSize(460, 560);
    sheet->resize(std::min(460, room.width()), std::min(560, room.height()));
    // The dialog is returned unshown; parent owns it.
    return sheet;
}

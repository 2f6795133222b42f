#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

class DeepFillEditPhotoViewController;
class PhotoPickerViewController;
class QAction;
class QMenuBar;
class QStyleOptionMenuItem;
class QWidget;

// Key names read left to right in every language: "Ctrl++" is not "++Ctrl" in a right-to-left
// menu or table. keys as a left-to-right isolate.
QString leftToRightKeys(const QString& keys);

// A menu whose items' keys keep their left-to-right order in a right-to-left layout.
class ShortcutMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ShortcutMenu(const QString& title, QWidget* parent = nullptr) : QMenu(title, parent) {}

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

// The window's menu bar, made of the very actions the screens' buttons trigger, so that a menu
// item, its button and its key can never disagree. The menus follow the screen on top: editing
// menus hold the open editor's actions and are disabled while no photo is open.
class WindowMenus : public QObject
{
    Q_OBJECT

public:
    WindowMenus(QMenuBar* bar, QAction* quit, QObject* parent = nullptr);

    // Either may be null; called whenever the screen on top changes.
    void setScreens(PhotoPickerViewController* picker, DeepFillEditPhotoViewController* editor,
                    bool pickerOnTop);

    QMenuBar* menuBar() const { return m_bar; }
    QMenu* fileMenu() const { return m_file; }
    QMenu* editMenu() const { return m_edit; }
    QMenu* viewMenu() const { return m_view; }
    QMenu* toolsMenu() const { return m_tools; }
    QMenu* helpMenu() const { return m_help; }
    QAction* tutorialsAction() const { return m_tutorials; }
    QAction* shortcutsAction() const { return m_shortcuts; }
    QAction* aboutAction() const { return m_about; }

    // Every key of the program with what it does, the menus' actions first; for the sheet.
    QList<QPair<QString, QString>> keyTable() const;
    // A dialog listing keyTable(); owned by parent.
    QWidget* makeShortcutsSheet(QWidget* parent) const;

private:
    QMenuBar* m_bar = nullptr;
    QAction* m_quit = nullptr;
    QMenu* m_file = nullptr;
    QMenu* m_edit = nullptr;
    QMenu* m_view = nullptr;
    QMenu* m_tools = nullptr;
    QMenu* m_help = nullptr;
    QAction* m_tutorials = nullptr;
    QAction* m_shortcuts = nullptr;
    QAction* m_about = nullptr;
};

#pragma once

#include <QAction>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QHBoxLayout;
class QStackedWidget;
class QToolButton;

// The program's one window content: a top bar with a title and bar buttons, a stack of screens
// of which the top one is shown. A screen's title is its windowTitle; its bar buttons are set here
// per screen and shown while it is on top (a screen keeps its own toolbar).
class DeepFillNavigationController : public QWidget
{
    Q_OBJECT

public:
    explicit DeepFillNavigationController(QWidget* rootViewController, QWidget* parent = nullptr);

    // Takes ownership of viewController and shows it on top.
    void pushViewController(QWidget* viewController);
    // Removes and deletes the top screen; the root screen stays.
    void popViewController();
    // Replaces every screen by viewController (taking ownership).
    void setRootViewController(QWidget* viewController);

    QWidget* topViewController() const;
    QList<QWidget*> viewControllers() const;

    void setNavigationItems(QWidget* viewController, const QList<QAction*>& left, const QList<QAction*>& right);
    void setNavigationBarHidden(bool hidden);
    // Hides the bar's buttons but keeps its place, so the screen below neither grows nor moves.
    void setNavigationBarConcealed(bool concealed);
    bool isNavigationBarConcealed() const;

    // Asked before the window closes (its close button, the window manager's close key, quit);
    // false keeps it open. The guard may close the window again later, once it agrees.
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

    QWidget* navigationBar() const { return m_navigationBar; }

signals:
    void topViewControllerChanged(QWidget* viewController);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Items
    {
        QList<QPointer<QAction>> left;
        QList<QPointer<QAction>> right;
    };

    void refreshBars();
    void fillSide(QHBoxLayout* side, const QList<QPointer<QAction>>& actions);

    QWidget* m_navigationBar = nullptr;
    QWidget* m_barCover = nullptr;
    QHBoxLayout* m_leftSide = nullptr;
    QHBoxLayout* m_rightSide = nullptr;
    QLabel* m_title = nullptr;
    QAction* m_backAction = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHash<QWidget*, Items> m_items;
    std::function<bool()> m_closeGuard;
};

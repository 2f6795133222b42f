#pragma once

#include <QWidget>

// Views find their collaborators by numeric tag, as a contract between screens: 888 image view,
// 999 stroke canvas, 333 brush size panel, 666 assistance bar.
namespace viewtags {

inline constexpr int kImageView = 888;
inline constexpr int kDrawView = 999;
inline constexpr int kBrushSizeView = 333;
inline constexpr int kAssistanceView = 666;

inline void setTag(QWidget* view, int tag)
{
    view->setProperty("vellumoTag", tag);
}

inline int tag(const QWidget* view)
{
    return view->property("vellumoTag").toInt();
}

// The view with the tag among root and its descendants, or null.
inline QWidget* viewWithTag(QWidget* root, int wanted)
{
    if (!root)
        return nullptr;
    if (tag(root) == wanted)
        return root;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (tag(child) == wanted)
            return child;
    }
    return nullptr;
}

}  // namespace viewtags

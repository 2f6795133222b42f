#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

// The loupe: a small round view on top of the host window that shows the area under the finger
// enlarged, with a red "+" on the exact point. It jumps to the other side when the finger comes
// under it. Being a child of the host, it can never leave the window.
class MagnifierView : public QWidget
{
    Q_OBJECT

public:
    explicit MagnifierView(QWidget* hostWindow);
    // Maps a point of the target view to the host's coordinates. Needed when the target lies in a
    // transformed scene (zoomed), where widget mapping does not see the transform; without it the
    // target must be a descendant of the host.
    void setPointMapper(std::function<QPointF(QPointF)> mapper) { m_pointMapper = std::move(mapper); }

    bool isHiddenAddLabel() const { return m_isHiddenAddLabel; }
    void setIsHiddenAddLabel(bool hidden);
    float magnifierWidth() const { return m_magnifierWidth; }
    void setMagnifierWidth(float width);
    float magnification() const { return m_magnification; }
    // Values of 1 or less are ignored: the loupe only ever enlarges.
    void setMagnification(float magnification);
    qint64 magStyle() const { return m_magStyle; }
    void setMagStyle(qint64 style);
    QWidget* targetWindow() const { return m_targetWindow; }
    void setTargetWindow(QWidget* target);
    QPointF targetPoint() const { return m_targetPoint; }
    // Shows this point of the target view at the centre and moves aside if it lies under the loupe.
    void setTargetPoint(QPointF point);
    QPointF adjustPoint() const { return m_adjustPoint; }
    void setAdjustPoint(QPointF point);
    QLabel* addLabel();

    // The loupe's frame in the host window's coordinates (its geometry there).
    QRect frameInWindow() const { return m_frame; }

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFrame();

    QPointer<QWidget> m_hostWindow;
    bool m_isHiddenAddLabel = false;
    float m_magnifierWidth = 150.0f;
    float m_magnification = 2.5f;
    qint64 m_magStyle = 0;
    QPointer<QWidget> m_targetWindow;
    QLabel* m_addLabel = nullptr;
    QPointF m_targetPoint;
    QPointF m_adjustPoint;
    QRect m_frame;
    std::function<QPointF(QPointF)> m_pointMapper;
};

#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

// A speech balloon with a line of text pointing at a view.
class BalloonTipView : public QWidget
{
    Q_OBJECT

public:
    explicit BalloonTipView(QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QWidget* target() const { return m_target; }
    // Shows text above target after delayMs; hideWithoutAnimation() before then cancels it.
    void showPointingAt(QWidget* target, const QString& text, int delayMs);
    void hideWithoutAnimation();
    // Once shown, the balloon goes by itself after this long (longer while the pointer is on it):
    // it points at a button on the photo and must not hide the repair it is about.
    static constexpr int kShownMs = 6000;
    void setShownMs(int ms) { m_shownMs = ms; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();

    QString m_text;
    QPointer<QWidget> m_target;
    QTimer m_delay;
    QTimer m_shown;
    int m_shownMs = kShownMs;
};

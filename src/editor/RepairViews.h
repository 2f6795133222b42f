#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

// A ring filled clockwise from the top by a fraction from 0 to 1.
class CircularProgressView : public QWidget
{
    Q_OBJECT

public:
    explicit CircularProgressView(QWidget* parent = nullptr);
    double progress() const { return m_progress; }
    // Clamped to [0, 1].
    void setProgress(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress = 0;
};

// The busy overlay of a repair run: covers its parent with translucent white and turns a spinner;
// taking every press and key, it is also what keeps a second run from starting. Esc asks for the
// run to be cancelled.
class ActivityIndicatorView : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityIndicatorView(QWidget* parent = nullptr);
    void startAnimating();
    // Hides the view: it hides when stopped.
    void stopAnimating();
    bool isAnimating() const { return m_timer.isActive(); }

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QTimer m_timer;
    int m_phase = 0;
};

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();

    QString m_text;
    QPointer<QWidget> m_target;
    QTimer m_delay;
};

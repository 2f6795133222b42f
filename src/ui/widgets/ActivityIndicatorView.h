#pragma once

#include <QTimer>
#include <QWidget>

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

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QTimer m_timer;
    int m_phase = 0;
};

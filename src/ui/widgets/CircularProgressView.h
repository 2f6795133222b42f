#pragma once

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

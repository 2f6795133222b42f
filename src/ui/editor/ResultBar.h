#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

// The bar over the photo after a repair's first result: try another (which also steps to the next
// stored result), the previous result, done, and which result of how many shows. The round
// buttons are white where there is somewhere to go and grey at the end of the list; from the
// second result on, previous slides out from under try another into the room kept for it.
class ResultBar : public QWidget
{
    Q_OBJECT

public:
    // The view tags of the bar and its two stepping buttons.
    static constexpr int kTag = 2;
    static constexpr int kPreviousResultTag = 18;
    static constexpr int kTryAnotherTag = 28;
    static constexpr int kButtonSide = 50;
    static constexpr int kHeight = 100;
    // How far each stepping button sits from the first quarter of the bar.
    static constexpr int kSlideDistance = 30;
    inline static const QColor kEndOfListGrey{140, 140, 140};

    // Over the bottom of screen, which it is a child of.
    explicit ResultBar(QWidget* screen);

    QToolButton* previousResultButton() const { return m_previous; }
    QToolButton* tryAnotherButton() const { return m_tryAnother; }
    QToolButton* doneButton() const { return m_done; }
    QLabel* counter() const { return m_counter; }
    // A button's tint: white or kEndOfListGrey.
    static QColor tint(const QToolButton* button);

    // Follows the screen's size; the buttons keep their places relative to its quarters (mirrored
    // right to left).
    void placeIn(QSize screen);

    // A result arrived: index of the stored results (count of at most maximum) shows. From the
    // second one on, the previous-result button shows.
    void resultArrived(qint64 index, qint64 count, int maximum);
    // The person stepped to index of the stored results.
    void stepped(qint64 index, qint64 count, int maximum);
    bool isSliding() const { return m_slide.isActive(); }

signals:
    void previousResultClicked();
    void tryAnotherClicked();
    void doneClicked();

private:
    void showPosition(qint64 index, qint64 count, int maximum);
    void layoutButtons();

    QToolButton* m_previous = nullptr;
    QToolButton* m_tryAnother = nullptr;
    QToolButton* m_done = nullptr;
    QLabel* m_counter = nullptr;
    QTimer m_slide;
    int m_slideTicks = 0;
    int m_arrivals = 0;
};

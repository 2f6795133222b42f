// Lays out the canvas over a photo as the editor does, paints a few strokes with a finger still
// down, and saves what the screen shows, the loupe included.
//
//   vellumo_canvas_screenshot PHOTO OUT_PREFIX
// writes OUT_PREFIX-brush.png (marks, loupe, brush size panel with its preview circle) and
// OUT_PREFIX-assistance.png (marks, assistance bar, line width panel above it).
#include "ui/painting/MagnifierView.h"
#include "ui/painting/ToolPanels.h"
#include "ui/painting/TouchDrawView.h"
#include "ui/painting/ViewTags.h"
#include "ToolSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

QImage screenOf(QWidget& root, TouchDrawView* canvas)
{
    QImage shot = root.grab().toImage();
    if (canvas->hasMagnifierView()) {
        MagnifierView* loupe = canvas->magnifierView();
        QImage lens = loupe->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The loupe is round: keep its circle only.
        QImage round(lens.size(), QImage::Format_ARGB32);
        round.fill(Qt::transparent);
        QPainter p(&round);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QBrush(lens));
        p.setPen(Qt::NoPen);
        p.drawEllipse(round.rect());
        p.end();
        QPainter(&shot).drawImage(loupe->frameInWindow().topLeft(), round);
    }
    return shot;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: vellumo_canvas_screenshot PHOTO OUT_PREFIX\n");
        return 2;
    }
    const QImage photo(QString::fromLocal8Bit(argv[1]));
    if (photo.isNull()) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[2]);

    QWidget root;
    root.setWindowTitle("Vellumo");
    root.resize(390, 844);
    root.setStyleSheet("background: black;");
    // root > scroll area > overlay > photo and canvas, with the panels in root, as in the editor.
    auto* scroll = new QWidget(&root);
    scroll->setGeometry(0, 44, 390, 700);
    auto* overlay = new DeepFillSuperOverView(scroll);
    overlay->setGeometry(0, 0, 390, 700);
    const int shownHeight = photo.height() * 390 / photo.width();
    auto* imageView = new QLabel(overlay);
    viewtags::setTag(imageView, viewtags::kImageView);
    imageView->setGeometry(0, (700 - shownHeight) / 2, 390, shownHeight);
    imageView->setPixmap(QPixmap::fromImage(photo.scaled(390, shownHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    auto* canvas = new TouchDrawView(overlay);
    canvas->setGeometry(imageView->geometry());
    canvas->canvas().appendBaseEntry();
    canvas->setSourceImage(photo);
    overlay->setDrawView(canvas);
    auto* brush = new DeepFillSetBrushSizeView(&root);
    brush->setGeometry(0, 844 - 49 - 50, 390, 50);
    auto* assistance = new DeepFillAssitanceFunctionView(&root);
    assistance->setGeometry(brush->geometry());
    brush->hide();
    assistance->hide();
    root.show();
    settle(300);

    // Coordinates in photo pixels of the 600 x 400 coffee photo, scaled to the canvas.
    const double s = 390.0 / photo.width();
    const auto at = [s](double x, double y) { return QPointF(x * s, y * s); };
    canvas->touchesBegan({at(335, 250)});
    for (int i = 1; i <= 20; ++i)
        canvas->touchesMoved({at(335 + 3 * i, 250 + 3.5 * i)});
    canvas->touchesEnded();
    canvas->touchesBegan({at(330, 300)});
    for (int i = 1; i <= 24; ++i)
        canvas->touchesMoved({at(330 + 3 * i, 300 - 1.5 * i + (i % 6))});
    // The finger is still down: the loupe shows.
    settle(200);
    brush->setType(0);
    brush->show();
    settle(300);
    // The preview circle lasts one redraw: the one the picture makes.
    canvas->drawCircleWithSize(0, 3.2f);
    screenOf(root, canvas).save(prefix + "-brush.png");

    canvas->touchesEnded();
    brush->hide();
    auto* lineWidth = new DeepFillSetRemoveLineWidthView(&root);
    lineWidth->setGeometry(0, 844 - 49 - 100, 390, 44);
    lineWidth->changeSegmentValue(1);
    lineWidth->show();
    assistance->setVisible(true);
    settle(300);
    screenOf(root, canvas).save(prefix + "-assistance.png");
    return 0;
}

/*
 * Checks that arrangeImageView scales a photo to fit the screen less a 49-point toolbar, centres
 * it there, reports the screen as the container, and gives a null frame for an empty photo.
 */
#include "core/editor/EditorGeometry.h"

#include <gtest/gtest.h>

namespace {

struct LayoutCase
{
    const char* name;
    QSize photo;
    QSizeF screen;
    QRectF frame;
};

// The whole photo fits above the 49-point toolbar, centred there, the container being the screen.
TEST(EditorLayout, WholePhotoFitsAboveTheToolbar)
{
    // Worked case: 4000x3000 into 390x795 scales by min(390/4000, 795/3000) = 0.0975, giving
    // 390x292.5 at y = (795 - 292.5) / 2 = 251.25.
    const LayoutCase cases[] = {
        {"landscape on a desktop window: the height limits", {4000, 3000}, {1400, 900}, {132.6666, 0, 1134.6666, 851}},
        {"landscape on a phone: the width limits", {4000, 3000}, {390, 844}, {0, 251.25, 390, 292.5}},
        {"portrait on a phone", {1000, 4000}, {390, 844}, {95.625, 0, 198.75, 795}},
        {"a small photo is enlarged", {300, 200}, {1200, 849}, {0, 0, 1200, 800}},
        {"a one-pixel strip keeps a canvas one point high", {10000, 1}, {400, 600}, {0, 275, 400, 1}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorLayout layout = arrangeImageView(c.photo, c.screen, 49);
        EXPECT_NEAR(layout.imageViewFrame.x(), c.frame.x(), 1e-3);
        EXPECT_NEAR(layout.imageViewFrame.y(), c.frame.y(), 1e-3);
        EXPECT_NEAR(layout.imageViewFrame.width(), c.frame.width(), 1e-3);
        EXPECT_NEAR(layout.imageViewFrame.height(), c.frame.height(), 1e-3);
        EXPECT_EQ(layout.containerSize, c.screen);
        // Whatever limits the scale, the frame must stay inside the area above the toolbar.
        EXPECT_TRUE(QRectF(QPointF(0, 0), c.screen - QSizeF(0, 49)).contains(layout.imageViewFrame));
    }
    // An empty photo size yields a null frame rather than a scaled one.
    EXPECT_TRUE(arrangeImageView({}, {390, 844}, 49).imageViewFrame.isNull());
}

}  // namespace

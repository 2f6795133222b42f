// PatchMatch on a small image and hole decoded from the input: width and height (1 to 64), patch
// radius, step counts and a reduced working size from the first bytes, then the hole as one bit
// a pixel (the remaining bytes repeated) and the image shaded from a seed byte. Checks the
// promises the engine makes on any hole: the input's size, and every pixel outside the hole kept.

#include "FuzzSupport.h"

#include "core/engines/patchmatch/PatchMatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    fuzz::Input input(data, size);
    const int width = input.inRange(1, 64), height = input.inRange(1, 64);
    PatchMatch::Parameters parameters;
    parameters.patchRadius = input.inRange(PatchMatch::Parameters::kMinPatchRadius, PatchMatch::Parameters::kMaxPatchRadius);
    parameters.imageCompletionSteps = input.inRange(0, 3);
    parameters.patchMatchingSteps = input.inRange(0, 3);
    parameters.finishingSteps = input.inRange(0, 2);
    parameters.seed = input.byte();
    // Half the time a reduced working size, solved small and carried up.
    if (input.byte() % 2) {
        parameters.workWidth = input.inRange(1, width);
        parameters.workHeight = input.inRange(1, height);
    }
    const int shade = input.byte();

    QImage image(width, height, QImage::Format_RGB32);
    QImage mask(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgb((x * 9 + shade) % 256, (y * 7 + shade * 3) % 256, (x * y + shade) % 256));
            mask.setPixel(x, y, input.bit(y * width + x) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    const QImage result = PatchMatch::complete(image, mask, parameters);
    if (result.size() != image.size())
        fuzz::fail("the result's size differs from the image's");
    const QImage compared = result.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (qGray(mask.pixel(x, y)) <= 127 && compared.pixel(x, y) != image.pixel(x, y))
                fuzz::fail("a pixel outside the hole changed");
    return 0;
}

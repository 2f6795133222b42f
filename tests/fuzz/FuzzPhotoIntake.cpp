// A photo file taken into the editor, and the same file read by vellumo-cli. The first byte picks
// the file name's suffix among the formats Qt's plugins read (some are found by their suffix only)
// and the editor's size limit; the rest is the file.

#include "FuzzSupport.h"

#include "cli/CliSupport.h"
#include "core/shell/PhotoIntake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    fuzz::Input input(data, size);
    const int choice = input.byte();
    const QString path = fuzz::writeScratchFile(input.rest(), fuzz::imageSuffixes()[(choice & 0x3f) % fuzz::imageSuffixes().size()]);
    // The limits of the device tiers, and one below most of the seeds' sizes.
    static const int kMaxPixelSizes[] = {16, 2048, 4096, 6000};
    const int maxPixelSize = kMaxPixelSizes[choice >> 6];

    const intake::Result taken = intake::takeInPhoto(path, maxPixelSize);
    if (taken.image.isNull() == taken.error.isEmpty())
        fuzz::fail("the intake gives an image and an error, or neither");
    if (!taken.image.isNull()
        && (std::max(taken.image.width(), taken.image.height()) > maxPixelSize || taken.image.hasAlphaChannel()))
        fuzz::fail("the intake gives an image above its limit or with transparency");

    QString error;
    const QImage photo = cli::loadPhoto(path, &error);
    if (photo.isNull() == error.isEmpty())
        fuzz::fail("the command line reads a photo and gives an error, or neither");
    return 0;
}

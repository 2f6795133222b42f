// A mask file as vellumo-cli reads it, and its threshold into the pixels to repair. The first
// byte picks the file name's suffix, as for photos.

#include "FuzzSupport.h"

#include "cli/CliSupport.h"
#include "core/imaging/ImageConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    fuzz::Input input(data, size);
    const QString path = fuzz::writeScratchFile(input.rest(), fuzz::imageSuffixes()[input.byte() % fuzz::imageSuffixes().size()]);
    QString error;
    const QImage mask = cli::loadMask(path, &error);
    if (mask.isNull()) {
        if (error.isEmpty())
            fuzz::fail("an unreadable mask without a message");
        return 0;
    }
    const QImage binary = imaging::getThreshedMaskImage(mask);
    if (binary.size() != mask.size())
        fuzz::fail("the thresholded mask changed size");
    return 0;
}

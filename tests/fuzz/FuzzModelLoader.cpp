// A repair network's model file as the program loads it: the ONNX parser, the check of the
// expected output, and the probe picture answered once. Both networks' descriptions are tried, so
// a file reaching the probe is run as whichever network it claims to be.

#include "FuzzSupport.h"

#include "core/engines/learned/LearnedModels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    const QString path = fuzz::writeScratchFile(fuzz::bytes(data, size), QStringLiteral(".onnx"));
    for (const auto& description :
         {DeepFillv2_NewOutput_quantized_fp16::kDescription, AOTGAN_ImageType_NewOutput_quantized_fp16::kDescription}) {
        QString error;
        const auto model = LearnedRepairModel::load(description, path, {learned::ComputeUnits::CpuOnly}, &error);
        if (!model == error.isEmpty())
            fuzz::fail("a model and an error, or neither");
    }
    return 0;
}

#pragma once

#include <QString>

#include <cstdint>

// How much this machine can take: the DeepFill input cap and the longest photo side taken in at
// full size.
struct DeviceTier
{
    std::uint64_t maxResolution = 512;
    std::uint64_t maxPixelSize = 6000;
};

// The setting that names the graphics device for the tier, when the platform's name should not
// be used (a desktop GPU's name never matches the table).
inline constexpr const char* kGraphicsDeviceNameKey = "GraphicsDeviceName";

// The tier for a graphics device name: the first matching row of the table; the lowest tier for
// an empty or unmatched name.
DeviceTier deviceTierForName(const QString& name);

// The setting when present, else platformName.
QString graphicsDeviceName(const QString& platformName);

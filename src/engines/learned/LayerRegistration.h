#pragma once

#include <opencv2/dnn.hpp>
#include <opencv2/dnn/layer.details.hpp>

#include <initializer_list>
#include <mutex>

namespace learned {

// Registers create with OpenCV's layer factory under each type name it does not know yet. The
// ONNX importer asks for a node of a foreign domain by "<domain>.<type>"; the plain type is
// registered too. Safe to call from several threads and more than once.
inline std::mutex& layerRegistrationMutex()
{
    static std::mutex registration;
    return registration;
}

inline void registerLayerTypes(std::initializer_list<const char*> types, cv::dnn::LayerFactory::Constructor create)
{
    const std::lock_guard<std::mutex> lock(layerRegistrationMutex());
    for (const char* type : types)
        if (!cv::dnn::LayerFactory::isLayerRegistered(type))
            cv::dnn::LayerFactory::registerLayer(type, create);
}

// The reverse, for tests that load a network without our layers.
inline void unregisterLayerTypes(std::initializer_list<const char*> types)
{
    const std::lock_guard<std::mutex> lock(layerRegistrationMutex());
    for (const char* type : types)
        if (cv::dnn::LayerFactory::isLayerRegistered(type))
            cv::dnn::LayerFactory::unregisterLayer(type);
}

}  // namespace learned

#pragma once

#include <opencv2/dnn.hpp>
#include <opencv2/dnn/layer.details.hpp>

#include <initializer_list>
#include <mutex>
#include <vector>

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

// The frame of our layers: a fixed number of 4-D float inputs and one output of the first input's
// shape, which compute() fills.
class ShapePreservingLayer : public cv::dnn::Layer
{
public:
    ShapePreservingLayer(const cv::dnn::LayerParams& params, size_t inputCount)
        : cv::dnn::Layer(params), m_inputCount(inputCount)
    {}

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, const int, std::vector<cv::dnn::MatShape>& outputs,
                         std::vector<cv::dnn::MatShape>&) const override
    {
        CV_Assert(inputs.size() == m_inputCount && inputs[0].size() == 4);
        outputs.assign(1, inputs[0]);
        return false;
    }

    void forward(cv::InputArrayOfArrays inputsArray, cv::OutputArrayOfArrays outputsArray,
                 cv::OutputArrayOfArrays) override
    {
        std::vector<cv::Mat> inputs, outputs;
        inputsArray.getMatVector(inputs);
        outputsArray.getMatVector(outputs);
        CV_Assert(inputs.size() == m_inputCount && outputs.size() == 1);
        for (const cv::Mat& input : inputs)
            CV_Assert(input.dims == 4 && input.type() == CV_32F);
        compute(inputs, outputs[0]);
    }

protected:
    virtual void compute(const std::vector<cv::Mat>& inputs, cv::Mat& output) = 0;

private:
    size_t m_inputCount;
};

}  // namespace learned

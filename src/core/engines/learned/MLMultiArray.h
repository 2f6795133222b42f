#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A multi-dimensional Float32 array over memory it does not copy: data, shape, strides (in
// elements) and a deallocator that frees the data when the array goes.
class MLMultiArray
{
public:
    using Deallocator = std::function<void(float*)>;

    MLMultiArray(float* data, std::vector<std::int64_t> shape, std::vector<std::int64_t> strides, Deallocator deallocator)
        : m_data(data), m_shape(std::move(shape)), m_strides(std::move(strides)), m_deallocator(std::move(deallocator))
    {
    }
    ~MLMultiArray()
    {
        if (m_deallocator)
            m_deallocator(m_data);
    }
    MLMultiArray(const MLMultiArray&) = delete;
    MLMultiArray& operator=(const MLMultiArray&) = delete;

    float* dataPointer() const { return m_data; }
    const std::vector<std::int64_t>& shape() const { return m_shape; }
    const std::vector<std::int64_t>& strides() const { return m_strides; }
    // The element at [0, channel, y, x].
    float at(std::int64_t channel, std::int64_t y, std::int64_t x) const
    {
        return m_data[channel * m_strides[1] + y * m_strides[2] + x * m_strides[3]];
    }

private:
    float* m_data;
    std::vector<std::int64_t> m_shape;
    std::vector<std::int64_t> m_strides;
    Deallocator m_deallocator;
};

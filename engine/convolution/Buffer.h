#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstring>
#include <utility>

namespace wexel
{
/** A zero-filled heap array of samples that the transforms and convolvers work on.

    Every resize clears the contents, also when the size stays the same, so a resized
    buffer never carries old audio. A buffer of size 0 holds no array.
*/
template <typename T>
class Buffer
{
public:
    Buffer() = default;
    explicit Buffer (size_t initialSize) { resize (initialSize); }
    virtual ~Buffer() { delete[] data; }

    /** Gives the buffer n values, all zero. */
    void resize (size_t n)
    {
        if (n != size)
        {
            delete[] data;
            data = nullptr;
            size = 0;

            if (n > 0)
                data = new T[n];

            size = n;
        }

        clear();
    }

    /** Sets every value to zero. */
    void clear() noexcept
    {
        if (size > 0)
            std::memset (data, 0, size * sizeof (T));
    }

    /** Exchanges the arrays of two buffers without copying. */
    void swapWith (Buffer& other) noexcept
    {
        std::swap (data, other.data);
        std::swap (size, other.size);
    }

    T* getData() noexcept { return data; }
    const T* getData() const noexcept { return data; }
    size_t getSize() const noexcept { return size; }
    bool isEmpty() const noexcept { return size == 0; }

    T& operator[] (size_t i) noexcept { return data[i]; }
    const T& operator[] (size_t i) const noexcept { return data[i]; }

private:
    T* data = nullptr;
    size_t size = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Buffer)
};
} // namespace wexel

/*
 * Wraps the kissfft real transforms behind separate real and imaginary arrays of half the size.
 * Both directions share output_ as scratch space, and since forward() doubles its values and
 * inverse() does not scale, a round trip multiplies by twice the size.
 */
#include "Orvane/audio/RealFFT.h"

#include <kissfft/kiss_fftr.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace orvane {

static_assert(sizeof(kiss_fft_scalar) == sizeof(float), "the float build of the FFT library is expected");

RealFFT::RealFFT(std::size_t size) : size_(size), output_(size + 2)
{
    if (size < 4 || (size & (size - 1)) != 0)
        throw std::invalid_argument("FFT size must be a power of two");
    config_ = kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr);
    if (!config_)
        throw std::bad_alloc();
}

RealFFT::~RealFFT()
{
    kiss_fftr_free(config_);
    if (inverseConfig_)
        kiss_fftr_free(inverseConfig_);
}

void RealFFT::inverse(const float* real, const float* imag, float* output)
{
    if (!inverseConfig_) {
        inverseConfig_ = kiss_fftr_alloc(static_cast<int>(size_), 1, nullptr, nullptr);
        if (!inverseConfig_)
            throw std::bad_alloc();
    }
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(output_.data());
    const std::size_t half = size_ / 2;
    for (std::size_t k = 0; k < half; ++k)
        bins[k] = kiss_fft_cpx{real[k], imag[k]};
    // This must be written each time, because an earlier forward() leaves its own Nyquist value in
    // the shared scratch.
    bins[half] = kiss_fft_cpx{0, 0};
    kiss_fftri(inverseConfig_, bins, output);
}

void RealFFT::forward(const float* input, float* real, float* imag)
{
    auto* out = reinterpret_cast<kiss_fft_cpx*>(output_.data());
    kiss_fftr(config_, input, out);
    const std::size_t half = size_ / 2;
    // For real input the first and last bins have no imaginary part, so the two can share one
    // slot.
    real[0] = 2 * out[0].r;
    imag[0] = 2 * out[half].r; // the Nyquist term, packed
    for (std::size_t k = 1; k < half; ++k) {
        real[k] = 2 * out[k].r;
        imag[k] = 2 * out[k].i;
    }
}

// The mean square is 0.8165² · 1.5 = 1, so windowing keeps the average power of steady noise.
// Dividing by size makes the window periodic.
std::vector<float> normalizedHannWindow(std::size_t size)
{
    std::vector<float> window(size);
    for (std::size_t k = 0; k < size; ++k)
        window[k] = static_cast<float>(0.8165 * (1 - std::cos(2 * std::numbers::pi * double(k) / double(size))));
    return window;
}

} // namespace orvane

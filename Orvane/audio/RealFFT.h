#pragma once
// A real forward FFT in the scale the feedback analysis is specified in: the outputs are twice
// the plain DFT values X_k, split into real and imaginary halves of N/2 values each, with the
// Nyquist term packed into the imaginary part of bin 0 (so bin 0 holds 2·X_0 and 2·X_{N/2}).
// Also the normalized Hann window that goes with it: 0.8165·(1 − cos(2πk/N)).
//
// All storage is made in the constructor: forward() allocates nothing. One instance is used
// from one thread at a time.

#include <cstddef>
#include <vector>

struct kiss_fftr_state;

namespace orvane {

class RealFFT {
public:
    explicit RealFFT(std::size_t size); // a power of two, at least 4
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    std::size_t size() const { return size_; }
    // `input` holds size() samples; `real` and `imag` receive size()/2 values each.
    void forward(const float* input, float* real, float* imag);
    // The inverse of bins 0 ... size()/2 - 1 given as real and imaginary parts (the Nyquist term
    // taken as zero), unscaled: size() samples into `output`.
    void inverse(const float* real, const float* imag, float* output);

private:
    std::size_t size_;
    kiss_fftr_state* config_ = nullptr;
    kiss_fftr_state* inverseConfig_ = nullptr; // made on first use
    std::vector<float> output_;                // size/2 + 1 complex values, interleaved
};

std::vector<float> normalizedHannWindow(std::size_t size);

} // namespace orvane

// Zoom steps: the ladder most browsers use, from 25% to 500%.
#include "zoom.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr std::array<double, 17> kSteps{0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                        1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
// Factors closer than this to a step count as on it (zoom levels go through float and back).
constexpr double kTolerance = 1e-3;

}  // namespace

double StepZoom(double current, int direction) {
    if (direction == 0 || !std::isfinite(current)) return 1.0;
    if (direction > 0) {
        for (const double step : kSteps) {
            if (step > current + kTolerance) return step;
        }
        return kSteps.back();
    }
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it) {
        if (*it < current - kTolerance) return *it;
    }
    return kSteps.front();
}

bool ClampZoom(double requested, double* clamped) {
    if (!std::isfinite(requested) || requested <= 0.0) return false;
    *clamped = std::fmin(std::fmax(requested, kMinimumZoom), kMaximumZoom);
    return true;
}

}  // namespace engine

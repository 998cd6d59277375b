// Zoom steps of a browser view, as a user expects them from a browser.
#pragma once

namespace engine {

inline constexpr double kMinimumZoom = 0.25;
inline constexpr double kMaximumZoom = 5.0;

// The next step above (direction > 0) or below (direction < 0) the current zoom factor; 1.0 for
// direction 0. A factor between two steps goes to the nearer one in the asked direction.
double StepZoom(double current, int direction);

// A factor the host asked for, kept within the range; false for a non-positive or non-finite one.
bool ClampZoom(double requested, double* clamped);

}  // namespace engine

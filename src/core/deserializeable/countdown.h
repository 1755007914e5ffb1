#pragma once
// A periodic timer of a system: (countdown, period) in seconds.

namespace velmoran {

struct CountdownPair {
  double countdown = 0.0;
  double period = 0.0;

  // Subtracts the tick's delta; when the countdown falls below zero it is set
  // back to the period and the periodic work is due (returns true).
  bool tick(double delta_seconds) {
    countdown -= delta_seconds;
    if (countdown >= 0.0) return false;
    countdown = period;
    return true;
  }
};

}  // namespace velmoran

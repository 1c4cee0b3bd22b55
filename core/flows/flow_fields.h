// The five autonomous three-dimensional vector fields of the generators.
//
// Each field maps a state s = (s0, s1, s2) to its derivative d, reading all
// of s before writing any of d. The parentheses are the rounding order:
// every operation is rounded on its own, so they are part of the result.
// The Duffing forms carry the forcing phase theta as s2 (theta' = omega),
// which keeps every field autonomous; cos is the library's, applied to the
// unreduced phase.
#pragma once

#include "common/libm.h"

namespace phasekit {

inline constexpr int kFlowDimension = 3;

// Lorenz (1963): x' = sigma (y - x), y' = x (rho - z) - y, z' = x y - beta z,
// with y' evaluated as (x rho - y) - x z.
struct LorenzField {
    double sigma, rho, beta;
    void operator()(const double* s, double* d) const {
        const double x = s[0], y = s[1], z = s[2];
        d[0] = (y - x) * sigma;
        d[1] = ((x * rho) - y) - (x * z);
        d[2] = (x * y) - (z * beta);
    }
};

// Chen (1999): x' = a (y - x), y' = (c - a) x - x z + c y, z' = x y - b z.
struct ChenField {
    double a, b, c;
    void operator()(const double* s, double* d) const {
        const double x = s[0], y = s[1], z = s[2];
        d[0] = (y - x) * a;
        d[1] = (((c - a) * x) - (x * z)) + (y * c);
        d[2] = (x * y) - (z * b);
    }
};

// Roessler (1976): x' = -(y + z), y' = x + a y, z' = b + z (x - c).
// The sign of y + z is flipped (exact), not formed as -y - z.
struct RosslerField {
    double a, b, c;
    void operator()(const double* s, double* d) const {
        const double x = s[0], y = s[1], z = s[2];
        d[0] = -(y + z);
        d[1] = (y * a) + x;
        d[2] = ((x - c) * z) + b;
    }
};

// Double-well Duffing: x'' + delta x' - alpha x + alpha x^3 = gamma cos(theta).
struct DoubleWellDuffingField {
    double delta, alpha, gamma, omega;
    void operator()(const double* s, double* d) const {
        const double x = s[0], y = s[1], theta = s[2];
        d[0] = y;
        d[1] = (libm_cos(theta) * gamma) + (((1.0 - (x * x)) * (x * alpha)) - (y * delta));
        d[2] = omega;
    }
};

// Hardening Duffing: x'' + delta x' + alpha x + alpha x^3 = gamma cos(theta).
struct HardeningDuffingField {
    double delta, alpha, gamma, omega;
    void operator()(const double* s, double* d) const {
        const double x = s[0], y = s[1], theta = s[2];
        d[0] = y;
        d[1] = (libm_cos(theta) * gamma) - ((((x * x) + 1.0) * (x * alpha)) + (y * delta));
        d[2] = omega;
    }
};

}  // namespace phasekit

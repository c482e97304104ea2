/*
 * Plain value arithmetic on 2D points and offsets; comparison is exact, with no tolerance.
 */
#pragma once

#include <cmath>

// A position or a distance in logical pixels.
struct GesturePoint {
    double x = 0;
    double y = 0;

    friend GesturePoint operator+(GesturePoint a, GesturePoint b) { return {a.x + b.x, a.y + b.y}; }
    friend GesturePoint operator-(GesturePoint a, GesturePoint b) { return {a.x - b.x, a.y - b.y}; }
    friend GesturePoint operator*(GesturePoint a, double f) { return {a.x * f, a.y * f}; }
    friend GesturePoint operator/(GesturePoint a, double f) { return {a.x / f, a.y / f}; }
    friend bool operator==(GesturePoint a, GesturePoint b) { return a.x == b.x && a.y == b.y; }
    // The length of the vector from the origin: (3, 4) gives 5.
    double distance() const { return std::hypot(x, y); }
};

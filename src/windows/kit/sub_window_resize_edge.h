/*
 * Each resize edge is listed once in an X-macro table with its top, bottom, right and left flags,
 * in that order. The enum, the name lookup and the sides lookup all expand the same table, so a
 * row added there reaches all three together.
 */
#pragma once

#include <QString>

// The edges and corners of a session window that a drag can resize.
#define SUB_WINDOW_RESIZE_EDGES(X)          \
    X(top, true, false, false, false)       \
    X(left, false, false, false, true)      \
    X(right, false, false, true, false)     \
    X(bottom, false, true, false, false)    \
    X(topLeft, true, false, false, true)    \
    X(bottomLeft, false, true, false, true) \
    X(topRight, true, false, true, false)   \
    X(bottomRight, false, true, true, false)

enum class SubWindowResizeEdge {
#define X(name, t, b, r, l) name,
    SUB_WINDOW_RESIZE_EDGES(X)
#undef X
};

struct SubWindowResizeSides {
    bool top;
    bool bottom;
    bool right;
    bool left;
};

inline QString subWindowResizeEdgeName(SubWindowResizeEdge edge)
{
    switch (edge) {
// Each row becomes a case that returns the row's name as text, so topLeft gives "topLeft".
#define X(name, t, b, r, l)         \
    case SubWindowResizeEdge::name: \
        return QStringLiteral(#name);
        SUB_WINDOW_RESIZE_EDGES(X)
#undef X
    }
    // Reached only for a value outside the enum's rows.
    return {};
}

inline SubWindowResizeSides subWindowResizeSides(SubWindowResizeEdge edge)
{
    switch (edge) {
// Each row's four flags are returned in the struct's field order; bottomRight gives bottom and
// right true, top and left false.
#define X(name, t, b, r, l)         \
    case SubWindowResizeEdge::name: \
        return {t, b, r, l};
        SUB_WINDOW_RESIZE_EDGES(X)
#undef X
    }
    return {false, false, false, false};
}

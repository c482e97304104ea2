#pragma once

// A header's inline function that reaches around its port.
inline int inlineShown()
{
    return platformFFI().osBuildNumber();
}

#pragma once

#include <QString>

// Scroll bars, or panning with the pointer, when the picture is larger than
// its view.
enum class ScrollStyle { scrollbar,
                         scrollauto };

inline QString scrollStyleName(ScrollStyle s)
{
    return s == ScrollStyle::scrollbar ? QStringLiteral("ScrollStyle.scrollbar") : QStringLiteral("ScrollStyle.scrollauto");
}

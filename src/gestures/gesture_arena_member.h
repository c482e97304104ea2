#pragma once

// What takes part in a pointer's arena: it is told once, for each pointer
// it joined, whether it won or lost.
class GestureArenaMember {
public:
    virtual ~GestureArenaMember() = default;
    virtual void acceptGesture(int pointer) = 0;
    virtual void rejectGesture(int pointer) = 0;
};

enum class GestureDisposition {
    accepted,
    rejected
};

#pragma once

#include "observable.h"

// The home page's side list: the selected row and the row under the
// pointer (-1 for none). Views redraw on changed.
class LeftListItem {
public:
    int selected() const { return selected_; }
    int hover() const { return hover_; }
    void setHover(int index);
    void changeIndex(int index);

    rx::Observable<int> changed; // counts changes; listeners redraw

private:
    int selected_ = 0;
    int hover_ = -1;
};

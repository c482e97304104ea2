#pragma once

#include "observable.h"

#include <QString>
#include <QStringList>

// The chosen tab of the peer lists and the left Shift key for selecting
// several devices. No screen switches tabs or turns multiple selection on
// yet, so the tab keeps the remembered one.
class PeerTabModel {
public:
    // `storedTabIndex` is the local UI option "peer-tab-index".
    explicit PeerTabModel(const QString& storedTabIndex = {});

    // The stored text as a tab: not a decimal integer, or out of range, is 0.
    static int tabIndexFrom(const QString& stored);

    int tabIndex() const { return tabIndex_; }
    // The translate keys of the tabs, by index; 3 is the address book.
    const QStringList& tabTitles() const { return tabTitles_; }
    bool multiSelecting() const { return multiSelecting_; }
    void setMultiSelecting(bool on) { multiSelecting_ = on; }
    bool shiftHeld() const { return shiftHeld_; }

    // Stores a change; listeners hear of it only while multiple selection
    // is on, since nothing else shows the key.
    void setShiftDown(bool value);
    rx::RxInt changes {0};

private:
    QStringList tabTitles_;
    int tabIndex_ = 0;
    bool multiSelecting_ = false;
    bool shiftHeld_ = false;
};

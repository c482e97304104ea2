// The bridge, which defines what the root's header declares.
int bridgeValue() { return 1; }

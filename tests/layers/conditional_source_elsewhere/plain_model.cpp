// The library's source on every platform, without widgets.
int plainModelValue() { return 1; }

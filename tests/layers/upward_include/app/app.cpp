// The root, which may take the accessor's headers: it links them.
int appValue() { return 1; }

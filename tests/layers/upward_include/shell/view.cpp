// A view whose one source sees the root's header.
int viewValue() { return 1; }

// The bridge defines its accessor.
PlatformFFI& platformFFI()
{
    static PlatformFFI p;
    return p;
}

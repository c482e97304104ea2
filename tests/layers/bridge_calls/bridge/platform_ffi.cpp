// The bridge defines its accessor.
PlatformFFI& PlatformFFI::instance()
{
    static PlatformFFI p;
    return p;
}

PlatformFFI& platformFFI()
{
    return PlatformFFI::instance();
}

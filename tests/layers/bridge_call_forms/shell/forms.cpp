// A view that reaches around its port by ways that read as no call of the
// accessor: a declaration of its own, a key of its own, in parentheses,
// qualified.
PlatformFFI& platformFFI();
struct BridgeRootKey { };
int parenthesised() { return (platformFFI)().osBuildNumber(); }
int qualified() { return ::platformFFI().osBuildNumber(); }

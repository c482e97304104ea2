// The root may reach the bridge, by either spelling.
int bound() { return platformFFI().osBuildNumber(); }
int boundToo() { return PlatformFFI::instance().osBuildNumber(); }

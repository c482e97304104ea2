// The root may reach the bridge.
int bound() { return platformFFI().osBuildNumber(); }

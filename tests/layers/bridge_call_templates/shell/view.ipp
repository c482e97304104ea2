// A template's definitions, kept apart from its header, that reach around
// the port.
template <typename T>
int shownBuild()
{
    return platformFFI().osBuildNumber();
}

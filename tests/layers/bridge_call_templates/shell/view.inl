// An inline definition file that reaches around the port.
inline int inlineBuild()
{
    return platformFFI().osBuildNumber();
}

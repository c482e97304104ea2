// A template implementation file that reaches around the port.
template <typename T>
int templateBuild()
{
    return platformFFI().osBuildNumber();
}

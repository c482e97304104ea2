// A view that reaches around its port.
// platformFFI() in a comment is no call.
int shown()
{
    return platformFFI().osBuildNumber();
}

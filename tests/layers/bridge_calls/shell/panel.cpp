// A view that reaches around its port through the accessor's own member.
int panelShown()
{
    return PlatformFFI::instance().osBuildNumber();
}

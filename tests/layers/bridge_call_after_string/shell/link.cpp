// A view that reaches around its port on the line of a URL: the "//" in the
// string ends no line, while "platformFFI()" in a string is no call.
QString homePage()
{
    return QString("https://example.invalid/") + platformFFI().homeUrl();
}

QString named() { return QString("platformFFI()"); }

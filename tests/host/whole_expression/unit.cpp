// The linking library's own code: nothing of it matters here.
int outerValue()
{
    return 2;
}

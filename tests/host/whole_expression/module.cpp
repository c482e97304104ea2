// The whole program uses the inner library's code, so that its link takes
// the inner library in whichever way it comes.
int innerValue();

int moduleValue()
{
    return innerValue();
}

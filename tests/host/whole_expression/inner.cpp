// What the whole program uses of the library linked under an expression.
int innerValue()
{
    return 1;
}

// The cases of outside_text_cases.h, offscreen.
#include "outside_text_cases.h"

QTEST_MAIN(TestOutsideText)

// SupportTexts.cpp -- joined support texts.
#include "program/elements/SupportTexts.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "imaging/supports/Support_Bloc.h"

char* joinedSupportTexts(Support_Bloc* support, int first, int second)
{
    // Both texts come back owned and are freed at the end. The result is always a fresh
    // allocation, even when both are null. Example: "A" and null give a copy of "A"; "A" and "B"
    // give "A\nB".
    char* a = support->getText(first);
    char* b = support->getText(second);
    char* joined;
    if (a != nullptr && b != nullptr)
        joined = formatAllocated("%s\n%s", a, b);
    else if (a != nullptr)
        joined = duplicateString(a);
    else if (b != nullptr)
        joined = duplicateString(b);
    else
        joined = duplicateString("");
    free(a);
    free(b);
    return joined;
}

// VariableExpansion.cpp -- replacement of %NAME% references.
#include "foundation/VariableExpansion.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/StringArray.h"

// The value of a NUL-terminated name, or null when it has none.
static const char* lookUp(const char* name, const StringArray* names, const StringArray* values)
{
    if (names == nullptr)
        return getenv(name);
    size_t index = names->find(name, 0);
    if (values == nullptr || index >= names->getSize() || index >= values->getSize())
        return nullptr;
    return (*values)[index];
}

namespace {

// A text that grows by appending, at most to a size limit.
struct T_Growing
{
    char* text;
    size_t length;
    size_t capacity;
    size_t limit;
};

// False, with nothing appended, when the text would reach its limit.
bool append(T_Growing* out, const char* piece, size_t length)
{
    if (length >= out->limit - out->length)
        return false;
    if (out->length + length + 1 > out->capacity) {
        // Doubling keeps the appends linear in the final length.
        size_t capacity = out->capacity * 2;
        if (capacity < out->length + length + 1)
            capacity = out->length + length + 1;
        out->text = (char*)reallocMemory(out->text, capacity);
        out->capacity = capacity;
    }
    memcpy(out->text + out->length, piece, length);
    out->length += length;
    out->text[out->length] = '\0';
    return true;
}

}  // namespace

// The text is read once from left to right; each reference is looked up
// in a copy where its closing "%" is cut to a NUL.
char* expandVariables(const char* text, const StringArray* names, const StringArray* values,
                      bool* undefined, size_t sizeLimit)
{
    if (undefined != nullptr)
        *undefined = false;
    if (text == nullptr)
        return nullptr;
    char* copy = duplicateString(text);
    size_t length = strlen(copy);
    T_Growing out = { (char*)allocMemory(length + 1), 0, length + 1, sizeLimit };
    out.text[0] = '\0';
    char* from = copy;   // the part of the text not taken yet
    bool fits = true;
    for (;;) {
        char* open = strchr(from, '%');
        char* close = open != nullptr ? strchr(open + 1, '%') : nullptr;
        if (close == nullptr) {
            fits = append(&out, from, strlen(from));
            break;
        }
        fits = append(&out, from, (size_t)(open - from));
        if (fits && close == open + 1) {
            fits = append(&out, "%", 1);
            from = close + 1;
            if (!fits)
                break;
            continue;
        }
        if (!fits)
            break;
        *close = '\0';
        const char* value = lookUp(open + 1, names, values);
        if (value == nullptr) {
            char* message = formatAllocated(messageText(msgVariableUnknown), open + 1);
            free(copy);
            free(out.text);
            if (undefined != nullptr)
                *undefined = true;
            return message;
        }
        fits = append(&out, value, strlen(value));
        if (!fits)
            break;
        from = close + 1;
    }
    free(copy);
    if (!fits) {
        free(out.text);
        return nullptr;
    }
    return out.text;
}

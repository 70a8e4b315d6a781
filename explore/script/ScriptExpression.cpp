// ScriptExpression.cpp -- the expressions of expr and if, and the
// conditions of if.
#include "explore/script/ExploreCommands.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/ExploreMessages.h"
#include "explore/script/ScriptContext.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "foundation/TextScan.h"
#include "imaging/io/IO_Wrapper.h"

namespace {

// The order of this enum matters: every comparison comes from kEqual onward, which the text branch
// tests with op >= kEqual. kOperatorCount also serves as the "no such operator" result.
enum Operator { kPlus, kMinus, kTimes, kDivide, kMod, kNot, kOr, kAnd, kXor,
                kEqual, kNotEqual, kGreater, kGreaterEqual, kLess, kLessEqual, kOperatorCount };

// These spellings are indexed by Operator, so the two lists must keep the same order.
const char* const kOperators[kOperatorCount] = {
    "+", "-", "*", "/", "mod", "not", "or", "and", "xor", "=", "!=", ">", ">=", "<", "<=" };

// An exact, case-sensitive match against the spellings, so "MOD" is unknown. An unknown word gives
// kOperatorCount.
int findOperator(const char* word)
{
    for (int i = 0; i < kOperatorCount; ++i)
        if (strcmp(word, kOperators[i]) == 0)
            return i;
    return kOperatorCount;
}

// Fills the message with the argument and shows it with the current line's position. It returns
// false so that callers can return its result directly.
bool fail(ScriptContext* context, ExploreMessage id, const char* argument)
{
    char* text = formatAllocated(messageText(id), argument);
    context->showScriptError(text);
    free(text);
    return false;
}

// A whole signed decimal number, overflow refused.
bool readInteger(const char* word, int64_t* value)
{
    bool error = false;
    *value = parseSigned(word, &error);
    return !error;
}

// order only needs the right sign. default stands for kLessEqual. The result is 1 or 0.
int compareResult(int order, int op)
{
    switch (op) {
    case kEqual: return order == 0;
    case kNotEqual: return order != 0;
    case kGreater: return order > 0;
    case kGreaterEqual: return order >= 0;
    case kLess: return order < 0;
    default: return order <= 0;
    }
}

}  // namespace

// One word must be an integer. Two words are an operator and its operand, and three are left,
// operator, right. For example, "7 - 10" gives -3, and "- 5" computes 0 - 5.
bool evaluateExpression(ScriptContext* context, const char* name, const StringArray& words,
                        int64_t* result)
{
    size_t count = words.getSize();
    if (count == 1) {
        if (!readInteger(words[0], result)) {
            context->showScriptError(messageText(msgExploreSimpleExpression));
            return false;
        }
        return true;
    }
    // Any other word count is refused, and the message names the command (expr or if).
    if (count != 2 && count != 3)
        return fail(context, msgExploreWrongExpression, name);

    bool unary = count == 2;
    const char* left = unary ? "" : words[0];
    const char* opWord = unary ? words[0] : words[1];
    const char* right = unary ? words[1] : words[2];
    int op = findOperator(opWord);
    int64_t a = 0;
    int64_t b = 0;
    // A unary expression has no left side to check, so only its operand decides between integer
    // and text.
    bool leftInteger = unary || readInteger(left, &a);
    bool rightInteger = readInteger(right, &b);

    if (unary) {
        // Only +, - and not take one operand. A known binary operator gets a different message
        // from an unknown word.
        if (op != kPlus && op != kMinus && op != kNot) {
            if (op != kOperatorCount)
                return fail(context, msgExploreNotUnary, opWord);
            return fail(context, msgExploreOperatorUnknown, opWord);
        }
        // A unary operand that is not an integer is refused here, so the empty left side never
        // reaches the text comparison.
        if (!rightInteger)
            return fail(context, msgExploreIntegerOnly, opWord);
    } else {
        if (op == kNot)
            return fail(context, msgExploreNotBinary, opWord);
        if (op == kOperatorCount)
            return fail(context, msgExploreOperatorUnknown, opWord);
    }

    // If either side is not an integer, both are compared as texts. For example, "10 = abc"
    // compares "10" with "abc" and gives 0.
    if (!leftInteger || !rightInteger) {
        // Texts: "-" orders them, the comparisons compare them.
        int order = strcmp(left, right);
        // The result is reduced to -1, 0 or 1, so "abc - abd" yields exactly -1.
        order = order < 0 ? -1 : order > 0 ? 1 : 0;
        if (op == kMinus) {
            *result = order;
            return true;
        }
        if (op >= kEqual) {
            *result = compareResult(order, op);
            return true;
        }
        return fail(context, msgExploreIntegerOnly, opWord);
    }

    // A result outside 64 bits is refused, as a division by 0 is: a wrapped
    // value would be a wrong answer given as a right one.
    bool overflow = false;
    switch (op) {
    // A unary + or - has a = 0 here, so "- 5" becomes 0 - 5. Negating the smallest 64-bit value is
    // caught as an overflow.
    case kPlus: overflow = __builtin_add_overflow(a, b, result); break;
    case kMinus: overflow = __builtin_sub_overflow(a, b, result); break;
    case kTimes: overflow = __builtin_mul_overflow(a, b, result); break;
    case kDivide:
    case kMod:
        if (b == 0) {
            context->showScriptError(messageText(msgExploreDivisionByZero));
            return false;
        }
        // The machine's division traps on the one quotient outside the
        // range; its remainder, 0, is in range.
        if (b == -1 && op == kMod)
            *result = 0;
        else if (b == -1)
            overflow = __builtin_sub_overflow((int64_t)0, a, result);
        else
            *result = op == kDivide ? a / b : a % b;
        break;
    // not yields 1 for a zero operand and 0 for any other value.
    case kNot: *result = b == 0; break;
    // The logical operators treat any nonzero value as true and yield 0 or 1.
    case kOr: *result = a != 0 || b != 0; break;
    case kAnd: *result = a != 0 && b != 0; break;
    case kXor: *result = (a != 0) != (b != 0); break;
    default: *result = compareResult(a < b ? -1 : a > b ? 1 : 0, op); break;
    }
    if (overflow) {
        context->showScriptError(messageText(msgExploreIntegerOverflow));
        return false;
    }
    return true;
}

namespace {

// evaluateCondition relies on index 0 being error and index 1 being defined. The rest are file
// tests in pairs: e asks the explored driver and s asks the host tree.
const char* const kConditions[] = {
    "error", "defined", "eexist", "sexist", "efile", "sfile", "edir", "sdir", "elink", "slink",
    "esocket", "ssocket", "epipe", "spipe", "eblock", "sblock", "echar", "schar" };
const size_t kConditionCount = sizeof(kConditions) / sizeof(kConditions[0]);

// The file type a file condition asks for, -1 for exist.
int conditionType(const char* word)
{
    // The e or s prefix is skipped, so "sdir" is matched as "dir".
    const char* kind = word + 1;
    if (strcmp(kind, "exist") == 0) return -1;
    if (strcmp(kind, "file") == 0) return IO_DirEntry::kFileRegular;
    if (strcmp(kind, "dir") == 0) return IO_DirEntry::kFileDirectory;
    if (strcmp(kind, "link") == 0) return IO_DirEntry::kFileSymLink;
    if (strcmp(kind, "block") == 0) return IO_DirEntry::kFileBlockDevice;
    if (strcmp(kind, "char") == 0) return IO_DirEntry::kFileCharDevice;
    if (strcmp(kind, "pipe") == 0) return IO_DirEntry::kFileFifo;
    // Among the listed conditions, only the socket pair reaches this line.
    return IO_DirEntry::kFileSocket;
}

// The next word of *text (owned) and the text after it, or null.
char* takeWord(const char** text)
{
    // At the end of the text the result is null and *text is left unchanged.
    const char* p = skipBlanks(*text);
    if (*p == '\0')
        return nullptr;
    const char* end = p;
    while (*end != '\0' && *end != ' ' && *end != '\t')
        ++end;
    size_t length = (size_t)(end - p);
    char* word = (char*)allocMemory(length + 1);
    memcpy(word, p, length);
    word[length] = '\0';
    *text = end;
    return word;
}

}  // namespace

// An optional "not", then the condition, then the rest of the line as the command. The command
// runs only when the condition differs from negate. A skipped command counts as success.
bool ScriptContext::evaluateCondition(const char* arguments)
{
    const char* text = arguments;
    char* word = takeWord(&text);
    bool negate = false;
    if (word != nullptr && strcmp(word, "not") == 0) {
        negate = true;
        free(word);
        word = takeWord(&text);
    }
    if (word == nullptr) {
        showScriptError(messageText(msgExploreConditionMissing));
        return false;
    }

    bool condition = false;
    size_t which = 0;
    // If no name matches, which ends at kConditionCount and the word starts an expression instead.
    while (which < kConditionCount && strcmp(word, kConditions[which]) != 0)
        ++which;
    if (which == 0) {
        // error holds when the previous line failed.
        condition = lastSucceeded == 0;
    } else if (which < kConditionCount) {
        char* operand = takeWord(&text);
        if (operand == nullptr) {
            if (which == 1)
                showScriptError(messageText(msgExploreDefinedSyntax));
            else
                fail(this, msgExploreFileConditionSyntax, word);
            free(word);
            return false;
        }
        if (which == 1) {
            // A variable set to an empty value still counts as defined.
            condition = variableValue(operand) != nullptr;
        } else {
            IO_DirEntry::T_FileType type = IO_DirEntry::kFileOther;
            // A failed lookup leaves known false, so every file test is false for a missing path.
            bool known = word[0] == 'e' ? ((IO_Driver*)driver)->getFileType(operand, &type)
                                        : IO_Wrapper::getFileType(operand, &type);
            int wanted = conditionType(word);
            // For exist, wanted is -1 and any file type is accepted.
            condition = known && (wanted < 0 || (int)type == wanted);
        }
        free(operand);
    } else {
        StringArray words;
        words.add(word);
        // After a unary operator, the next word is its operand. A missing operand becomes "",
        // which then fails as "not an integer".
        if (strcmp(word, "not") == 0 || strcmp(word, "-") == 0 || strcmp(word, "+") == 0) {
            char* operand = takeWord(&text);
            words.add(operand != nullptr ? operand : "");
            free(operand);
        } else {
            // The next word is only peeked at. It is consumed only when it is a binary operator.
            // For example, in "if 3 > 2 echo yes" the words are 3, > and 2, while in "if 1 echo
            // yes" only 1 is taken and "echo yes" stays as the command.
            const char* after = text;
            char* next = takeWord(&after);
            if (next != nullptr && findOperator(next) < kOperatorCount && strcmp(next, "not") != 0) {
                text = after;
                words.add(next);
                char* operand = takeWord(&text);
                if (operand != nullptr)
                    words.add(operand);
                // Without it, the two words make a unary expression whose
                // operator is the first.
                free(operand);
            }
            free(next);
        }
        int64_t value = 0;
        if (!evaluateExpression(this, "if", words, &value)) {
            free(word);
            return false;
        }
        condition = value != 0;
    }
    free(word);

    // The command is whatever follows the condition's words. It is required even when the
    // condition makes it skipped.
    const char* command = skipBlanks(text);
    if (*command == '\0') {
        showScriptError(messageText(msgExploreCommandMissing));
        return false;
    }
    // For example, in "if not error ls" after a successful line, condition is false and negate is
    // true, so ls runs.
    if (condition == negate)
        return true;
    return executeCommand(this, command);
}

// ChooseElement.cpp -- the walk through the support tree, and the choice
// of a support with its filesystem driver.
#include "program/elements/ElementChoice.h"

#include <cstdlib>

#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/BasicArray.h"
#include "foundation/FormatAllocated.h"
#include "foundation/StringArray.h"
#include "foundation/UserInterface.h"
#include "foundation/UserMessages.h"
#include "imaging/io/DriverManager.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/supports/Root_Support_Bloc.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/base/ProgramMessages.h"
#include "program/elements/SupportTexts.h"

// Adds bits to the mask the walk passes through: bit 3 adds bit 8; bit 0 or 4 adds bits 1 and 5;
// bit 5 or 6, including a bit 5 just added, adds bit 9. kAllKinds is returned unchanged. Example:
// mask 0x1 becomes 0x223.
int expandKindMask(int mask)
{
    if (mask == kAllKinds)
        return mask;
    if (mask & (1 << 3))
        mask |= 1 << 8;
    if (mask & ((1 << 0) | (1 << 4)))
        mask |= (1 << 1) | (1 << 5);
    if (mask & ((1 << 5) | (1 << 6)))
        mask |= 1 << 9;
    return mask;
}

static bool inMask(int mask, const Support_Bloc* support)
{
    uint32_t kind = support->getIdentity().kind;
    // The bound keeps the shift inside an int; a kind of 31 or more matches only kAllKinds.
    return mask == kAllKinds || (kind < 31 && (mask & (1 << kind)) != 0);
}

static void releaseAll(Support_Bloc::T_SupportList& list)
{
    for (size_t i = 0; i < list.getSize(); ++i)
        list[i]->release(0);
    list.removeAll();
}

// Invariant: every support on the stack and current hold one use taken by
// this walk; leaving gives them all back except the result's.
Support_Bloc* chooseElement(Support_Bloc* parent, int mask, const char* title, bool* cancelled,
                            bool* byOptions, const char* help, const char** reason,
                            int wantedType)
{
    UserInterface* ui = currentUserInterface;
    if (cancelled != nullptr)
        *cancelled = false;
    if (reason != nullptr)
        *reason = nullptr;
    bool chosenByOptions = false;
    int walkMask = expandKindMask(mask);
    // The starting level holds one use, either acquired from the parent or given by
    // getRootSupport, as the invariant needs.
    Support_Bloc* current = parent != nullptr ? parent->acquire(0)
                                              : Root_Support_Bloc::getRootSupport();
    BasicArray<Support_Bloc*, Support_Bloc* const> stack;
    bool userCancelled = false;

    for (;;) {
        bool options = false;
        // Children outside the widened mask are released at once; the rest keep their use until
        // they are entered or dropped.
        Support_Bloc::T_SupportList all = current->listChildren(&options);
        Support_Bloc::T_SupportList children;
        for (size_t i = 0; i < all.getSize(); ++i) {
            if (inMask(walkMask, all[i]))
                children.add(all[i]);
            else
                all[i]->release(0);
        }
        Support_Bloc* entered = nullptr;
        if (options) {
            // The options named a child: it is that one or nothing, never
            // the level above in its place, unless the caller wants that
            // level whole (a disk whose partition to mark the options name:
            // the caller reads the partition from the options itself).
            chosenByOptions = true;
            if (children.getSize() == 1) {
                entered = children[0];
                children.removeAll();
            } else if (children.getSize() == 0 && all.getSize() == 1 && stack.getSize() > 0
                       && inMask(mask, current)) {
                break;
            } else {
                releaseAll(children);
                current->release(0);
                current = nullptr;
                break;
            }
        } else if (children.getSize() == 0) {
            // A support without children is the end of the walk.
            break;
        } else {
            StringArray rows;
            for (size_t i = 0; i < children.getSize(); ++i) {
                char* row = children[i]->getTextOrEmpty(1);
                rows.add(row);
                free(row);
            }
            char* text = joinedSupportTexts(current, 8, 9);
            // Cancel is offered only when the caller can receive it, and back only below the
            // starting level.
            ui->openListChoice(title, text, rows, cancelled != nullptr, stack.getSize() > 0, help);
            bool cancel = false;
            bool back = false;
            long row = ui->getListChoice(&cancel, &back);
            ui->closeListChoice();
            free(text);
            if (cancel) {
                releaseAll(children);
                current->release(0);
                current = nullptr;
                userCancelled = true;
                break;
            }
            if (back) {
                releaseAll(children);
                current->release(0);
                // The popped parent's use passes to current, so the invariant holds without a new
                // acquire.
                current = stack[stack.getSize() - 1];
                stack.remove(stack.getSize() - 1);
                continue;
            }
            // A row outside the children shows the same level again.
            if (row < 0 || (size_t)row >= children.getSize()) {
                releaseAll(children);
                continue;
            }
            entered = children[(size_t)row];
            children.remove((size_t)row);
        }
        releaseAll(children);
        stack.add(current);
        current = entered;
        // Reaching the wanted support type ends the walk without listing that support's children.
        if (wantedType >= 0 && current->getIdentity().kind == (uint32_t)wantedType)
            break;
    }

    // Only the ancestors are released; current keeps its use for the caller.
    for (size_t i = 0; i < stack.getSize(); ++i)
        stack[i]->release(0);
    if (cancelled != nullptr)
        *cancelled = userCancelled;
    if (byOptions != nullptr)
        *byOptions = chosenByOptions;

    const char* refusal = nullptr;
    if (current != nullptr) {
        bool wanted = wantedType >= 0 && current->getIdentity().kind == (uint32_t)wantedType;
        // The conflict test comes before the mask test, and the test against the wanted type, so
        // "in use" wins. Any refusal releases current and returns null with the reason.
        if (SupportBlocManager::conflicts(current, false))
            refusal = messageText(msgChoiceSupportInUse);
        else if (!inMask(mask, current) && !wanted)
            refusal = messageText(chosenByOptions ? msgChoiceOptionsDoNotAllow
                                                  : msgChoiceCannotTreat);
        if (refusal != nullptr) {
            current->release(0);
            current = nullptr;
        }
    } else if (!userCancelled) {
        // A null result without a user cancel comes from options that name no usable child.
        refusal = messageText(chosenByOptions ? msgChoiceOptionsDoNotAllow : msgChoiceCannotTreat);
    }
    if (reason != nullptr)
        *reason = refusal;
    return current;
}

// Chooses with no wanted type (-1), then looks for a filesystem driver for the support. Errors are
// shown here, and null is returned on failure.
IO_Driver* chooseAndMountElement(Support_Bloc* parent, int mask, bool fullSupport,
                                 const char* title, bool* cancelled, bool* byOptions,
                                 const char* help)
{
    bool userCancelled = false;
    const char* reason = nullptr;
    Support_Bloc* support =
        chooseElement(parent, mask, title, &userCancelled, byOptions, help, &reason, -1);
    if (cancelled != nullptr)
        *cancelled = userCancelled;
    if (support == nullptr) {
        if (!userCancelled && reason != nullptr)
            showError(reason);
        return nullptr;
    }
    IO_Driver* driver = DriverManager::findDriverForSupport(support, fullSupport, nullptr);
    // A driver that reports no support through Driver::supportOf is released and treated as if
    // none were found.
    if (driver != nullptr && Driver::supportOf(driver) == nullptr) {
        driver->release();
        driver = nullptr;
    }
    if (driver == nullptr) {
        const char* reason = support->getOpenRefusal();
        showError(reason != nullptr ? reason : messageText(msgChoiceCannotTreat));
    }
    // The use that chooseElement gave is returned whether or not a driver was found.
    support->release(0);
    return driver;
}

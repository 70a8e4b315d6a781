// EditorKeys.h -- feeding keys to the text views of the editor tests.
#ifndef TARVELKIT_TESTS_SUPPORT_EDITOR_KEYS_H
#define TARVELKIT_TESTS_SUPPORT_EDITOR_KEYS_H

#include <string>

#include "support/ToolkitScreen.h"
#include "tui/editor/EditText.h"

// Hands one key to the object; true when it was consumed.
inline bool press(ObjetEcran& object, int32_t key, int32_t modifiers = 0)
{
    Evenement event = keyEvent(key);
    event.modifiers = modifiers;
    object.handleEvent(&event);
    return event.kind == Evenement::kNone;
}

inline int32_t ctrl(char letter)
{
    return kKeyCtrlA + (letter - 'A');
}

// Types each character of text as a key.
inline void typeKeys(ObjetEcran& object, const std::string& text)
{
    for (unsigned char c : text)
        press(object, c == '\n' ? kKeyEnter : (int32_t)c);
}

// The whole text of an edit text.
inline std::string textOf(EditText& view)
{
    char* text = view.getText();
    std::string result = text != nullptr ? text : "<null>";
    free(text);
    return result;
}

#endif

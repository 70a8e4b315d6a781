// Bouton.h -- a push button: a hot key, Space or Enter with the focus, or a
// click turns into the button's command event.
#ifndef TARVELKIT_TUI_WIDGETS_BOUTON_H
#define TARVELKIT_TUI_WIDGETS_BOUTON_H

#include <cstddef>
#include <cstdint>

#include "tui/toolkit/ObjetEcran.h"

class Bouton : public ObjetEcran
{
public:
    // The label is copied (null allowed); hotLetter is the index of the
    // byte of the label shown as the hot letter.
    Bouton(int32_t command, const char* label, bool hotKeyActive, int32_t hotKey, size_t hotLetter,
           const ZoneEcran& zone, CouleursEcran* colours);
    ~Bouton() override;

    const char* getLabel() const { return label; }
    int32_t getCommand() const { return command; }
    bool isPressed() const { return pressed; }

    void takeFocus(int entry) override;
    void loseFocus() override;
    void enable() override;
    void disable() override;
    void draw() override;
    void handleEvent(Evenement* event) override;

private:
    // Sizes from a label of n cells.
    void sizeFromLabel(uint32_t labelWidth);
    void drawLabel();
    // A press held with the left button: follows the events that come in
    // without waiting until it ends.
    void trackPress(Evenement* event);
    void release();

    char* label;
    size_t hotLetter;
    int32_t command;
    int32_t hotKey;
    bool hotKeyActive;
    bool pressed;
};

#endif

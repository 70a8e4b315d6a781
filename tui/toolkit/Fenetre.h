// Fenetre.h -- a window: a content below a title line, on a background of
// its own colours, with no frame (its edges are margins of background). It
// saves what it covers when first drawn and puts it back when hidden, and
// turns keys into commands through its key table.
#ifndef TARVELKIT_TUI_TOOLKIT_FENETRE_H
#define TARVELKIT_TUI_TOOLKIT_FENETRE_H

#include <cstdint>

#include "foundation/BasicArray.h"
#include "tui/toolkit/GroupeContainer.h"

class Fenetre : public GroupeContainer
{
public:
    // A key and the command it becomes.
    struct T_CommandeAssocieeATouche
    {
        int32_t command;
        int32_t key;
    };

    // The title is copied (null: none); the content and colours are owned.
    // The empty rectangle gives a window sized by its title and content,
    // centred on both axes.
    Fenetre(const char* title, ObjetEcran* content, const ZoneEcran& zone, CouleursEcran* colours);
    ~Fenetre() override;

    // Binds a key to a nonzero command, replacing its former one; command 0
    // removes the key's entry.
    void setKeyCommand(int32_t command, int32_t key);
    // False when the key is not bound.
    bool findKeyCommand(int32_t key, int32_t* command) const;
    void drawTitle(bool focused, bool enabled);
    // Runs the window until a command ends it; returns its number.
    int32_t runModal() { return runEventLoop(); }

    void placeHorizontally(int column, int width) override;
    void placeVertically(int line, int height) override;
    uint32_t getMinWidth() override;
    uint32_t getMinHeight() override;
    uint32_t getMaxWidth() override;
    uint32_t getMaxHeight() override;
    uint32_t getPreferredWidth() override;
    uint32_t getPreferredHeight() override;
    void takeFocus(int entry) override;
    void loseFocus() override;
    bool isEnabled() override;
    void enable() override;
    void disable() override;
    void draw() override;
    void hide() override;
    void handleEvent(Evenement* event) override;
    void placeContentVertically() override;

private:
    void dropSavedBackground();
    // The line the title takes (1 with a title, else 0).
    int titleLines() const { return title != nullptr ? 1 : 0; }

    char* title;
    // Cells under the window, taken at the first draw after a placement.
    void* savedBackground;
    BasicArray<T_CommandeAssocieeATouche, T_CommandeAssocieeATouche const> keyTable;
    bool fixedSize;
};

#endif

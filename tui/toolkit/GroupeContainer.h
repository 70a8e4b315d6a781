// GroupeContainer.h -- a screen object around exactly one inner object, its
// content, to which it passes focus, enabling, drawing, events and the
// child operations.
#ifndef TARVELKIT_TUI_TOOLKIT_GROUPE_CONTAINER_H
#define TARVELKIT_TUI_TOOLKIT_GROUPE_CONTAINER_H

#include "tui/toolkit/Container.h"

class GroupeContainer : public Container
{
public:
    // Owns the content (null allowed). With a real rectangle the content
    // is placed at once.
    GroupeContainer(ObjetEcran* content, const ZoneEcran& zone, CouleursEcran* colours);
    ~GroupeContainer() override;

    void placeHorizontally(int column, int width) override;
    void placeVertically(int line, int height) override;
    void resetPlacement() override;
    void takeFocus(int entry) override;
    void loseFocus() override;
    bool isEnabled() override;
    bool isChildEnabled(ObjetEcran* object) override;
    bool giveFocusToChild(ObjetEcran* object, int entry) override;
    bool removeFocusFromChild(ObjetEcran* object, bool keepOwnFocus) override;
    ObjetEcran* getFocusedObject() override;
    bool enableChild(ObjetEcran* object) override;
    bool disableChild(ObjetEcran* object) override;
    void disable() override;
    void setShown(bool shown) override;
    void draw() override;
    void hide() override;
    void handleEvent(Evenement* event) override;
    bool addChild(ObjetEcran* child) override;
    bool removeChild(ObjetEcran* child) override;
    ObjetEcran* getChild(size_t index) override;
    size_t getChildCount() override;

    virtual ObjetEcran* getContent();
    // The content inside the own width (height), within its margins when
    // they fit.
    virtual void placeContentHorizontally();
    virtual void placeContentVertically();

protected:
    // A content's place on one axis: after its leading margin with the
    // own length less both margins when that holds its minimum, else over
    // the whole length from start.
    static void placeInside(int own, int start, uint32_t minimum, int before, int after,
                            int* position, int* length);
    // The content as a container, or null: child operations go there.
    Container* contentContainer();

    ObjetEcran* content;
};

#endif

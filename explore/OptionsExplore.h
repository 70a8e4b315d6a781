// OptionsExplore.h -- the options of exploration: the script run first.
#ifndef TARVELKIT_EXPLORE_OPTIONS_EXPLORE_H
#define TARVELKIT_EXPLORE_OPTIONS_EXPLORE_H

class OptionsExplore
{
public:
    virtual ~OptionsExplore() {}

    // The "explore_script=" name kept by the options (not a copy), or null.
    virtual const char* getExploreScript() = 0;
};

#endif

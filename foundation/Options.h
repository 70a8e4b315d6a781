// Options.h -- root of the options object's interfaces and the global
// pointer through which every module reaches the options.
#ifndef TARVELKIT_FOUNDATION_OPTIONS_H
#define TARVELKIT_FOUNDATION_OPTIONS_H

// A module reaches the interface it needs through optionsAs; with no options object (null), it behaves as without
// options: nothing forced, nothing chosen, nothing recorded.
class Options
{
public:
    Options() {}
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    // Clears currentOptions when it is this object.
    virtual ~Options();

    // Asks the program to offer an options file after the operation: the
    // options named an element that could not be used and the user chose
    // another one.
    virtual void setOfferOptionsFile() = 0;
};

// The one options object of the run, or null.
extern Options* currentOptions;

// The interface T of the options object; null when there is no options
// object or it lacks T, and the caller then behaves as without options.
template <class T>
T* optionsAs()
{
    return dynamic_cast<T*>(currentOptions);
}

#endif

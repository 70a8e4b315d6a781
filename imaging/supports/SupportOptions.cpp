// SupportOptions.cpp -- the option interfaces of the supports.
#include "imaging/supports/SupportOptions.h"

#include "program/Options.h"
#include "program/OptionsFluxBloc.h"
#include "program/OptionsIowrap.h"
#include "program/OptionsSupportBloc.h"

OptionsSupportBloc* supportOptions()
{
    // dynamic_cast gives null both when currentOptions is null and when the object lacks the
    // interface, so callers need one test.
    return dynamic_cast<OptionsSupportBloc*>(currentOptions);
}

OptionsFluxBloc* fluxBlocOptions()
{
    return dynamic_cast<OptionsFluxBloc*>(currentOptions);
}

OptionsIowrap* iowrapOptions()
{
    return dynamic_cast<OptionsIowrap*>(currentOptions);
}

bool forceOption()
{
    OptionsSupportBloc* options = supportOptions();
    // With no support interface in the options, the switch counts as off.
    return options != nullptr && options->getForce();
}

// SupportOptions.h -- the option interfaces that the supports read and
// record their choices in, reached from the options object of the run.
#ifndef TARVELKIT_IMAGING_SUPPORTS_SUPPORT_OPTIONS_H
#define TARVELKIT_IMAGING_SUPPORTS_SUPPORT_OPTIONS_H

class OptionsFluxBloc;
class OptionsIowrap;
class OptionsSupportBloc;

// Each is null when there is no options object or it lacks the interface;
// the caller then behaves as without options.
OptionsSupportBloc* supportOptions();
OptionsFluxBloc* fluxBlocOptions();
OptionsIowrap* iowrapOptions();

// The -force switch; false without options.
bool forceOption();

#endif

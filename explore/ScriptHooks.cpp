// ScriptHooks.cpp -- storage of the program's services for exploration.
#include "explore/ScriptHooks.h"

T_ScriptHooks scriptHooks = { nullptr, nullptr, nullptr };

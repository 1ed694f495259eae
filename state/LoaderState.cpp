/*
 * Provides the one object behind the header's extern declaration, shared by every includer.
 */
#include "LoaderState.h"

LoaderState loaderState;

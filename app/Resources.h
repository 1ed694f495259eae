// The loader's resource module: dialog templates, strings and icons.
#pragma once

#include "../platform/windows/afxwin.h"

const ResourceModule& LoaderResources();

// Links the resource module in and registers the control classes, for programs that
// build the loader's windows without running the application object (tests, tools).
void UseLoaderResources();

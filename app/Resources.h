// The loader's resource module: dialog templates, strings and icons.
#pragma once

#include "../platform/afxwin.h"

const ResourceModule& LoaderResources();

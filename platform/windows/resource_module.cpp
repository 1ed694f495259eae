/*
 * Keeps the one resource module that look-ups read, and finds its dialog templates and strings by
 * id; with no module set they find nothing.
 */
#include "resource_module.h"

namespace {
const ResourceModule* resourceModule = nullptr;
} // namespace

void AfxSetResourceModule(const ResourceModule* module) {
    resourceModule = module;
}

const ResourceModule* AfxGetResourceModule() {
    return resourceModule;
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    if (resourceModule == nullptr) {
        return nullptr;
    }
    const auto found = resourceModule->dialogs.find(id);
    // Points into the module's own table, so it is valid only as long as that is.
    return found != resourceModule->dialogs.end() ? &found->second : nullptr;
}

BOOL LoadModuleString(UINT id, std::wstring& text) {
    if (resourceModule == nullptr) {
        return FALSE;
    }
    const auto found = resourceModule->strings.find(id);
    if (found == resourceModule->strings.end()) {
        return FALSE;
    }
    text = found->second;
    return TRUE;
}

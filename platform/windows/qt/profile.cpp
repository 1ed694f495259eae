// The user's settings in Qt's native format for the user: on Linux an INI file,
// <configuration folder>/<registry key>/<application name>.conf, where the configuration
// folder is $XDG_CONFIG_HOME or ~/.config. A section is a group of the file.
#include "../application_run.h"

#include <QSettings>

namespace {

QString Text(const wchar_t* text) {
    return QString::fromWCharArray(text);
}

// Opened for each call, as the registry key is, so that every call sees what the one
// before it wrote.
std::unique_ptr<QSettings> ProfileSettings(const std::wstring& registryKey) {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromStdWString(registryKey),
                                       QString::fromStdWString(ApplicationName()));
}

} // namespace

std::wstring CWinApp::GetProfileStringW(const wchar_t* section, const wchar_t* entry,
                                        const wchar_t* defaultValue) {
    const std::wstring fallback = defaultValue != nullptr ? defaultValue : L"";
    if (registryKey.empty() || section == nullptr || entry == nullptr) {
        return fallback;
    }
    const auto settings = ProfileSettings(registryKey);
    settings->beginGroup(Text(section));
    const QVariant value = settings->value(Text(entry));
    return value.isValid() ? value.toString().toStdWString() : fallback;
}

// As the framework does: no entry removes the section, no value removes the entry.
BOOL CWinApp::WriteProfileStringW(const wchar_t* section, const wchar_t* entry,
                                  const wchar_t* value) {
    if (registryKey.empty() || section == nullptr) {
        return FALSE;
    }
    const auto settings = ProfileSettings(registryKey);
    if (entry == nullptr) {
        settings->remove(Text(section));
    } else {
        settings->beginGroup(Text(section));
        if (value == nullptr) {
            settings->remove(Text(entry));
        } else {
            settings->setValue(Text(entry), Text(value));
        }
        settings->endGroup();
    }
    settings->sync();
    return settings->status() == QSettings::NoError ? TRUE : FALSE;
}

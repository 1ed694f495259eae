// The user's settings in Qt's native format for the user: on Linux an INI file,
// <configuration folder>/<registry key>/<application name>.conf, where the configuration
// folder is $XDG_CONFIG_HOME or ~/.config. A section is a group of the file.
#include "../application_run.h"
#include "../profile_store.h"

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

std::optional<std::wstring> ReadProfileEntry(const std::wstring& registryKey,
                                             const wchar_t* section, const wchar_t* entry) {
    const auto settings = ProfileSettings(registryKey);
    settings->beginGroup(Text(section));
    const QVariant value = settings->value(Text(entry));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdWString();
}

bool WriteProfileEntry(const std::wstring& registryKey, const wchar_t* section,
                       const wchar_t* entry, const wchar_t* value) {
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
    return settings->status() == QSettings::NoError;
}

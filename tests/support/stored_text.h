#pragma once

#include "settings_store.h"

#include <QString>
#include <QStringView>

namespace velkor::test {

// What a later reader of the file finds for one of the four keys: its text,
// or absent when it has no line or holds no text.
inline QString storedText(const QString &filePath, QStringView key, const QString &absent)
{
    const SettingsSnapshot stored = SettingsStore(filePath).snapshot();
    for (const settings_values::Key &each : settings_values::kKeys) {
        if (each.name == key) {
            const settings_values::StoredValue &value = stored.*each.value;
            return value.kind == settings_values::StoredValue::Kind::Text ? value.text : absent;
        }
    }
    return absent;
}

} // namespace velkor::test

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
    const settings_values::StoredValue *value = key == u"Tp"       ? &stored.top
                                                : key == u"Lf"     ? &stored.left
                                                : key == u"Henhou" ? &stored.method
                                                : key == u"Shosho" ? &stored.rounding
                                                                   : nullptr;
    return value && value->kind == settings_values::StoredValue::Kind::Text ? value->text : absent;
}

} // namespace velkor::test

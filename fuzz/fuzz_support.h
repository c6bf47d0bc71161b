#pragma once

// What every fuzz target shares: a reader over the input bytes, the locale
// chosen by them, and a check that stops the run with a readable message.

#include "exact_decimal.h"
#include "locale_number.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace velkor::fuzz {

// The input as a sequence: fixed-size choices first, then texts.
class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool isEmpty() const { return m_pos >= m_size; }

    // The next byte, 0 once the input is used up.
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : std::uint8_t(0); }

    // The next two bytes, high byte first.
    unsigned word()
    {
        const unsigned high = byte();
        return high << 8 | byte();
    }

    // Everything up to the next separator byte (or the end), the separator
    // itself consumed and not included.
    QByteArray bytesUntil(std::uint8_t separator)
    {
        const std::size_t start = m_pos;
        while (m_pos < m_size && m_data[m_pos] != separator) {
            ++m_pos;
        }
        QByteArray bytes(reinterpret_cast<const char *>(m_data + start),
                         static_cast<qsizetype>(m_pos - start));
        if (m_pos < m_size) {
            ++m_pos;
        }
        return bytes;
    }

    QString textUntil(std::uint8_t separator) { return QString::fromUtf8(bytesUntil(separator)); }

    QString rest()
    {
        const auto *start = reinterpret_cast<const char *>(m_data + m_pos);
        const auto length = static_cast<qsizetype>(m_size - m_pos);
        m_pos = m_size;
        return QString::fromUtf8(start, length);
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Every locale Qt knows, in Qt's order; built once.
inline const QList<QLocale> &allLocales()
{
    static const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    return locales;
}

// The readers for one locale, built the first time that locale comes up:
// building all of them up front would make every run start slowly.
inline const LocaleNumbers &numbersFor(unsigned selector)
{
    static std::vector<std::unique_ptr<LocaleNumbers>> cache(
        static_cast<std::size_t>(allLocales().size()));
    const std::size_t index = selector % cache.size();
    if (!cache[index]) {
        cache[index] = std::make_unique<LocaleNumbers>(allLocales().at(qsizetype(index)));
    }
    return *cache[index];
}

inline std::string describe(const QString &text)
{
    // Code points in hex as well: many of the texts that matter are
    // invisible (bidi marks, narrow no-break spaces).
    QString shown = text;
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control) {
            c = u'?';
        }
    }
    std::string out = "\"" + shown.toStdString() + "\" [";
    const QList<uint> ucs4 = text.toUcs4();
    for (qsizetype i = 0; i < ucs4.size(); ++i) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%s%X", i == 0 ? "" : " ", ucs4[i]);
        out += hex;
    }
    return out + "]";
}

inline std::string describe(const ExactDecimal &value)
{
    return value.toString();
}

inline std::string describe(const std::string &text)
{
    return text;
}

// A broken property is a finding like a crash: report it and abort, which
// libFuzzer records as a crashing input.
[[noreturn]] inline void fail(const LocaleNumbers &numbers, const char *property,
                              const std::string &details)
{
    std::fprintf(stderr, "\nPROPERTY BROKEN: %s\n  locale %s (%s)\n  %s\n", property,
                 numbers.locale().name().toStdString().c_str(),
                 numbers.locale().bcp47Name().toStdString().c_str(), details.c_str());
    std::abort();
}

// details is a callable giving the text to print, so that nothing is
// formatted while the property holds.
template <typename Details>
inline void check(bool holds, const LocaleNumbers &numbers, const char *property,
                  const Details &details)
{
    if (!holds) {
        fail(numbers, property, details());
    }
}

} // namespace velkor::fuzz

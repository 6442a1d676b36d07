#pragma once

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <QDate>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTime>

#include "config/config_result.h"
#include "config/option_registry.h"
#include "config/word_lists.h"
#include "support/money.h"

namespace shopharvest {

// One value of an option, by its type: Int, Bool (also Set), Real, Text, Date, Time.
using TOptionValue = std::variant<int, bool, TMoney, QString, QDate, QTime>;

// Every option value and every word list, as one value. Copies share their data until one
// of them changes, so a copy is a cheap immutable snapshot that a worker may keep for its
// whole run while the main thread loads and saves. A single TSettings object is not for
// concurrent use; give each thread its own copy.
class TSettings
{
public:
    // Every option at its default (dates and times of the moment), every list empty.
    TSettings();

    int Int(TOption option) const;
    bool Bool(TOption option) const; // Bool and Set options
    TMoney Money(TOption option) const;
    double Real(TOption option) const;
    QString Text(TOption option) const;
    QDate Date(TOption option) const;
    QTime Time(TOption option) const;
    const TOptionValue& Value(TOption option) const;

    // The setters take the value as given; callers validate (the options page bounds its
    // controls, SetFromText checks the registry's range).
    void SetInt(TOption option, int value);
    void SetBool(TOption option, bool value);
    void SetMoney(TOption option, TMoney value);
    void SetText(TOption option, const QString& value);
    void SetDate(TOption option, QDate value);
    void SetTime(TOption option, QTime value);
    void SetValue(TOption option, const TOptionValue& value);

    // The value as the settings file holds it: "1"/"0", "12.5", "2024-05-06", "08:30:00".
    QString FormatValue(TOption option) const;
    // Strict reading of a value given by the user: the type and the range of the registry.
    // Refused leaves the value unchanged, and its text names the allowed values.
    TConfigStatus SetFromText(TOption option, QStringView text);

    const QStringList& List(TWordList list) const;
    void SetList(TWordList list, const QStringList& lines);
    const QStringList& TemplateList(TTemplateList list) const;
    void SetTemplateList(TTemplateList list, const QStringList& lines);

    // The default of an option given the other values (UDValiDate follows SaveDataType, the
    // template name follows OrderID).
    TOptionValue DefaultValue(TOption option) const;

    bool operator==(const TSettings& other) const;

private:
    struct TData
    {
        std::vector<TOptionValue> values;
        std::array<QStringList, kWordListCount> lists;
        std::array<QStringList, kTemplateListCount> templateLists;
    };

    TData& Detach();

    std::shared_ptr<const TData> m_data;
};

// Lenient reading of a value from the settings file: a decimal comma, other date and time
// separators, any non-zero integer as true. Nothing when the text is unreadable (the caller
// takes the default); numbers outside the registry's range are brought into it.
std::optional<TOptionValue> ParseStoredValue(const TOptionDef& def, QStringView text);
// The text of a value as the settings file holds it.
QString FormatStoredValue(const TOptionDef& def, const TOptionValue& value);

// The settings the running program uses: the main thread publishes a new value after a load
// or a save; any thread takes a snapshot and keeps it as long as it likes.
class TSharedSettings final
{
public:
    TSettings Snapshot() const;
    void Publish(const TSettings& settings);

private:
    mutable QMutex m_mutex;
    TSettings m_settings;
};

} // namespace shopharvest

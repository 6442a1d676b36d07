#include "support/json_reader.h"

#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

namespace shopharvest {

using namespace Qt::StringLiterals;

namespace {

using TJson = nlohmann::ordered_json;

// The value a SAX parse reads, built as the parser's own DOM reader builds it, that stops the
// parse at an object or array opened kJsonDepthLimit deep. (The parser's callback could refuse
// such values too, but it rescans a container's members at the end of each one it holds:
// quadratic in a long array.)
class TBoundedBuilder final
{
public:
    explicit TBoundedBuilder(TJson& root) : m_root(root) {}

    bool TooDeep() const { return m_tooDeep; }

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(TJson::number_integer_t value) { return Put(value); }
    bool number_unsigned(TJson::number_unsigned_t value) { return Put(value); }
    bool number_float(TJson::number_float_t value, const TJson::string_t&) { return Put(value); }
    bool string(TJson::string_t& value) { return Put(std::move(value)); }
    bool binary(TJson::binary_t& value) { return Put(TJson::binary(std::move(value))); }
    bool start_object(std::size_t) { return Open(TJson::object()); }
    bool key(TJson::string_t& name)
    {
        m_member = &(*m_open.back())[name];
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(TJson::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const TJson::exception&) { return false; }

private:
    // Places value where the document has it: the root, the member just named, or the end of
    // the open array.
    template <typename T> bool Put(T&& value)
    {
        Place(std::forward<T>(value));
        return true;
    }
    template <typename T> TJson& Place(T&& value)
    {
        if (m_open.empty())
            return m_root = TJson(std::forward<T>(value));
        TJson& container = *m_open.back();
        if (container.is_array())
            return container.emplace_back(std::forward<T>(value));
        return *m_member = TJson(std::forward<T>(value));
    }

    bool Open(TJson container)
    {
        if (qsizetype(m_open.size()) >= kJsonDepthLimit) {
            m_tooDeep = true;
            return false;
        }
        m_open.push_back(&Place(std::move(container)));
        return true;
    }

    bool Close()
    {
        m_open.pop_back();
        return true;
    }

    TJson& m_root;
    // The containers still open, outermost first. A container's place does not move while a
    // deeper one is open: values are only added to the innermost.
    std::vector<TJson*> m_open;
    TJson* m_member = nullptr; // the member of the innermost object named last
    bool m_tooDeep = false;
};

} // namespace

TResult<nlohmann::ordered_json, TJsonError> ParseJson(QStringView text, QStringView what)
{
    const QByteArray bytes = text.toUtf8();
    TJson json;
    TBoundedBuilder builder(json);
    const bool read = TJson::sax_parse(bytes.cbegin(), bytes.cend(), &builder);
    if (builder.TooDeep())
        return Fail(TJsonError::TooDeep, what.toString() + u"嵌套太深（超过 "_s +
                                             QString::number(kJsonDepthLimit) + u" 层），无法读取");
    if (!read)
        return Fail(TJsonError::Invalid, what.toString() + u"不是有效的 JSON，无法读取"_s);
    return json;
}

} // namespace shopharvest

#pragma once

namespace shopharvest {

class TItemDatabase;

// The cache of the marketplace's item properties: categories (ppcat), their attributes
// (ppattr) and the attributes' options (ppoption). The schema's first step creates the tables;
// the operations on them come with the property reader that fills them.
class TPropertyCache final
{
public:
    explicit TPropertyCache(TItemDatabase& database) : m_database(database) {}
    TPropertyCache(const TPropertyCache&) = delete;
    TPropertyCache& operator=(const TPropertyCache&) = delete;

    TItemDatabase& Database() const { return m_database; }

private:
    TItemDatabase& m_database;
};

} // namespace shopharvest

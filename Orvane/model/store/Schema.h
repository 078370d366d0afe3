#pragma once
// Schema descriptions of the stored entities and the versions of the store.
//
// Each entity struct answers schemaMetadata(): its attributes in declaration order (name, type,
// whether it may be absent, the initial value where it has one, the unique option on `id`)
// together with accessors that move the struct's members to and from AttributeValue. A schema
// version is the ordered list of entity shapes that a store written by that version holds;
// an older shape is the current one without the attributes it lacked then.

#include "Orvane/model/store/AttributeValue.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

namespace sql {
class NativeSelection;
// Reads the column of the selection's current row into the member, as the column's value
// would be assigned to it (StoreSql.h).
template <typename M> void readColumn(M& member, const NativeSelection& selection, int column);
} // namespace sql

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::text;
    bool optional = false;
    std::optional<AttributeValue> initialValue;
    bool unique = false;

    bool operator==(const AttributeDescription&) const = default;
};

struct EntityShape {
    std::string name;
    std::vector<AttributeDescription> attributes;

    const AttributeDescription* attribute(std::string_view attributeName) const;
    // The shape without the named attributes (an older shape of the same entity).
    EntityShape without(std::initializer_list<std::string_view> attributeNames) const;
    bool hasUniqueID() const;

    bool operator==(const EntityShape&) const = default;
};

template <typename E> struct EntityDescription {
    EntityShape shape;
    std::vector<std::function<AttributeValue(const E&)>> get;
    std::vector<std::function<void(E&, const AttributeValue&)>> set;
    std::vector<std::function<void(E&, AttributeValue&&)>> take; // set, moving the value in
    // set, from a column of a stored row read through the SQLite library
    std::vector<std::function<void(E&, const sql::NativeSelection&, int)>> read;

    // Declares the next attribute, typed from the member it lives in.
    template <typename M>
    EntityDescription& attribute(std::string name, M E::*member, std::optional<AttributeValue> initial = {},
                                 bool unique = false)
    {
        using Inner = typename IsOptional<M>::Inner;
        shape.attributes.push_back(AttributeDescription{std::move(name), AttributeTypeOf<Inner>::value,
                                                        IsOptional<M>::value, std::move(initial), unique});
        get.push_back([member](const E& e) { return toAttributeValue(e.*member); });
        set.push_back([member](E& e, const AttributeValue& v) { assignAttributeValue(e.*member, v); });
        take.push_back([member](E& e, AttributeValue&& v) { assignAttributeValue(e.*member, std::move(v)); });
        read.push_back(
            [member](E& e, const sql::NativeSelection& s, int column) { sql::readColumn(e.*member, s, column); });
        return *this;
    }

    std::vector<AttributeValue> values(const E& e) const
    {
        std::vector<AttributeValue> out;
        out.reserve(get.size());
        for (const auto& g : get)
            out.push_back(g(e));
        return out;
    }
    int indexOf(std::string_view attributeName) const
    {
        for (std::size_t i = 0; i < shape.attributes.size(); ++i)
            if (shape.attributes[i].name == attributeName)
                return int(i);
        return -1;
    }
};

// ---- versions --------------------------------------------------------------------------------

struct SchemaVersion {
    int number = 0;                // 1 ... 11
    std::string versionIdentifier; // "1.0.0" ... "11.0.0"
    std::vector<EntityShape> models;
};

// One lightweight stage: what the later version adds to the earlier one. Stages only add
// entities and attributes; every existing row keeps its values and gets each new attribute's
// initial value (absent for optionals).
struct MigrationStage {
    int from = 0;
    int to = 0;
    std::vector<EntityShape> newEntities;
    struct NewAttribute {
        std::string entity;
        AttributeDescription attribute;
    };
    std::vector<NewAttribute> newAttributes;
};

// An index of the current schema, for the lookups and orders the views ask for often. Indexes
// hold no data of their own: a store of any version gets the missing ones when it opens.
struct StoreIndex {
    std::string name;
    std::string entity;
    std::vector<std::string> attributes;
};

struct OrvaneMigrationPlan {
    static constexpr int kCurrentVersion = 11;
    // SchemaV1 ... SchemaV11, in order.
    static const std::vector<SchemaVersion>& schemas();
    // The ten stages, V1->V2 ... V10->V11.
    static const std::vector<MigrationStage>& stages();
    static const SchemaVersion& schema(int number);
    static const SchemaVersion& current() { return schema(kCurrentVersion); }
    static const std::vector<StoreIndex>& indexes();
};

std::string_view attributeTypeName(AttributeType type);

} // namespace orvane

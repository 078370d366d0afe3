#pragma once
// The one model context of the store: live entity objects over the rows of one connection.
//
// - One live object per stored row: fetching a row that already has a live object returns
//   that object, with any unsaved changes it carries.
// - Objects are handed out as Live<E> (shared, read-only). Changes go through modify(), which
//   tells observers which attributes changed and keeps the object pending until saved.
// - Fetches see unsaved inserts, changes and deletes: the conditions and the order are applied
//   to the objects as they are in memory. The stored rows are chosen by the SQL itself: the
//   conditions always, and for a fetch with a limit also the order and the limit where SQLite
//   orders the attributes as the context does (dates, numbers, flags, text compared byte by
//   byte), so the newest few rows of a long history are read without the rest.
// - save() writes every pending insert, change and delete in one transaction. When it fails,
//   nothing is written and everything stays pending for the next save.
// Main thread only.

#include "Orvane/model/store/Schema.h"
#include "Orvane/model/store/StoreError.h"

#include <QSqlDatabase>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {

template <typename E> using Live = std::shared_ptr<const E>;

// `notEqual`, `less` and `greaterOrEqual` never match an absent value (as in SQL).
enum class Comparison { equal, notEqual, less, greaterOrEqual };

struct Condition {
    std::string attribute;
    AttributeValue value;
    Comparison comparison = Comparison::equal;
};

struct SortKey {
    std::string attribute;
    bool ascending = true;
    // Text in list order (LocalizedCompare.h): numbers by value, letter case ignored.
    bool localized = false;
};

struct FetchRequest {
    std::vector<Condition> where;
    std::vector<SortKey> sortBy;
    std::optional<std::size_t> limit;
};

struct ObjectChange {
    std::string entity;
    const void* object = nullptr;
    std::vector<std::string> attributes;
};

// The parts of an entity description the context needs without knowing the type.
struct ErasedEntity {
    const EntityShape* shape = nullptr;
    std::function<std::vector<AttributeValue>(const void*)> values;
    std::function<AttributeValue(const void*, std::size_t)> value;
    // Makes an object from a row's values, moving them out of the list.
    std::function<void*(std::vector<AttributeValue>&)> create;
    // Makes an object from the current row of a selection whose columns from `firstColumn` on
    // are the attributes in order.
    std::function<void*(const sql::NativeSelection&, int firstColumn)> createFromRow;
    std::function<void(void*)> destroy;
};

template <typename E> const ErasedEntity& erasedEntity()
{
    static const ErasedEntity e{
        &E::schemaMetadata().shape,
        [](const void* p) { return E::schemaMetadata().values(*static_cast<const E*>(p)); },
        [](const void* p, std::size_t i) { return E::schemaMetadata().get[i](*static_cast<const E*>(p)); },
        [](std::vector<AttributeValue>& values) -> void* {
            auto* e = new E{};
            const auto& d = E::schemaMetadata();
            for (std::size_t i = 0; i < values.size() && i < d.take.size(); ++i)
                d.take[i](*e, std::move(values[i]));
            return e;
        },
        [](const sql::NativeSelection& s, int firstColumn) -> void* {
            auto* e = new E{};
            const auto& d = E::schemaMetadata();
            for (std::size_t i = 0; i < d.read.size(); ++i)
                d.read[i](*e, s, firstColumn + int(i));
            return e;
        },
        [](void* p) { delete static_cast<E*>(p); },
    };
    return e;
}

class ModelContext {
public:
    // The connection must stay open for the life of the context.
    explicit ModelContext(QSqlDatabase db);
    ~ModelContext();
    ModelContext(const ModelContext&) = delete;
    ModelContext& operator=(const ModelContext&) = delete;

    template <typename E> Live<E> insert(E value)
    {
        return std::static_pointer_cast<const E>(insertErased(erasedEntity<E>(), new E(std::move(value))));
    }

    // Deleting an object that was never saved just forgets it; a stored one leaves the store at
    // the next save. Objects not of this context are ignored.
    template <typename E> void remove(const Live<E>& object)
    {
        if (object)
            removeErased(object.get());
    }

    template <typename E> std::expected<std::vector<Live<E>>, StoreError> fetch(const FetchRequest& request = {})
    {
        auto found = fetchErased(erasedEntity<E>(), request);
        if (!found)
            return std::unexpected(found.error());
        std::vector<Live<E>> out;
        out.reserve(found->size());
        for (auto& p : *found)
            out.push_back(std::static_pointer_cast<const E>(std::move(p)));
        return out;
    }

    // Applies `change` to the object, tells observers what changed and, for an object of this
    // context, keeps the change pending for the next save. A detached object (never inserted)
    // changes in memory only.
    template <typename E, typename F> void modify(const Live<E>& object, F&& change)
    {
        if (!object)
            return;
        E& target = const_cast<E&>(*object);
        const auto& d = E::schemaMetadata();
        const auto before = d.values(target);
        change(target);
        const auto after = d.values(target);
        std::vector<std::string> changed;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (!(before[i] == after[i]))
                changed.push_back(d.shape.attributes[i].name);
        if (!changed.empty())
            changedErased(std::static_pointer_cast<const void>(object), d.shape.name, std::move(changed));
    }

    // Tells observers that the attributes were written without changing their value.
    template <typename E> void touch(const Live<E>& object, std::vector<std::string> attributes)
    {
        if (object)
            notify(ObjectChange{E::schemaMetadata().shape.name, object.get(), std::move(attributes)});
    }

    std::expected<void, StoreError> save();
    bool hasChanges() const;
    // True when the object is known to this context and not deleted.
    bool contains(const void* object) const;

    using Observer = std::function<void(const ObjectChange&)>;
    int addObserver(Observer observer);
    void removeObserver(int token);

    struct State;

private:
    std::shared_ptr<const void> insertErased(const ErasedEntity& entity, void* object);
    void removeErased(const void* object);
    std::expected<std::vector<std::shared_ptr<const void>>, StoreError> fetchErased(const ErasedEntity& entity,
                                                                                    const FetchRequest& request);
    void changedErased(const std::shared_ptr<const void>& object, const std::string& entity,
                       std::vector<std::string> attributes);
    void notify(const ObjectChange& change);

    QSqlDatabase db_;
    std::shared_ptr<State> state_;
    std::map<int, Observer> observers_;
    int nextObserver_ = 1;
};

} // namespace orvane

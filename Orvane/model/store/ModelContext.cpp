/*
 * Holds the live objects of the store in memory, hands out one shared object per stored row, and
 * gathers inserts, changes and deletes until a save writes them in one transaction. The
 * bookkeeping sits in a shared State: what is known of each object, which object stands for which
 * row, and which objects are pending. A fetch asks SQL for matching rows, reuses live objects
 * where it can, then filters and sorts again in memory, so unsaved work is seen as it is now. A
 * failed save rolls back and leaves the bookkeeping as it was, ready for another try.
 */
#include "Orvane/model/store/ModelContext.h"

#include "Orvane/model/store/StoreSql.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <unordered_set>
#include <variant>

namespace orvane {

// Kept behind a shared pointer so that the deleters of tracked objects can hold it weakly. The
// three maps must agree: an object in `pending` has an entry in `meta`, and a row id in `meta` is
// what leads back to the entry in `rows`.
struct ModelContext::State {
    struct Meta {
        const ErasedEntity* entity = nullptr;
        // Empty until the object is known to have a row, either because it was fetched or because
        // its insert was committed. Removal relies on this to tell a stored object from a new one.
        std::optional<std::int64_t> rowId;
        bool inserted = false;
        // Set only for stored objects; an object still waiting for its insert needs no mark, since
        // the insert writes its values as they are at the save.
        bool changed = false;
        bool deleted = false;
        // Position among the inserts of this context, counted from 1. It orders the INSERT
        // statements and breaks ties between unsaved objects in a fetch.
        std::uint64_t insertSequence = 0;
    };
    std::unordered_map<const void*, Meta> meta;
    // Per entity, row id to live object. The references are weak, so being listed here keeps
    // nothing alive; an expired entry means the row must be read again.
    std::unordered_map<const ErasedEntity*, std::unordered_map<std::int64_t, std::weak_ptr<const void>>> rows;
    // Strong references to every object with a pending insert, change or delete.
    std::unordered_map<const void*, std::shared_ptr<const void>> pending;
    std::uint64_t nextInsert = 1;
};

namespace {

using State = ModelContext::State;

// Objects forget their bookkeeping when the last reference goes, so an address that is reused
// later never meets stale entries.
std::shared_ptr<const void> makeTracked(const std::shared_ptr<State>& state, const ErasedEntity& entity, void* raw)
{
    // A strong reference here would form a cycle, since State holds pending objects. With a weak
    // one an object may also outlive the context: the lock then fails and the deleter only
    // destroys the object.
    std::weak_ptr<State> weak = state;
    const ErasedEntity* e = &entity;
    return std::shared_ptr<const void>(raw, [weak, e](const void* p) {
        if (auto s = weak.lock()) {
            if (auto it = s->meta.find(p); it != s->meta.end()) {
                if (it->second.rowId) {
                    auto& rows = s->rows[e];
                    // Another object may have taken over this row, as when an insert updated a row
                    // with the same unique id. Its entry is not expired and must stay; only a dead
                    // entry goes.
                    if (auto r = rows.find(*it->second.rowId); r != rows.end() && r->second.expired())
                        rows.erase(r);
                }
                s->meta.erase(it);
            }
        }
        e->destroy(const_cast<void*>(p));
    });
}

// Returns the position in the shape's attribute list, or -1 for an unknown name, which a fetch
// turns into an error before running any SQL.
int attributeIndex(const EntityShape& shape, const std::string& name)
{
    for (std::size_t i = 0; i < shape.attributes.size(); ++i)
        if (shape.attributes[i].name == name)
            return int(i);
    return -1;
}

// The in-memory twin of conditionClause; the two must agree, or a fetch would judge saved and
// unsaved objects differently. Conditions are joined by AND, so an empty list matches everything.
bool matches(const ErasedEntity& entity, const void* object, const std::vector<std::pair<int, const Condition*>>& where)
{
    for (const auto& [index, condition] : where) {
        const AttributeValue v = entity.value(object, std::size_t(index));
        // Ordering needs a present value of the same kind as the condition's. Without this check,
        // the variant's own operator would order values of different kinds by kind alone.
        const bool comparable = !isAbsent(v) && v.index() == condition->value.index();
        bool match = false;
        switch (condition->comparison) {
        case Comparison::equal:
            match = v == condition->value;
            break;
        case Comparison::notEqual:
            // An absent value does not match "not equal to 3", just as NULL != 3 is not true in
            // SQL. When the condition itself is absent, this becomes "has a value".
            match = !isAbsent(v) && !(v == condition->value);
            break;
        case Comparison::less:
            match = comparable && v < condition->value;
            break;
        case Comparison::greaterOrEqual:
            match = comparable && !(v < condition->value);
            break;
        }
        if (!match)
            return false;
    }
    return true;
}

// The SQL of a condition on a column; its value, when it binds one, goes to `binds`.
QString conditionClause(const AttributeDescription& attribute, const Condition& c, QVariantList& binds)
{
    const QString column = sql::quoted(attribute.name);
    // SQL comparisons with NULL are never true, so absence needs IS NULL or IS NOT NULL. These
    // branches add no bind value, which keeps the binds in step with the question marks.
    if (isAbsent(c.value)) {
        switch (c.comparison) {
        case Comparison::equal:
            return column + QStringLiteral(" IS NULL");
        case Comparison::notEqual:
            return column + QStringLiteral(" IS NOT NULL");
        case Comparison::less:
        case Comparison::greaterOrEqual:
            // Nothing is less than, or at least, an absent value: the constant 0 is false for each
            // row, as `matches` also decides.
            return QStringLiteral("0");
        }
    }
    binds << sql::toColumn(c.value, attribute.type);
    switch (c.comparison) {
    case Comparison::equal:
        return column + QStringLiteral(" = ?");
    case Comparison::notEqual:
        return column + QStringLiteral(" != ?");
    case Comparison::less:
        return column + QStringLiteral(" < ?");
    case Comparison::greaterOrEqual:
        return column + QStringLiteral(" >= ?");
    }
    return QStringLiteral("0");
}

// Whether SQLite orders the column's stored values as the context orders the attribute's
// values: absent first, then integers (dates, numbers, flags) by value or text byte by byte.
bool sqlOrdersLikeContext(const AttributeDescription& attribute, const SortKey& key)
{
    switch (attribute.type) {
    case AttributeType::integer:
    case AttributeType::boolean:
    case AttributeType::date:
        return true;
    case AttributeType::text:
        // A localized order comes from keys computed in memory, which SQLite's plain column order
        // does not follow.
        return !key.localized;
    default:
        return false;
    }
}

// The order of std::variant's operator< (kind first, then value), found in one visit.
int compareValues(const AttributeValue& a, const AttributeValue& b)
{
    // Kinds are ranked by their place in the variant, so an absent value comes before a present
    // one in ascending order.
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    return std::visit(
        [&b](const auto& x) -> int {
            using T = std::decay_t<decltype(x)>;
            // The kinds are equal at this point, so the pointer cannot be null.
            const T& y = *std::get_if<T>(&b);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<T, std::string>) {
                // A byte by byte comparison, the same order SQLite uses for text by default; the
                // limited fetch depends on the two agreeing.
                const int c = x.compare(y);
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            } else {
                return x < y ? -1 : (y < x ? 1 : 0);
            }
        },
        a);
}

} // namespace

ModelContext::ModelContext(QSqlDatabase db) : db_(std::move(db)), state_(std::make_shared<State>())
{
}

ModelContext::~ModelContext() = default;

// Takes ownership of the raw object: from here the tracked pointer's deleter destroys it. Nothing
// reaches the database until the save, and the entry in `pending` keeps the object alive until
// then, even if the caller drops the result.
std::shared_ptr<const void> ModelContext::insertErased(const ErasedEntity& entity, void* object)
{
    auto tracked = makeTracked(state_, entity, object);
    auto& m = state_->meta[object];
    m.entity = &entity;
    m.inserted = true;
    m.insertSequence = state_->nextInsert++;
    state_->pending[object] = tracked;
    return tracked;
}

// Only marks a stored object; its row goes at the next save. Unknown objects and ones already
// marked are left alone.
void ModelContext::removeErased(const void* object)
{
    auto it = state_->meta.find(object);
    if (it == state_->meta.end() || it->second.deleted)
        return;
    if (!it->second.rowId) {
        // Never stored: forget it. The caller's reference keeps it alive as a detached object.
        auto keep = state_->pending[object];
        // `keep` must outlive both erasures. Without it, this line could drop the last reference,
        // and the deleter would erase the `meta` entry that `it` still points to.
        state_->pending.erase(object);
        state_->meta.erase(it);
        return;
    }
    it->second.deleted = true;
    // A changed object is already pending. An unchanged one has to be added, because the save
    // walks only `pending`; its strong reference comes from the weak entry of its row.
    if (!state_->pending.contains(object)) {
        const auto& rows = state_->rows[it->second.entity];
        if (auto r = rows.find(*it->second.rowId); r != rows.end())
            if (auto strong = r->second.lock())
                state_->pending[object] = strong;
    }
}

// Records a change after it was made in the object. A detached or deleted object is not made
// pending, yet observers are still told.
void ModelContext::changedErased(const std::shared_ptr<const void>& object, const std::string& entity,
                                 std::vector<std::string> attributes)
{
    if (auto it = state_->meta.find(object.get()); it != state_->meta.end() && !it->second.deleted) {
        if (!it->second.inserted)
            it->second.changed = true;
        state_->pending[object.get()] = object;
    }
    notify(ObjectChange{entity, object.get(), std::move(attributes)});
}

// True for stored and unsaved objects alike. It turns false as soon as an object is marked for
// deletion, before any save.
bool ModelContext::contains(const void* object) const
{
    auto it = state_->meta.find(object);
    return it != state_->meta.end() && !it->second.deleted;
}

bool ModelContext::hasChanges() const
{
    return !state_->pending.empty();
}

int ModelContext::addObserver(Observer observer)
{
    const int token = nextObserver_++;
    observers_[token] = std::move(observer);
    return token;
}

void ModelContext::removeObserver(int token)
{
    observers_.erase(token);
}

void ModelContext::notify(const ObjectChange& change)
{
    // Iterating the member itself would break if an observer changed the list. With the copy, an
    // observer removed during a round may still be called once in that round.
    const auto observers = observers_; // an observer may remove itself
    for (const auto& [token, observer] : observers)
        observer(change);
}

// Returns matching objects, stored and unsaved, in the requested order. With a limit and keys
// SQLite can order alike, the database reads only the first rows. Otherwise all matching rows are
// taken and the order and limit are applied in memory. Nothing is saved first. An unknown
// attribute or a failed query gives an error.
std::expected<std::vector<std::shared_ptr<const void>>, StoreError>
ModelContext::fetchErased(const ErasedEntity& entity, const FetchRequest& request)
{
    const EntityShape& shape = *entity.shape;
    // Points into `request`, which must stay alive through the fetch. Names become indexes once
    // here, since the conditions are checked against each candidate later.
    std::vector<std::pair<int, const Condition*>> where;
    for (const auto& c : request.where) {
        const int index = attributeIndex(shape, c.attribute);
        if (index < 0)
            return std::unexpected(StoreError{"fetching " + shape.name + ": no attribute " + c.attribute});
        where.emplace_back(index, &c);
    }
    std::vector<std::pair<int, const SortKey*>> order;
    for (const auto& k : request.sortBy) {
        const int index = attributeIndex(shape, k.attribute);
        if (index < 0)
            return std::unexpected(StoreError{"fetching " + shape.name + ": no attribute " + k.attribute});
        order.emplace_back(index, &k);
    }

    // The row id is column 0, so attribute i is column i + 1. The readers below count on this
    // offset.
    QStringList columns{QStringLiteral("rowid")};
    for (const auto& a : shape.attributes)
        columns << sql::quoted(a.name);
    const QString selectRows = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
        QStringLiteral(" FROM ") + sql::quoted(shape.name);
    QString text = QStringLiteral("SELECT rowid FROM ") + sql::quoted(shape.name);
    QStringList clauses;
    QVariantList binds;
    for (const auto& [index, c] : where)
        clauses << conditionClause(shape.attributes[std::size_t(index)], *c, binds);
    if (!clauses.isEmpty())
        text += QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));

    auto& rows = state_->rows[&entity];
    // One buffer reused for each row read through Qt; its order follows the shape's attributes, as
    // `create` expects.
    std::vector<AttributeValue> values(shape.attributes.size());
    // Makes the object of a stored row live and remembers it.
    auto track = [&](void* raw, std::int64_t rowId) {
        auto object = makeTracked(state_, entity, raw);
        auto& m = state_->meta[raw];
        m.entity = &entity;
        m.rowId = rowId;
        // Registered at once, so a later fetch finds this object instead of making a second one
        // for the same row.
        rows[rowId] = object;
        return object;
    };
    auto objectOfRow = [&](QSqlQuery& q, std::int64_t rowId) {
        for (std::size_t i = 0; i < shape.attributes.size(); ++i)
            values[i] = sql::fromColumn(q.value(int(i) + 1), q.isNull(int(i) + 1), shape.attributes[i].type);
        return track(entity.create(values), rowId);
    };
    // A row read through the SQLite library goes straight into the object's members.
    auto objectOfNativeRow = [&](const sql::NativeSelection& s, std::int64_t rowId) {
        return track(entity.createFromRow(s, 1), rowId);
    };
    const QString fullSelection =
        clauses.isEmpty() ? selectRows : selectRows + QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));
    const std::string context = "fetching " + shape.name;

    // Runs a selection with the conditions' values bound; false (and `failure` set) when it fails.
    std::optional<StoreError> failure;
    auto select = [&](QSqlQuery& q, const QString& statement, const QVariantList& values) {
        q.setForwardOnly(true);
        bool ok = q.prepare(statement);
        for (const auto& b : values)
            q.addBindValue(b);
        ok = ok && q.exec();
        if (!ok)
            failure = sql::errorOf(q, context);
        return ok;
    };
    // Reads every row of a selection of full rows, through the SQLite library where the
    // connection is a SQLite one; `take(rowId)` says whether a row is wanted and `keep(object)`
    // takes it.
    auto readSelection = [&](const QString& statement, const QVariantList& values, auto&& take,
                             auto&& keep) -> std::expected<void, StoreError> {
        // Three outcomes: an error, a usable native selection, or an empty one, which means
        // falling back to a Qt query over the same statement.
        auto native = sql::NativeSelection::prepare(db_, statement, values, context);
        if (!native)
            return std::unexpected(native.error());
        if (*native) {
            sql::NativeSelection& s = **native;
            while (s.next()) {
                const std::int64_t rowId = s.integer(0);
                // `take` is asked before the object is built. A refused row costs no object and
                // cannot replace the live one registered for it.
                if (take(rowId))
                    keep(rowId, objectOfNativeRow(s, rowId));
            }
            // The loop also ends when reading fails, so the error has to be checked before the
            // result counts as complete.
            if (s.error())
                return std::unexpected(*s.error());
            return {};
        }
        QSqlQuery q(db_);
        if (!select(q, statement, values))
            return std::unexpected(*failure);
        while (q.next()) {
            const std::int64_t rowId = q.value(0).toLongLong();
            if (take(rowId))
                keep(rowId, objectOfRow(q, rowId));
        }
        return {};
    };
    auto readFullSelection = [&](auto&& take, auto&& keep) { return readSelection(fullSelection, binds, take, keep); };
    // Unsaved inserts and changes take part as they are now.
    auto appendUnsaved = [&](std::vector<std::shared_ptr<const void>>& candidates,
                             std::unordered_set<const void*>& seen) {
        for (const auto& [p, object] : state_->pending) {
            const auto& m = state_->meta[p];
            // Catches objects whose stored values do not match but whose current ones may. If a
            // stored slot 3 was changed to 5, a query for slot 5 misses the row and the object
            // joins here. `seen` stops one already found from joining twice.
            if (m.entity == &entity && !m.deleted && seen.insert(p).second)
                candidates.push_back(object);
        }
    };
    // Objects in the order of the sort keys; equal ones (and all, without keys) stored rows by
    // row id, then unsaved inserts in the order they were inserted. Then the limit.
    auto sortAndLimit = [&](std::vector<std::shared_ptr<const void>>& candidates) {
        // The SQL judged stored values; this judges current ones. An object changed from slot 3 to
        // 5 is found by a query for slot 3 and dropped here.
        std::erase_if(candidates, [&](const auto& o) { return !matches(entity, o.get(), where); });
        // The keys of all candidates in one table, a row of order.size() values each.
        const std::size_t width = order.size();
        std::vector<AttributeValue> keys;
        keys.reserve(candidates.size() * width);
        struct Keyed {
            const AttributeValue* keys;
            std::shared_ptr<const void> object;
            // Where the object stands among equals, looked up at its first tie: ties are few
            // where keys are given.
            mutable std::optional<std::pair<std::int64_t, std::uint64_t>> place;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(candidates.size());
        for (auto& o : candidates) {
            for (const auto& [index, key] : order) {
                AttributeValue v = entity.value(o.get(), std::size_t(index));
                if (auto* text = std::get_if<std::string>(&v); text && key->localized)
                    v = localizedSortKey(*text); // compared byte by byte below
                keys.push_back(std::move(v));
            }
            keyed.push_back(Keyed{nullptr, std::move(o), std::nullopt});
        }
        // Pointers are set only once the table is complete. With two sort keys, the entry at index
        // 2 starts at value 4. Without keys the width is 0 and no key is read.
        for (std::size_t i = 0; i < keyed.size(); ++i)
            keyed[i].keys = keys.data() + i * width;
        const auto place = [&](const Keyed& k) {
            if (!k.place) {
                const auto m = state_->meta.find(k.object.get());
                // A stored object at row 7 gets (7, 0); an unsaved one gets the largest integer
                // and its insert number, so it follows the stored rows.
                if (m != state_->meta.end() && m->second.rowId)
                    k.place.emplace(*m->second.rowId, 0);
                else
                    k.place.emplace(std::numeric_limits<std::int64_t>::max(),
                                    m != state_->meta.end() ? m->second.insertSequence : 0);
            }
            return *k.place;
        };
        const auto before = [&](const Keyed& a, const Keyed& b) {
            for (std::size_t i = 0; i < width; ++i) {
                const int c = compareValues(a.keys[i], b.keys[i]);
                // Descending reverses this key only. Ties below stay in ascending place order,
                // whatever the direction of the keys.
                if (c != 0)
                    return order[i].second->ascending ? c < 0 : c > 0;
            }
            return place(a) < place(b);
        };
        // The pointers were moved into `keyed`, leaving empty ones here; they must go before the
        // list is refilled in order.
        candidates.clear();
        // Rows are read in row id order, which is often the order asked for already (rows made
        // in the order of their dates): then one pass finds it so. Else the entries are sorted
        // by reference, not moved around with their keys.
        if (std::is_sorted(keyed.begin(), keyed.end(), before)) {
            for (auto& k : keyed)
                candidates.push_back(std::move(k.object));
        } else {
            std::vector<Keyed*> sorted;
            sorted.reserve(keyed.size());
            for (auto& k : keyed)
                sorted.push_back(&k);
            std::sort(sorted.begin(), sorted.end(), [&](const Keyed* a, const Keyed* b) { return before(*a, *b); });
            for (Keyed* k : sorted)
                candidates.push_back(std::move(k->object));
        }
        // Applied last, after unsaved objects have joined and been sorted, so that they compete
        // with stored rows for the places.
        if (request.limit && candidates.size() > *request.limit)
            candidates.resize(*request.limit);
    };

    // Without sort keys this holds too, and the rows come by row id alone.
    if (request.limit && std::all_of(order.begin(), order.end(), [&](const auto& o) {
            return sqlOrdersLikeContext(shape.attributes[std::size_t(o.first)], *o.second);
        })) {
        // The stored rows in order, as many as asked for plus one for each stored row of this
        // entity whose object is changed or deleted and not yet saved: those are judged as they
        // are in memory, so the rows read without them still hold the first `limit` stored rows.
        std::size_t pendingStored = 0;
        for (const auto& [p, object] : state_->pending) {
            const auto& m = state_->meta[p];
            pendingStored += m.entity == &entity && m.rowId ? 1 : 0;
        }
        QStringList keys;
        for (const auto& [index, k] : order)
            keys << sql::quoted(shape.attributes[std::size_t(index)].name) +
                    (k->ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        keys << QStringLiteral("rowid ASC"); // ties by row id, as the sort below orders them
        QVariantList limitedBinds = binds;
        // With a limit of 10 and two such pending rows, 12 are read: even if both drop out, ten
        // stored rows remain to choose from.
        limitedBinds << qlonglong(
            std::min<std::size_t>(*request.limit + pendingStored, std::size_t(std::numeric_limits<qlonglong>::max())));
        const QString statement =
            fullSelection + QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT ?");
        std::vector<std::shared_ptr<const void>> candidates;
        std::unordered_set<const void*> seen;
        auto read = readSelection(
            statement, limitedBinds,
            [&](std::int64_t rowId) {
                const auto r = rows.find(rowId);
                auto live = r != rows.end() ? r->second.lock() : nullptr;
                if (!live)
                    return true;
                // A pending object is left to appendUnsaved, which knows whether it is deleted.
                // One that is not pending still equals its row and is used directly. Either way
                // the row is not read again.
                if (!state_->pending.contains(live.get()) && seen.insert(live.get()).second)
                    candidates.push_back(std::move(live));
                return false;
            },
            [&](std::int64_t, std::shared_ptr<const void> object) {
                seen.insert(object.get());
                candidates.push_back(std::move(object));
            });
        if (!read)
            return std::unexpected(read.error());
        appendUnsaved(candidates, seen);
        sortAndLimit(candidates);
        return candidates;
    }

    // `rowIds` and `found` run in parallel: the object of rowIds[i] is found[i], null while it is
    // still to be read.
    std::vector<std::int64_t> rowIds;
    std::vector<std::shared_ptr<const void>> found;
    if (std::none_of(rows.begin(), rows.end(), [](const auto& r) { return !r.second.expired(); })) {
        // No row of this entity is live (a first fetch): one pass reads every matching row.
        auto read = readFullSelection([](std::int64_t) { return true; },
                                      [&](std::int64_t rowId, std::shared_ptr<const void> object) {
                                          rowIds.push_back(rowId);
                                          found.push_back(std::move(object));
                                      });
        if (!read)
            return std::unexpected(read.error());
    }
    // Else first the matching rows' ids; only rows without a live object are then read in full.
    else {
        QSqlQuery q(db_);
        if (!select(q, text, binds))
            return std::unexpected(*failure);
        while (q.next())
            rowIds.push_back(q.value(0).toLongLong());
        found.resize(rowIds.size());
    }
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < rowIds.size(); ++i) {
        // The first branch has filled each place already, so `missing` stays empty after it. After
        // the second, a live object is locked here, which also keeps it alive for the rest of the
        // fetch.
        if (!found[i])
            if (auto r = rows.find(rowIds[i]); r != rows.end())
                found[i] = r->second.lock();
        if (!found[i])
            missing.push_back(i);
    }
    // With 65 missing rows the whole selection is read again in one statement; with 64, each row
    // gets a query of its own.
    if (missing.size() > 64) {
        // Many rows to read: one pass over the same selection.
        std::unordered_map<std::int64_t, std::size_t> position;
        position.reserve(missing.size());
        for (std::size_t i : missing)
            position[rowIds[i]] = i;
        auto read = readFullSelection(
            [&](std::int64_t rowId) {
                // The selection also returns rows that have a live object. They are not in
                // `position` and are refused, so no second object is made for them.
                const auto at = position.find(rowId);
                return at != position.end() && !found[at->second];
            },
            [&](std::int64_t rowId, std::shared_ptr<const void> object) {
                found[position.at(rowId)] = std::move(object);
            });
        if (!read)
            return std::unexpected(read.error());
    } else {
        for (std::size_t i : missing) {
            QSqlQuery q(db_);
            q.setForwardOnly(true);
            if (!q.prepare(selectRows + QStringLiteral(" WHERE rowid = ?")))
                return std::unexpected(sql::errorOf(q, context));
            q.addBindValue(qlonglong(rowIds[i]));
            if (!q.exec())
                return std::unexpected(sql::errorOf(q, context));
            while (q.next()) {
                const std::int64_t rowId = q.value(0).toLongLong();
                if (rowId == rowIds[i] && !found[i])
                    found[i] = objectOfRow(q, rowId);
            }
        }
    }

    // Each stored row has one live object, so the rows' objects are distinct. A deleted object is
    // pending until saved: with nothing pending, none is deleted and no unsaved object joins.
    std::vector<std::shared_ptr<const void>> candidates;
    candidates.reserve(found.size());
    if (state_->pending.empty()) {
        for (auto& object : found)
            if (object)
                candidates.push_back(std::move(object));
    } else {
        std::unordered_set<const void*> seen;
        for (auto& object : found) {
            if (!object)
                continue;
            // The row of an object marked for deletion is still in the database, so the query
            // returns it until the save.
            if (auto m = state_->meta.find(object.get()); m != state_->meta.end() && m->second.deleted)
                continue;
            if (seen.insert(object.get()).second)
                candidates.push_back(std::move(object));
        }
        appendUnsaved(candidates, seen);
    }
    sortAndLimit(candidates);
    return candidates;
}

// Writes deletes, then updates, then inserts, all or nothing. Deletes come first so that a new
// object may take the unique id of a deleted one: in the other order its insert would update the
// old row, and the delete would then remove it.
std::expected<void, StoreError> ModelContext::save()
{
    if (state_->pending.empty())
        return {};

    struct Work {
        const void* object;
        // Keeps the object alive until the function returns, past the moment `pending` is cleared.
        std::shared_ptr<const void> strong;
        State::Meta meta;
    };
    std::vector<Work> deletes, updates, inserts;
    for (const auto& [p, strong] : state_->pending) {
        const auto& m = state_->meta[p];
        if (m.deleted)
            deletes.push_back({p, strong, m});
        else if (m.inserted)
            inserts.push_back({p, strong, m});
        else if (m.changed)
            updates.push_back({p, strong, m});
    }
    // `pending` has no order of its own. Inserting in insertion order lets new rows normally get
    // rising row ids, so objects that tie in a fetch keep their order after the save.
    std::sort(inserts.begin(), inserts.end(),
              [](const Work& a, const Work& b) { return a.meta.insertSequence < b.meta.insertSequence; });

    if (!db_.transaction())
        return std::unexpected(StoreError{"starting the save: " + db_.lastError().text().toStdString()});
    // Up to the commit only the database is touched. After the rollback, flags and `pending` still
    // describe the same work, and the next save repeats it.
    auto fail = [this](StoreError e) -> std::expected<void, StoreError> {
        db_.rollback();
        return std::unexpected(std::move(e));
    };

    // One prepared statement per entity and kind of work. `fresh` is true at the first object of
    // an entity, which is when the statement is prepared.
    std::map<const ErasedEntity*, QSqlQuery> deleteQueries, updateQueries, insertQueries;
    for (const auto& w : deletes) {
        const EntityShape& shape = *w.meta.entity->shape;
        auto [it, fresh] = deleteQueries.try_emplace(w.meta.entity, db_);
        if (fresh &&
            !it->second.prepare(QStringLiteral("DELETE FROM ") + sql::quoted(shape.name) +
                                QStringLiteral(" WHERE rowid = ?")))
            return fail(sql::errorOf(it->second, "deleting from " + shape.name));
        it->second.addBindValue(qlonglong(*w.meta.rowId));
        if (!it->second.exec())
            return fail(sql::errorOf(it->second, "deleting from " + shape.name));
    }
    for (const auto& w : updates) {
        const EntityShape& shape = *w.meta.entity->shape;
        auto [it, fresh] = updateQueries.try_emplace(w.meta.entity, db_);
        if (fresh) {
            QStringList sets;
            for (const auto& a : shape.attributes)
                sets << sql::quoted(a.name) + QStringLiteral(" = ?");
            if (!it->second.prepare(QStringLiteral("UPDATE ") + sql::quoted(shape.name) + QStringLiteral(" SET ") +
                                    sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?")))
                return fail(sql::errorOf(it->second, "updating " + shape.name));
        }
        // All attributes are written, not just the changed ones. Values are bound by position, so
        // they must come in the order of the shape's attributes, with the row id last.
        const auto values = w.meta.entity->values(w.object);
        for (std::size_t i = 0; i < values.size(); ++i)
            it->second.addBindValue(sql::toColumn(values[i], shape.attributes[i].type));
        it->second.addBindValue(qlonglong(*w.meta.rowId));
        if (!it->second.exec())
            return fail(sql::errorOf(it->second, "updating " + shape.name));
    }
    std::vector<std::int64_t> newRows;
    for (const auto& w : inserts) {
        const EntityShape& shape = *w.meta.entity->shape;
        auto [it, fresh] = insertQueries.try_emplace(w.meta.entity, db_);
        if (fresh) {
            QStringList names, marks, updates;
            for (const auto& a : shape.attributes) {
                names << sql::quoted(a.name);
                marks << QStringLiteral("?");
                updates << sql::quoted(a.name) + QStringLiteral(" = excluded.") + sql::quoted(a.name);
            }
            QString text = QStringLiteral("INSERT INTO ") + sql::quoted(shape.name) + QStringLiteral(" (") +
                names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                QLatin1Char(')');
            // A new object whose unique id is already stored updates that row.
            if (shape.hasUniqueID())
                text += QStringLiteral(" ON CONFLICT (\"id\") DO UPDATE SET ") + updates.join(QStringLiteral(", "));
            // Gives the row id in both cases, whether a row was added or an existing one with the
            // same id was updated.
            text += QStringLiteral(" RETURNING rowid");
            if (!it->second.prepare(text))
                return fail(sql::errorOf(it->second, "inserting into " + shape.name));
        }
        const auto values = w.meta.entity->values(w.object);
        for (std::size_t i = 0; i < values.size(); ++i)
            it->second.addBindValue(sql::toColumn(values[i], shape.attributes[i].type));
        if (!it->second.exec() || !it->second.next())
            return fail(sql::errorOf(it->second, "inserting into " + shape.name));
        // Parallel to `inserts`: newRows[i] is the row of inserts[i], as the loop after the commit
        // relies on.
        newRows.push_back(it->second.value(0).toLongLong());
        // The statement still has a result open after its one row was read; closing it lets the
        // next object of this entity reuse it.
        it->second.finish();
    }
    // Releases the statements, so that none is open on the connection when it commits.
    deleteQueries.clear();
    updateQueries.clear();
    insertQueries.clear();
    if (!db_.commit())
        return fail(StoreError{"committing the save: " + db_.lastError().text().toStdString()});

    // Written: the context now matches the store.
    for (const auto& w : deletes) {
        auto& rows = state_->rows[w.meta.entity];
        if (auto r = rows.find(*w.meta.rowId); r != rows.end()) {
            auto live = r->second.lock();
            // The entry goes only if it is dead or belongs to the deleted object. If another live
            // object now stands for that row id, it stays registered.
            if (!live || live.get() == w.object)
                rows.erase(r);
        }
        // From here the object is detached: a caller may still hold it, but the context no longer
        // knows it, and its deleter finds nothing to tidy up.
        state_->meta.erase(w.object);
    }
    for (const auto& w : updates)
        state_->meta[w.object].changed = false;
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        auto& m = state_->meta[inserts[i].object];
        m.inserted = false;
        m.rowId = newRows[i];
        // If the insert updated a stored row, this entry now leads to the new object, and later
        // fetches of that row return it.
        state_->rows[m.entity][newRows[i]] = inserts[i].strong;
    }
    // Drops the context's own hold. No object is destroyed during the clearing, since the work
    // lists still refer to them; those that nobody else holds go when the function returns.
    state_->pending.clear();
    return {};
}

} // namespace orvane

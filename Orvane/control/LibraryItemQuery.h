#pragma once
// The listing and search of the library's playable items: every announcement in title order,
// then every sequence in title order; by identifiers (in that order, each once); by text
// (contained in the title, ignoring letter case). Main thread; reads the store.

#include "Orvane/control/LibraryItemEntity.h"

#include <string_view>
#include <vector>

namespace orvane {

class LibraryStore;

struct LibraryItemQuery {
    static std::vector<LibraryItemEntity> suggestedEntities(LibraryStore& store);
    static std::vector<LibraryItemEntity> entities(LibraryStore& store, const std::vector<QUuid>& identifiers);
    static std::vector<LibraryItemEntity> entities(LibraryStore& store, std::string_view matching);
};

} // namespace orvane

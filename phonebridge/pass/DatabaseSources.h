#pragma once

#include <functional>
#include <memory>

#include "CollectionPass.h"
#include "db/Database.h"

namespace vosk::phone {

// Opens the outside call-accounting database with one set of libpq settings; throws
// platform::DbError when the server refuses.
using OutsideConnector =
    std::function<std::unique_ptr<platform::Database>(const platform::Database::ConnParams&)>;

// The sources that read a database rather than text files: the dBase table of kind 14, the
// Paradox tables of kinds 20 and 28 in the store folder, and the outside call-accounting
// database of kind 7. `connect` opens the outside database; without it a real connection is
// made.
void RegisterDatabaseSources(CollectionPass& pass, OutsideConnector connect = {});

}  // namespace vosk::phone

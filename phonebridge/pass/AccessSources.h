#pragma once

#include "CollectionPass.h"

namespace vosk::phone {

// Gives the pass the sources of the call stores kept in Access files (kinds 1, 2, 4, 5, 10, 12,
// 13, 16, 17, 19, 21, 22, 24, 25, 27 and 29; kind 6 runs 16). They rate through the pass's
// services.
void RegisterAccessSources(CollectionPass& pass);

}  // namespace vosk::phone

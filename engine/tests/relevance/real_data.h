// The shipped dictionary files, loaded once for the tests that measure relevance.
#pragma once

#include "veltori/store.h"

namespace veltori::testing {

const LoadedDictionary& realDictionary();

}  // namespace veltori::testing
